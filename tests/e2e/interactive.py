"""The program headless, fed key by key: the test reads each screen as the program waits and
may change files between keys (put HELP.DOC in place, swap a data disk)."""
import os
import subprocess
from typing import Callable, List, Optional

import headless


class Session:
    def __init__(self, exe: Optional[str] = None, cwd: Optional[str] = None, env: Optional[dict] = None,
                 prefix: Optional[List[str]] = None):
        """prefix: a command that runs the program (setpriv as another user, say)."""
        full_env = dict(os.environ, QUORBIX_HEADLESS_ATTRS="1", LANG="C.UTF-8")
        if env:
            full_env.update(env)
        self.proc = subprocess.Popen((prefix or []) + [exe or os.path.join(headless.db_dir(), "Quorbix.EXE")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=cwd or headless.db_dir(),
                                     env=full_env)
        self.screens: List[headless.Screen] = []
        self._pending = b""

    def next_screen(self) -> Optional[headless.Screen]:
        """The screen of the next wait; None when the program has ended."""
        while b"\f\n" not in self._pending:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return None
            self._pending += chunk
        text, self._pending = self._pending.split(b"\f\n", 1)
        screens = headless.parse(text.decode("utf-8") + "\f\n")
        if not screens:
            return self.next_screen()
        self.screens.append(screens[0])
        return screens[0]

    def wait_for(self, predicate: Callable[[headless.Screen], bool]) -> headless.Screen:
        while True:
            screen = self.next_screen()
            if screen is None:
                raise AssertionError("the program ended before the screen expected")
            if predicate(screen):
                return screen

    def type(self, keys: bytes) -> None:
        self.proc.stdin.write(keys)
        self.proc.stdin.flush()

    def finish(self, timeout: float = 30) -> int:
        """Ends the input (the program ends as through "X") and returns the exit status."""
        self.proc.stdin.close()
        while self.next_screen() is not None:
            pass
        status = self.proc.wait(timeout=timeout)
        self.stderr = self.proc.stderr.read().decode("utf-8", "replace")
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status


def has_row(text: str) -> Callable[[headless.Screen], bool]:
    return lambda screen: any(row.rstrip() == text for row in screen.rows)
