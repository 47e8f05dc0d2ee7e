"""Runs the built program headless (standard input not a terminal) and splits what it shows.

Each keyboard wait writes the screen as 25 lines and a line holding only a form feed; with
QUORBIX_HEADLESS_ATTRS=1 each screen also carries 25 lines of attribute letters
('.' = 7, 'R' = 112, 'B' = 240, 'b' = 135, '?' = other).
"""
import os
import stat
import subprocess
import tempfile
from dataclasses import dataclass
from typing import List, Optional


@dataclass
class Screen:
    rows: List[str]
    attrs: List[str]

    def text(self) -> str:
        return "\n".join(self.rows) + "\n"


@dataclass
class Run:
    screens: List[Screen]
    status: int
    stderr: str


def build_dir() -> str:
    return os.environ.get("QUORBIX_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))


def sanitized_build() -> bool:
    """The build under test is the sanitizer build (whose runtime reserves address space)."""
    try:
        with open(os.path.join(build_dir(), "CMakeCache.txt"), encoding="utf-8") as f:
            return "QUORBIX_SANITIZE:BOOL=ON" in f.read()
    except OSError:
        return False


def db_dir() -> str:
    return os.path.join(build_dir(), "db")


def small_disk(test, path: str, size: str) -> str:
    """Mounts a tmpfs of the given size (mount's -o size=) at the new directory path, unmounted
    when the test ends; skips the test where no tmpfs can be mounted (not root)."""
    os.mkdir(path)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path],
                             capture_output=True)
    if mounted.returncode != 0:
        test.skipTest("no tmpfs can be mounted here")
    test.addCleanup(subprocess.run, ["umount", path], capture_output=True)
    return path


def run(keys: bytes, args: Optional[List[str]] = None, cwd: Optional[str] = None,
        exe: Optional[str] = None, env: Optional[dict] = None, timeout: float = 60,
        wrapper: Optional[List[str]] = None) -> Run:
    """wrapper: a command that runs the program as its operands (bind_mounts' for one)."""
    exe = exe or os.path.join(db_dir(), "Quorbix.EXE")
    full_env = dict(os.environ)
    full_env["QUORBIX_HEADLESS_ATTRS"] = "1"
    full_env.setdefault("LANG", "C.UTF-8")
    if env:
        full_env.update(env)
    proc = subprocess.run((wrapper or []) + [exe] + (args or []), input=keys, capture_output=True,
                          cwd=cwd or db_dir(), env=full_env, timeout=timeout)
    return Run(parse(proc.stdout.decode("utf-8")), proc.returncode, proc.stderr.decode("utf-8", "replace"))


def parse(out: str) -> List[Screen]:
    screens = []
    for chunk in out.split("\f\n"):
        lines = chunk.split("\n")
        if len(lines) < 25:
            continue
        rows = lines[:25]
        attrs = lines[25:50] if len(lines) >= 50 else []
        screens.append(Screen(rows, attrs))
    return screens


def golden(name: str) -> str:
    with open(os.path.join(os.path.dirname(__file__), "golden", name), encoding="utf-8") as f:
        return f.read()


BIND_SCRIPT = ('while [ "$1" != -- ]; do mount --bind "$1" "$2" || exit 97; shift 2; done; '
               'shift; exec "$@"')


def bind_mounts(test, binds: List[tuple]) -> List[str]:
    """A command prefix that runs its operands in a mount namespace of their own (unshare -Urm)
    where each (source, target) of binds is bind-mounted: target, a file or directory of the
    test's own, then reaches source. Only that process and its children see the mounts, and
    they end with it. Skips the test, with the reason, where no such namespace can be made."""
    with tempfile.TemporaryDirectory(prefix="quorbix-e2e-bind-") as probe:
        source, target = os.path.join(probe, "source"), os.path.join(probe, "target")
        for path in (source, target):
            open(path, "w").close()
        tried = subprocess.run(["unshare", "-Urm", "sh", "-c", BIND_SCRIPT, "sh", source, target,
                                "--", "true"], capture_output=True, text=True)
    if tried.returncode != 0:
        test.skipTest("no bind mount in a mount namespace of the test's own: unshare -Urm: " +
                      (tried.stderr.strip() or "exit status %d" % tried.returncode))
    prefix = ["unshare", "-Urm", "sh", "-c", BIND_SCRIPT, "sh"]
    for source, target in binds:
        prefix += [source, target]
    return prefix + ["--"]


def temp_dir() -> tempfile.TemporaryDirectory:
    return tempfile.TemporaryDirectory(prefix="quorbix-e2e-")


def reachable_by(uid: int, gid: int, path: str) -> bool:
    """Whether the user uid (of group gid, in no other group) may enter every directory on the
    way to path, by the mode bits."""
    path = os.path.realpath(path)
    while True:
        st = os.stat(path)
        if st.st_uid == uid:
            bit = stat.S_IXUSR
        elif st.st_gid == gid:
            bit = stat.S_IXGRP
        else:
            bit = stat.S_IXOTH
        if not st.st_mode & bit:
            return False
        if path == "/":
            return True
        path = os.path.dirname(path)


def temp_dir_for_user(test, uid: int, gid: int) -> str:
    """A new temporary directory that the user uid can enter, owned by that user, removed when
    the test ends: in the test's own TMPDIR when the user can reach it, else in the first of the
    machine's shared temporary directories the user can reach (a checkout in a private home or
    /root keeps TMPDIR from others). Skips the test when there is none."""
    for base in (tempfile.gettempdir(), "/tmp", "/var/tmp", "/dev/shm"):
        if os.path.isdir(base) and reachable_by(uid, gid, base):
            made = tempfile.TemporaryDirectory(prefix="quorbix-e2e-user-", dir=base)
            test.addCleanup(made.cleanup)
            os.chown(made.name, uid, gid)
            return made.name
    test.skipTest("no temporary directory that user %d can reach" % uid)
