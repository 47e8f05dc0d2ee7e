"""The bash completions of quorbix-db and quorbix as a user meets them: installed where Debian's
bash-completion looks, loaded the first time the command is completed, offering the commands,
each command's options, directories and files where they go, and the country and source codes
with their names."""
import os
import subprocess
import unittest

import headless
import install_test

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# Loads the command's completion as bash-completion does on the first Tab (found under the data
# directories, share/ of the installed tree standing for /usr/share), then completes the line, whose last
# word is the one being typed, and prints the candidates one a line.
SCRIPT = r'''
source "$BASH_COMPLETION" || exit 3
line=$1
read -r -a COMP_WORDS <<<"$line"
[[ $line == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
command=${COMP_WORDS[0]}
if declare -F _comp_load >/dev/null; then _comp_load "$command"; else __load_completion "$command"; fi || exit 4
function=$(complete -p "$command" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || exit 5
"$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


@unittest.skipUnless(os.path.exists(BASH_COMPLETION), "bash-completion is not installed")
class CompletionTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = headless.temp_dir()
        root = os.path.join(cls.tmp.name, "root")
        install_test.install_into(root)
        cls.bin = os.path.join(root, install_test.PREFIX.lstrip("/"), "bin")
        cls.share = os.path.join(root, install_test.PREFIX.lstrip("/"), "share")
        cls.work = os.path.join(cls.tmp.name, "work")
        os.makedirs(os.path.join(cls.work, "mydb"))
        os.makedirs(os.path.join(cls.work, "other"))
        for name in ("people.csv", "notes.txt"):
            with open(os.path.join(cls.work, name), "w", encoding="ascii") as f:
                f.write("")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def complete(self, line):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", ""),
                   BASH_COMPLETION=BASH_COMPLETION, LC_ALL="C.UTF-8", XDG_DATA_DIRS=self.share,
                   BASH_COMPLETION_USER_DIR=os.path.join(self.tmp.name, "none"))
        proc = subprocess.run(["bash", "--norc", "--noprofile", "-c", SCRIPT, "bash", line],
                              capture_output=True, cwd=self.work, env=env, timeout=60)
        self.assertEqual(0, proc.returncode, (line, proc.stderr))
        return sorted(word for word in proc.stdout.decode().split("\n") if word)

    def listing(self, name, typed):
        """The codes and names of a listing of the tool that begin with what is typed."""
        rows = subprocess.run([os.path.join(self.bin, "quorbix-db"), name], capture_output=True,
                              check=True).stdout.decode().splitlines()
        words = []
        for code, text in (row.split("\t") for row in rows):
            words += [w for w in (code, text) if w.lower().startswith(typed.lower())]
        # Each as the shell reads it back, as the completion quotes it.
        quoted = subprocess.run(["bash", "-c", 'printf "%q\\n" "$@"', "bash"] + words,
                                capture_output=True, check=True).stdout.decode().splitlines()
        return sorted(quoted if words else [])

    def test_the_tools_commands_and_options(self):
        cases = [
            ("quorbix-db ", ["build", "check", "countries", "country", "disks", "export", "find",
                             "help", "sources", "source", "stats"]),
            ("quorbix-db co", ["countries", "country"]),
            ("quorbix-db help co", ["countries", "country"]),
            ("quorbix-db --", ["--help", "--version"]),
            ("quorbix-db build --", ["--", "--force", "--help", "--help-doc", "--program",
                                     "--translit", "--with-program"]),
            ("quorbix-db check --disks ", ["360", "720"]),
            ("quorbix-db find mydb --", ["--", "--cp437", "--gedcom", "--help", "--json"]),
            ("quorbix-db country mydb --", ["--", "--chart", "--cp437", "--gedcom", "--help",
                                            "--json"]),
            ("quorbix-db export --", ["--", "--gedcom", "--help"]),
            ("quorbix-db countries --", ["--", "--cp437", "--help"]),
        ]
        for line, expected in cases:
            self.assertEqual(sorted(expected), self.complete(line), line)

    def test_directories_and_tables_where_the_operands_go(self):
        cases = [
            ("quorbix-db build ", ["mydb", "other", "people.csv"]),
            ("quorbix-db build people.csv ", ["mydb", "other"]),
            ("quorbix-db build --program notes.txt people.csv m", ["mydb"]),
            ("quorbix-db check --disks 360 ", ["mydb", "other"]),
            ("quorbix-db export mydb ", ["mydb", "other", "people.csv"]),
            ("quorbix-db disks mydb o", ["other"]),
            ("quorbix-db find ", ["mydb", "other"]),
            ("quorbix-db find mydb ", []),
            ("quorbix-db find -- ", ["mydb", "other"]),
            ("quorbix-db country mydb fr", self.listing("countries", "fr")),
            ("quorbix-db country mydb sri", ["Sri\\ Lanka"]),
            ("quorbix-db country mydb France 45 99 ge", self.listing("countries", "ge")),
            ("quorbix-db country --chart ", ["mydb", "notes.txt", "other", "people.csv"]),
            ("quorbix-db country --chart years.svg mydb fr", self.listing("countries", "fr")),
            ("quorbix-db source mydb m", self.listing("sources", "m")),
            ("quorbix-db source mydb AB ", []),
        ]
        for line, expected in cases:
            self.assertEqual(sorted(expected), self.complete(line), line)
        self.assertIn("FR", self.complete("quorbix-db country mydb fr"))
        self.assertIn("MG", self.complete("quorbix-db source mydb m"))

    def test_the_launchers_options(self):
        options = ["--", "--help", "--setup", "--show-config", "--upgrade", "--version", "-C"]
        cases = [
            ("quorbix -", options),
            ("quorbix --s", ["--setup", "--show-config"]),
            ("quorbix --setup ", ["mydb", "other"]),
            ("quorbix --upgrade m", ["mydb"]),
            ("quorbix -C ", ["mydb", "other"]),
            ("quorbix -C mydb -", options),
            ("quorbix VARLOW -", []),
        ]
        for line, expected in cases:
            self.assertEqual(sorted(expected), self.complete(line), line)


if __name__ == "__main__":
    unittest.main()
