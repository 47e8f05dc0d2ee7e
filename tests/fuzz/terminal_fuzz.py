"""Drives the real-terminal program (the ncursesw backend) under tmux with random episodes
against a fresh copy of the demo database each: random keys and menu walks, bytes that are no
valid UTF-8, cursor and function keys, resizes (below 80x25 too), stops with Ctrl-Z or SIGTSTP
from outside followed by `fg` (in an interactive bash), signals that change nothing (SIGWINCH,
SIGCONT, SIGCHLD, SIGURG), and an end: "X" from the menu, a terminating signal, or the pane
killed as a closed window.

Every episode runs under a hard time limit (--episode-limit). A finding is any of:
  - an exit status other than the end asked for: 0 after "X" (or 1 for a designed fatal end,
    its message on standard error), 128 + the signal after a terminating signal;
  - a sanitizer report on standard error;
  - a terminal not restored (stty modes not as before, the alternate screen still on, the
    cursor hidden);
  - an output file the program wrote without its end mark (byte 26, once, at its end) or with
    a line not ended by CR LF;
  - a process of the episode still running after its terminal closed (tmux_screen's check);
  - an episode that does not end within its limit.
The episode's actions are saved in --findings (JSON, with the seed to replay it).
"""
import argparse
import json
import os
import random
import re
import shlex
import shutil
import signal
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from headless_fuzz import DESIGNED_FATAL, fresh_copy  # noqa: E402
from tmux_screen import TmuxSession  # noqa: E402

SELECTIONS = ["N", "NF", "NP", "L", "LF", "P", "PF", "C", "CF", "E", "EF", "H", "R", "Q", ""]
ANSWERS = ["VARLOW", "VARLOW,TAVIN", "KORV?", "KOR", "BESKIN", "ZZZZZ", "France", "Ceylon",
           "Italy,45,60", "Nowhere", "A", "S", "Y", "N", "y", "n", "1", "2", "OUT.TXT", "out.txt",
           "HELP.DOC", "DISKS", "KOO", "a b", "\"quoted, text\"", " ", "müller", "Ø"]
KEY_NAMES = ["Enter", "Escape", "BSpace", "Left", "Right", "Up", "Down", "Home", "End", "DC",
             "IC", "PageUp", "PageDown", "Tab", "F1", "F2", "F5", "F10", "F12", "C-a", "C-e",
             "C-h", "C-l", "C-u", "C-@", "M-x"]
HARMLESS_SIGNALS = [signal.SIGWINCH, signal.SIGCONT, signal.SIGCHLD, signal.SIGURG]
ENDING_SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
                  signal.SIGALRM, signal.SIGPIPE, signal.SIGXCPU]
SANITIZER = re.compile(r"Sanitizer|runtime error:")


def stopped(pid):
    """Whether the process is stopped (by a stop signal, not by a tracer)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"
    except (FileNotFoundError, ProcessLookupError):
        return False


def alive(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        return False


class EpisodeTimeout(Exception):
    pass


def on_alarm(signum, frame):
    raise EpisodeTimeout()


def is_program_file(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def output_file_faults(work, before):
    """What is wrong with the files the episode created in the database copy."""
    faults = []
    for name in sorted(set(os.listdir(work)) - before):
        path = os.path.join(work, name)
        if not os.path.isfile(path) or is_program_file(path):
            continue  # "R" gives the program file another name
        with open(path, "rb") as f:
            data = f.read()
        if not data.endswith(b"\x1a") or b"\x1a" in data[:-1]:
            faults.append("%s: no single end mark at its end" % name)
        body = data[:-1]
        if body.count(b"\n") != body.count(b"\r\n") or body.count(b"\r") != body.count(b"\r\n"):
            faults.append("%s: a line not ended by CR LF" % name)
        elif body and not body.endswith(b"\r\n"):
            faults.append("%s: the last line is cut" % name)
    return faults


class Episode:
    def __init__(self, rng, exe, work, harness, env, job_shell):
        self.rng, self.exe, self.work, self.harness = rng, exe, work, harness
        self.env, self.job_shell = env, job_shell
        self.actions = []
        self.err = os.path.join(harness, "stderr")
        self.prompts = os.path.join(harness, "prompts")
        self.stops = 0
        self.job_pid = None

    def log(self, *action):
        self.actions.append(list(action))

    def session(self):
        if self.job_shell:
            # The shell logs the status of each command before each prompt: the program's is
            # the first that no stop gave (148 to 150), whatever keys reached the shell later.
            env = dict(self.env, PS1="$ ", HISTFILE="",
                       PROMPT_COMMAND="echo $? >>%s" % shlex.quote(self.prompts))
            return TmuxSession("bash --norc --noprofile -i", cwd=self.work, env=env, timeout=20)
        cmd = "%s 2>%s" % (shlex.quote(self.exe), shlex.quote(self.err))
        return TmuxSession(cmd, cwd=self.work, env=self.env, timeout=20)

    def start(self, s):
        if self.job_shell:
            # The program alone is the shell's job, so that a stop of it is the job's stop.
            s.wait_for("$ ")
            s.send("%s 2>%s" % (shlex.quote(self.exe), shlex.quote(self.err)), enter=True)
            deadline = time.monotonic() + 20
            while (pid := self.program_pid(s)) is None and time.monotonic() < deadline:
                time.sleep(0.02)
            self.job_pid = pid
            open(self.prompts, "w").close()  # the statuses from the program's start on

    def exited(self, s):
        if not self.job_shell:
            return s.exited()
        if self.job_pid is not None and alive(self.job_pid):
            return None
        deadline = time.monotonic() + 10
        while True:
            try:
                with open(self.prompts) as f:
                    for line in f:
                        if line.strip().isdigit() and int(line) not in (148, 149, 150):
                            return int(line)
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                return None
            time.sleep(0.02)

    def wait_exit(self, s, seconds):
        deadline = time.monotonic() + seconds
        while (status := self.exited(s)) is None and time.monotonic() < deadline:
            time.sleep(0.05)
        return status

    def restored(self, s):
        """The stty modes as before (the shell of a job sets its own again: there only the
        alternate screen and the cursor tell), no alternate screen, the cursor visible."""
        if not self.job_shell:
            return s.terminal_restored()
        modes = s.pane_modes()
        return not modes["alternate_on"] and modes["cursor_visible"]

    def stop_and_fg(self, s, how):
        pid = self.pid(s)
        if pid is None:
            return
        if how == "C-z":
            s.key("C-z")
        else:
            try:
                os.kill(pid, signal.SIGTSTP)
            except ProcessLookupError:
                return
        deadline = time.monotonic() + 5
        while not stopped(pid) and alive(pid) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.fg_if_stopped(s)

    def fg_if_stopped(self, s):
        """A stopped program (just now, or by a stop that took effect late) is continued with
        `fg`, which the shell reads once the program has stopped."""
        pid = self.pid(s)
        if pid is None or not stopped(pid):
            return
        self.log("fg")
        s.send("fg", enter=True)
        self.stops += 1
        deadline = time.monotonic() + 5
        while stopped(pid) and time.monotonic() < deadline:
            time.sleep(0.02)

    def program_pid(self, s):
        """The program among the pane's processes (None before it starts and once it ends)."""
        name = os.path.basename(self.exe)[:15]
        for pid, _ in s._descendants():
            try:
                with open("/proc/%d/comm" % pid) as f:
                    if f.read().strip() == name and alive(pid):
                        return pid
            except (FileNotFoundError, ProcessLookupError):
                pass
        return None

    def pid(self, s):
        if self.job_shell:
            return self.job_pid if self.job_pid is not None and alive(self.job_pid) else None
        return s.program_pid()

    def step(self, s):
        rng = self.rng
        pick = rng.random()
        if pick < 0.35:
            text = rng.choice(SELECTIONS) if rng.random() < 0.4 else rng.choice(ANSWERS)
            enter = rng.random() < 0.7
            self.log("send", text, enter)
            s.send(text, enter=enter)
        elif pick < 0.5:
            name = rng.choice(KEY_NAMES)
            self.log("key", name)
            s.key(name)
        elif pick < 0.6:
            data = bytes(rng.choice([rng.randrange(0x80, 0x100), rng.randrange(1, 0x20)])
                         for _ in range(rng.randrange(1, 6)))
            data = bytes(b for b in data if b not in (0x03, 0x1a, 0x1c, 0x0d))
            if data:
                self.log("bytes", data.hex())
                s._tmux("send-keys", "-t", s.target, "-H", *["%02x" % b for b in data])
        elif pick < 0.7:
            width, height = ((80, 25) if rng.random() < 0.5
                             else (rng.randrange(20, 121), rng.randrange(5, 41)))
            self.log("resize", width, height)
            s.resize(width, height)
        elif pick < 0.8:
            sig = rng.choice(HARMLESS_SIGNALS)
            pid = self.pid(s)
            if pid is not None:
                self.log("signal", int(sig))
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
        elif pick < 0.9 and self.job_shell:
            how = rng.choice(["C-z", "SIGTSTP"])
            self.log("stop", how)
            self.stop_and_fg(s, how)
        else:
            keys = "\r" * rng.randrange(1, 4)
            self.log("send", keys, False)
            s.send(keys)
        time.sleep(rng.choice([0, 0.02, 0.1, 0.3]))

    def run(self, steps):
        """Returns what went wrong, or None."""
        before = set(os.listdir(self.work))
        problems = []
        status = None
        try:
            with self.session() as s:
                self.start(s)
                s.wait_for(" selection: ")
                for _ in range(steps):
                    if self.exited(s) is not None:
                        break
                    if self.job_shell:
                        self.fg_if_stopped(s)
                    self.step(s)
                if self.job_shell:
                    self.fg_if_stopped(s)
                if self.exited(s) is None:
                    s.resize(80, 25)
                status = self.exited(s)
                end = self.rng.choice(["X", "signal", "kill pane"]) if status is None else None
                self.log("end", end)
                expected = None
                if end == "X":
                    s.key("Escape")
                    s.send("\rX", enter=True)
                    status = self.wait_exit(s, 5)
                    if status is None:  # not at the menu: a signal ends it
                        end = "signal"
                if end == "signal":
                    sig = self.rng.choice(ENDING_SIGNALS)
                    self.log("ending signal", int(sig))
                    pid = self.pid(s)
                    if pid is not None:
                        try:
                            os.kill(pid, sig)
                            expected = 128 + sig
                            os.kill(pid, signal.SIGCONT)  # a stop that came with it goes on
                        except ProcessLookupError:
                            pass  # it ended meanwhile
                    status = self.wait_exit(s, 20)
                if end == "kill pane":
                    s.kill_pane()
                else:
                    if status is None:
                        problems.append("the program did not end")
                    elif expected is not None and status not in (expected, 0, 1):
                        problems.append("status %d, not %d" % (status, expected))
                    elif expected is None and status not in (0, 1):
                        problems.append("status %d" % status)
                    if status is not None and not self.restored(s):
                        problems.append("terminal not restored: %s" % s.pane_modes())
        except AssertionError as e:  # tmux_screen: a wait timed out, or a process stayed
            problems.append(str(e).split("\n")[0])
        err = ""
        if os.path.exists(self.err):
            with open(self.err, errors="replace") as f:
                err = f.read()
        if SANITIZER.search(err):
            problems.append("sanitizer report: " + err[-3000:])
        fatal = [line for line in err.splitlines() if line.startswith("Quorbix: ")]
        designed = [line for line in fatal
                    if line[9:].split(": ", 1)[0].strip() in DESIGNED_FATAL]
        if fatal and not designed:
            problems.append("fatal end: " + fatal[-1])
        elif status == 1 and not designed:
            problems.append("status 1 without a designed fatal end")
        problems += output_file_faults(self.work, before)
        return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--db", required=True)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--episode-limit", type=float, default=90)
    ap.add_argument("--findings", default=".")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--episode", type=int, default=None, help="replay this episode of --seed")
    args = ap.parse_args()
    if not shutil.which("tmux"):
        print("tmux is not installed: no episodes")
        return 0
    seed = args.seed if args.seed is not None else int(time.time())
    signal.signal(signal.SIGALRM, on_alarm)
    first = args.episode or 0
    episodes, stops = first, 0
    deadline = time.monotonic() if args.episode is not None else time.monotonic() + args.seconds
    with tempfile.TemporaryDirectory(prefix="quorbix-tfuzz-bin-") as bindir:
        lp = os.path.join(bindir, "lp")
        with open(lp, "w") as f:
            f.write("#!/bin/sh\nexec cat >%s\n" % shlex.quote(os.path.join(bindir, "printed")))
        os.chmod(lp, 0o755)
        env = {"PATH": bindir + os.pathsep + os.environ.get("PATH", ""), "TMPDIR": bindir}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        while episodes == first or time.monotonic() < deadline:
            rng = random.Random("%d-%d" % (seed, episodes))
            job_shell = rng.random() < 0.5
            steps = rng.randrange(3, 30)
            with tempfile.TemporaryDirectory(prefix="quorbix-tfuzz-") as work, \
                    tempfile.TemporaryDirectory(prefix="quorbix-tfuzz-h-") as harness:
                exe = fresh_copy(args.db, args.exe, work)
                episode = Episode(rng, exe, work, harness, env, job_shell)
                signal.alarm(int(args.episode_limit))
                try:
                    problems = episode.run(steps)
                except EpisodeTimeout:
                    problems = ["the episode did not end within %gs" % args.episode_limit]
                finally:
                    signal.alarm(0)
            episodes += 1
            stops += episode.stops
            if problems:
                path = os.path.join(args.findings, "terminal-%d-%d.json" % (seed, episodes - 1))
                with open(path, "w") as f:
                    json.dump({"seed": seed, "episode": episodes - 1, "job_shell": job_shell,
                               "problems": problems, "actions": episode.actions}, f, indent=1)
                print("FOUND in episode %d: %s; actions in %s" % (episodes - 1, problems, path))
                return 1
    print("%d episodes (seed %d), %d stops with fg, no findings" % (episodes - first, seed, stops))
    return 0


if __name__ == "__main__":
    sys.exit(main())
