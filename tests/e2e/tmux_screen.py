"""Drives a program in a private tmux server and reads its screen back (standard library only).

    from tmux_screen import TmuxSession

    with TmuxSession("./Quorbix.EXE", cwd=db_dir) as s:   # 80x25, TERM=tmux-256color, C.UTF-8
        grid = s.wait_for(" selection: ")      # polls capture-pane until the text shows (timeout)
        grid.rows[0]                           # 25 text rows of 80 characters (0-based list)
        grid.attrs[3]                          # 25 rows of 80 attribute letters, see below
        grid.cursor                            # (row, col), 1-based
        s.sgr_codes()                          # the SGR parameters the pane holds, e.g. {0, 7}
        s.send("X", enter=True)                # literal text, then the Enter key
        s.key("Escape")                        # tmux key names: Escape BSpace Left Home F1 C-c
        s.resize(60, 20)                       # resize-window -x 60 -y 20
        s.kill(signal.SIGTERM)                 # signals the program itself (not its shell)
        s.kill_pane()                          # closes the pane's terminal, as a closed window
        status = s.wait_exit()                 # the program's exit status (timeout: error)
        s.exited()                             # the status, or None while it still runs
        s.terminal_restored()                  # after the exit: stty modes as before, no
                                               # alternate screen, cursor visible

Attribute letters, one per cell: '.' = grey on black (PC 7, also the terminal's default
colours), 'R' = black on grey (112, also reverse video), 'B' = 112 blinking (240),
'b' = 7 blinking (135), '?' = anything else (bright/bold, other colours, underline, ...).

The command runs as `sh -c 'stty -g >before; (<cmd>); echo $? >status; stty -g >after; exec sleep'`
inside the pane, so the pane stays open after the program ends: capture() then shows the
terminal as the program left it. The tmux server (own -L socket, -f /dev/null, escape-time 0,
status off, its socket in the session's own temporary directory) is killed when the with
block ends; every process started in the pane must have ended within LEFTOVER_GUARD seconds
of that (or of kill_pane), or it is killed and the with block fails.
"""
import itertools
import os
import re
import shlex
import signal as signal_module
import subprocess
import tempfile
import time
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple, Union

_counter = itertools.count()
_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;:?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\))")


@dataclass
class Grid:
    rows: List[str]
    attrs: List[str]
    cursor: Tuple[int, int]

    def text(self) -> str:
        return "\n".join(r.rstrip() for r in self.rows) + "\n"

    def attrs_text(self) -> str:
        return "\n".join(self.attrs) + "\n"


class _Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None
        self.bg = None
        self.bold = self.blink = self.reverse = self.other = False

    def apply(self, params: str):
        codes = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c in (2, 3, 4, 8, 9):
                self.other = True
            elif c == 5 or c == 6:
                self.blink = True
            elif c == 7:
                self.reverse = True
            elif c == 22:
                self.bold = False
            elif c in (23, 24, 28, 29):
                self.other = False
            elif c == 25:
                self.blink = False
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c == 39:
                self.fg = None
            elif c == 49:
                self.bg = None
            elif c in (38, 48):
                value = 256  # a true colour: none of ours
                if i + 2 < len(codes) and codes[i + 1] == 5:
                    value = codes[i + 2]
                    i += 2
                elif i + 4 < len(codes) and codes[i + 1] == 2:
                    i += 4
                if c == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1

    def letter(self) -> str:
        fg = 7 if self.fg is None else self.fg
        bg = 0 if self.bg is None else self.bg
        if self.reverse:
            fg, bg = bg, fg
        if self.other or self.bold:
            return "?"
        if (fg, bg) == (7, 0):
            return "b" if self.blink else "."
        if (fg, bg) == (0, 7):
            return "B" if self.blink else "R"
        return "?"


def parse_capture(text: str, width: int, height: int) -> Tuple[List[str], List[str]]:
    """Turns `capture-pane -p -e -N` output into text rows and attribute-letter rows."""
    lines = text.split("\n")[:height]
    lines += [""] * (height - len(lines))
    rows, attrs = [], []
    pen = _Pen()  # tmux starts every line's codes afresh from the previous line's state
    for line in lines:
        chars, letters = [], []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = _SGR.match(line, pos)
                if m:
                    pen.apply(m.group(1))
                    pos = m.end()
                    continue
                m = _OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            chars.append(line[pos])
            letters.append(pen.letter())
            pos += 1
        chars = (chars + [" "] * width)[:width]
        letters = (letters + ["."] * width)[:width]
        rows.append("".join(chars))
        attrs.append("".join(letters))
    return rows, attrs


# Seconds that a process started in a pane may take to end once the pane has closed: far more
# than the end takes even in the sanitizer build; only a guard against a process that stays.
LEFTOVER_GUARD = 10.0


def _start_time(pid: int) -> Optional[str]:
    """The start time of a running process (None once it has ended, or is a zombie), which
    tells it apart from a later process with the same number."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    return None if fields[0] in ("Z", "X") else fields[19]


class TmuxSession:
    def __init__(self, cmd: Union[str, Sequence[str]], cwd: Optional[str] = None,
                 env: Optional[dict] = None, width: int = 80, height: int = 25,
                 timeout: float = 10.0, leftover_guard: float = LEFTOVER_GUARD):
        self.cmd = cmd if isinstance(cmd, str) else shlex.join(cmd)
        self.cwd = cwd or os.getcwd()
        self.env = dict(env or {})
        self.width, self.height = width, height
        self.timeout = timeout
        self.socket = "qx%d_%d" % (os.getpid(), next(_counter))
        self.target = "main"
        self._dir = None
        self._closed = []  # the processes of a pane closed by kill_pane
        self.leftover_guard = leftover_guard

    # -- set-up and tear-down

    def __enter__(self) -> "TmuxSession":
        self._dir = tempfile.TemporaryDirectory(prefix="tmux_screen_")
        d = self._dir.name
        # The server's socket directory lives in the session's own directory, so nothing of
        # the server stays behind in the temporary directory.
        self._tmux_env = dict(os.environ, TMUX_TMPDIR=d)
        self._tmux_env.pop("TMUX", None)
        self.status_file = os.path.join(d, "status")
        env = {"TERM": "tmux-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        env.update(self.env)
        exports = " ".join("export %s=%s;" % (k, shlex.quote(v)) for k, v in env.items())
        # The command runs in a subshell of its own, so that its own "exit" ends only itself;
        # the status file appears whole: written under another name, then renamed.
        script = ("stty -g > {before}; ({exports} {cmd}); echo $? > {tmp}; stty -g > {after}; "
                  "mv {tmp} {status}; exec sleep 100000").format(
            before=shlex.quote(os.path.join(d, "before")), exports=exports, cmd=self.cmd,
            tmp=shlex.quote(self.status_file + ".tmp"), status=shlex.quote(self.status_file),
            after=shlex.quote(os.path.join(d, "after")))
        self._tmux("new-session", "-d", "-s", self.target, "-x", str(self.width),
                   "-y", str(self.height), "-c", self.cwd, "sh -c " + shlex.quote(script),
                   ";", "set", "-s", "escape-time", "0", ";", "set", "-g", "status", "off")
        return self

    def __exit__(self, exc_type, *exc):
        # Everything the pane started must end with its terminal: the server's end closes the
        # pane, and a process still there after leftover_guard seconds is killed and reported.
        started = self._closed + self._descendants()
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True,
                       env=self._tmux_env)
        left = self._wait_gone(started, self.leftover_guard)
        for pid, _ in left:
            try:
                os.kill(pid, signal_module.SIGKILL)
            except ProcessLookupError:
                pass
        self._dir.cleanup()
        if left and exc_type is None:
            raise AssertionError("still running %g s after the terminal closed: %s" % (
                self.leftover_guard, ", ".join("process %d" % pid for pid, _ in left)))
        return False

    def _descendants(self) -> List[Tuple[int, str]]:
        """The pane's processes, its first one included, with their start times (pid, start)."""
        try:
            root = int(self._tmux("display", "-p", "-t", self.target, "#{pane_pid}").strip())
        except (RuntimeError, ValueError):
            return []
        found, todo = [], [root]
        while todo:
            pid = todo.pop()
            start = _start_time(pid)
            if start is None:
                continue
            found.append((pid, start))
            try:
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    todo.extend(int(c) for c in f.read().split())
            except FileNotFoundError:
                pass
        return found

    @staticmethod
    def _wait_gone(processes, guard: float) -> List[Tuple[int, str]]:
        deadline = time.monotonic() + guard
        while True:
            left = [(pid, start) for pid, start in processes if _start_time(pid) == start]
            if not left or time.monotonic() > deadline:
                return left
            time.sleep(0.02)

    def _tmux(self, *args: str) -> str:
        proc = subprocess.run(["tmux", "-f", "/dev/null", "-L", self.socket] + list(args),
                              capture_output=True, text=True, env=self._tmux_env)
        if proc.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), proc.stderr.strip()))
        return proc.stdout

    # -- keys

    def send(self, text: str, enter: bool = False):
        if text:
            self._tmux("send-keys", "-t", self.target, "-l", "--", text)
        if enter:
            self._tmux("send-keys", "-t", self.target, "Enter")

    def key(self, *names: str):
        self._tmux("send-keys", "-t", self.target, *names)

    def resize(self, width: int, height: int):
        self._tmux("resize-window", "-t", self.target, "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- the screen

    def capture(self) -> Grid:
        text = self._tmux("capture-pane", "-p", "-e", "-N", "-t", self.target)
        rows, attrs = parse_capture(text, self.width, self.height)
        x, y = self._tmux("display", "-p", "-t", self.target, "#{cursor_x} #{cursor_y}").split()
        return Grid(rows, attrs, (int(y) + 1, int(x) + 1))

    def sgr_codes(self) -> set:
        """Every SGR parameter in the pane's content as capture-pane -e gives it: 7 for reverse
        video, 5 blink, 30-37 and 40-47 colours, ..."""
        text = self._tmux("capture-pane", "-p", "-e", "-N", "-t", self.target)
        return {int(p) if p.isdigit() else 0
                for m in _SGR.finditer(text) for p in re.split("[;:]", m.group(1) or "0")}

    def wait_until(self, predicate, timeout: Optional[float] = None, what: str = "") -> Grid:
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            grid = self.capture()
            if predicate(grid):
                return grid
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; the screen:\n%s%s" % (
                    what or "the screen", grid.text(), grid.attrs_text()))
            time.sleep(0.05)

    def wait_for(self, text: str, timeout: Optional[float] = None) -> Grid:
        return self.wait_until(lambda g: any(text in r for r in g.rows), timeout, repr(text))

    # -- the program

    def exited(self) -> Optional[int]:
        try:
            with open(self.status_file) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait_exit(self, timeout: Optional[float] = None) -> int:
        deadline = time.monotonic() + (timeout or self.timeout)
        while (status := self.exited()) is None:
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; the screen:\n" +
                                     self.capture().text())
            time.sleep(0.05)
        return status

    def program_pid(self) -> Optional[int]:
        """The program's process: below the pane's shell and the command's subshell (None once
        it has ended)."""
        pid = self._tmux("display", "-p", "-t", self.target, "#{pane_pid}").strip()
        first = True
        while True:
            try:
                with open("/proc/%s/comm" % pid) as f:
                    comm = f.read().strip()
                with open("/proc/%s/task/%s/children" % (pid, pid)) as f:
                    children = f.read().split()
            except FileNotFoundError:
                return None
            if not first and comm not in ("sh", "dash", "bash", "env"):
                return int(pid)
            if not children:
                return None
            pid, first = children[0], False

    def kill(self, sig: int = signal_module.SIGTERM):
        pid = self.program_pid()
        if pid is None:
            raise AssertionError("no program running to signal")
        os.kill(pid, sig)

    def kill_pane(self):
        """Closes the pane and its terminal, as closing a terminal window does; the server ends
        with its last pane."""
        self._closed.extend(self._descendants())
        self._tmux("kill-pane", "-t", self.target)

    def pane_modes(self) -> dict:
        out = self._tmux("display", "-p", "-t", self.target,
                         "#{alternate_on} #{cursor_flag} #{keypad_flag}").split()
        return {"alternate_on": out[0] == "1", "cursor_visible": out[1] == "1",
                "keypad": out[2] == "1"}

    def terminal_restored(self) -> bool:
        d = self._dir.name
        with open(os.path.join(d, "before")) as f:
            before = f.read()
        with open(os.path.join(d, "after")) as f:
            after = f.read()
        modes = self.pane_modes()
        return before == after and not modes["alternate_on"] and modes["cursor_visible"]
