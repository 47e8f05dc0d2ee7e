#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
# Usage: install-deps.sh [PACKAGE ...]   (extra packages, e.g. the fuzzers' clang)
set -euo pipefail
# dpkg-dev finds the package's library dependencies; man-db and groff-base check the manual pages;
# lintian checks the package as Debian checks its own; libcli11-dev reads quorbix-db's command line;
# nlohmann-json3-dev writes its --json answers; bash-completion runs the tests of the completions;
# gramps (about 20 MB with what it pulls in) imports the GEDCOM export in its test,
# librsvg2-bin's rsvg-convert renders the SVG chart in its test, cups-daemon and cups-client
# print through a real scheduler in the printer tests, and strace kills the program at chosen
# system calls in the tests of "R".
pkgs=(g++ cmake make libncurses-dev libgtest-dev googletest tmux python3 dpkg-dev man-db groff-base
  lintian libcli11-dev nlohmann-json3-dev bash-completion gramps librsvg2-bin cups-daemon
  cups-client strace
  "$@")
need=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
