"""Printing through the spooler, headless: "NP" sends each result line to `lp -s` as it stands
on the screen, with CR LF line ends, one job per command; a spooler that refuses the job or
cannot be found ends the program with the device failure's message."""
import os
import shutil
import signal
import stat
import subprocess
import time
import unittest

import headless


def fake_lp(directory, body):
    path = os.path.join(directory, "lp")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def accented_database(tmp):
    """A database of its own holding M\u00dcLLER and N\u00fa\u00d1EZ, with the program."""
    csv = os.path.join(tmp, "people.csv")
    with open(csv, "w", encoding="utf-8", newline="") as f:
        f.write("surname,next,least,countries,sources\r\n"
                "M\u00fcller,J\u00fcrgen,,GE6070,AB(12)\r\nN\u00fa\u00f1ez,Jos\u00e9,,FR8080,AB(3)\r\n")
    db = os.path.join(tmp, "db")
    subprocess.run([os.path.join(headless.build_dir(), "quorbix-db"), "build", "--with-program",
                    csv, db], check=True, capture_output=True)
    return db


class PrinterTest(unittest.TestCase):
    def run_with_lp(self, body, keys, db=None, env=None):
        with headless.temp_dir() as bin_dir:
            fake_lp(bin_dir, body)
            out = os.path.join(bin_dir, "printed")
            env = dict(env or {}, PATH=bin_dir + os.pathsep + os.environ["PATH"],
                       FAKE_LP_OUT=out, TMPDIR=bin_dir)
            exe = os.path.join(db, "Quorbix.EXE") if db else None
            run = headless.run(keys, env=env, cwd=db, exe=exe)
            printed = b""
            if os.path.exists(out):
                with open(out, "rb") as f:
                    printed = f.read()
            return run, printed

    def test_name_search_lines_reach_the_printer_with_cr_lf(self):
        # One name, the search completed, then a key and "X".
        run, printed = self.run_with_lp('echo "$@" >> "$FAKE_LP_OUT.args"\ncat >> "$FAKE_LP_OUT"\n',
                                        b"NP\rBESKIN\r\r\r\r \rX\r")
        self.assertEqual(0, run.status, run.stderr)
        results = [s for s in run.screens if " search completed" in s.rows[24]]
        self.assertTrue(results)
        shown = [r for r in results[0].rows[1:24] if r]
        self.assertEqual(" PRINT ON", run.screens[1].rows[24][58:68])
        self.assertIn("BESKIN", shown[0])
        lines = printed.decode("cp437").split("\r\n")
        self.assertEqual("", lines[-1])  # every line ends with CR LF
        self.assertEqual(shown, [l.rstrip() for l in lines[:-1]][-len(shown):])
        self.assertNotIn(b"\n", printed.replace(b"\r\n", b""))

    def test_accented_names_reach_the_spooler_as_utf8_or_as_asked(self):
        # An ordinary queue reads text as UTF-8; QUORBIX_PRINT_CHARSET=cp437 keeps the code
        # page's bytes for a raw queue.
        keys = "NP\rm\u00fcller\r\r\rN\u00da\u00d1EZ\r\r\r\r \rX\r".encode()
        with headless.temp_dir() as tmp:
            db = accented_database(tmp)
            for env, encoding in (({}, "utf-8"), ({"QUORBIX_PRINT_CHARSET": "cp437"}, "cp437"),
                                  ({"QUORBIX_PRINT_CHARSET": "utf-8"}, "utf-8")):
                run, printed = self.run_with_lp('cat >> "$FAKE_LP_OUT"\n', keys, db=db, env=env)
                self.assertEqual(0, run.status, run.stderr)
                shown = [s for s in run.screens if " search completed" in s.rows[24]][0]
                lines = [r.rstrip() for r in shown.rows[1:24] if r.strip()]
                self.assertIn("M\u00dcLLER  J\u00dcRGEN", lines[0])
                self.assertIn("N\u00fa\u00d1EZ  JOS\u00c9", "".join(lines))
                self.assertEqual(lines, [l.rstrip() for l in
                                         printed.decode(encoding).split("\r\n") if l.strip()],
                                 env)

    def test_refused_job_is_a_fatal_device_fault(self):
        run, _ = self.run_with_lp('cat > "${0%/*}/job"\necho "lp: Error - No default destination." >&2\nexit 1\n',
                                  b"NP\rBESKIN\r\r\r\r \rX\r")
        self.assertNotEqual(0, run.status)
        self.assertIn("Device fault", run.stderr)

    def test_missing_spooler_is_a_fatal_device_failure(self):
        with headless.temp_dir() as empty:
            env = {"PATH": empty, "TMPDIR": empty}
            run = headless.run(b"NP\rBESKIN\r\r\r\r \rX\r", env=env)
        self.assertNotEqual(0, run.status)
        self.assertIn("Device unavailable", run.stderr)

    def test_missing_spooler_is_named_in_the_report(self):
        with headless.temp_dir() as empty:
            env = {"PATH": empty, "TMPDIR": empty}
            run = headless.run(b"NP\rBESKIN\r\r\r\r \rX\r", env=env)
        self.assertEqual(1, run.status)
        where = "cannot start lp: No such file or directory (lp is in the package cups-client)"
        self.assertEqual("Quorbix: Device unavailable: " + where + "\n", run.stderr)
        rows = [r.rstrip() for r in run.screens[-1].rows]
        at = rows.index("Device unavailable")
        self.assertEqual(where, rows[at + 1])


CUPSD = "/usr/sbin/cupsd"
CUPS_EXEC = "/usr/lib/cups/daemon/cups-exec"

# The backend of the test's queue: what CUPS hands the device, and the type it took the job for.
RECORDING_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct record "Unknown" "Recorder"'; exit 0; fi
if [ -n "$6" ]; then cat "$6" >> "%(out)s.part"; else cat >> "%(out)s.part"; fi
echo "$CONTENT_TYPE" > "%(out)s.type"
mv "%(out)s.part" "%(out)s"
"""


class CupsQueueTest(unittest.TestCase):
    """A real cupsd, from a configuration in the test's temporary directory, with one raw queue
    whose backend records each job: the program's lp reaches it, and the job is the text
    CUPS's text filters read."""

    def setUp(self):
        for program in (CUPSD, CUPS_EXEC):
            if not os.access(program, os.X_OK):
                self.skipTest(f"no {program} (Debian's cups-daemon)")
        if shutil.which("lp") is None or shutil.which("lpadmin") is None:
            self.skipTest("no lp or lpadmin (Debian's cups-client)")
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        os.chmod(self.top, 0o755)
        self.socket = os.path.join(self.top, "cups.sock")
        if len(self.socket) > 100:
            self.skipTest("the temporary directory's path is too long for a socket")
        for sub in ("etc", "spool/tmp", "cache", "state", "log", "bin/backend", "bin/daemon"):
            os.makedirs(os.path.join(self.top, sub))
        os.symlink(CUPS_EXEC, os.path.join(self.top, "bin/daemon/cups-exec"))
        self.out = os.path.join(self.top, "job")
        backend = os.path.join(self.top, "bin/backend/record")
        with open(backend, "w") as f:
            f.write(RECORDING_BACKEND % {"out": self.out})
        os.chmod(backend, 0o700)  # a backend only its owner may run runs as that owner
        with open(os.path.join(self.top, "etc/cupsd.conf"), "w") as f:
            f.write(f"Listen {self.socket}\nLogLevel debug\nDefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                    "  </Limit>\n</Policy>\n")
        files = {"ServerRoot": "etc", "ServerBin": "bin", "RequestRoot": "spool",
                 "TempDir": "spool/tmp", "CacheDir": "cache", "StateDir": "state",
                 "ErrorLog": "log/error_log", "AccessLog": "log/access_log",
                 "PageLog": "log/page_log"}
        with open(os.path.join(self.top, "etc/cups-files.conf"), "w") as f:
            for key, sub in files.items():
                f.write(f"{key} {os.path.join(self.top, sub)}\n")
            f.write("SystemGroup root\n")
        self.cupsd = subprocess.Popen(
            [CUPSD, "-f", "-c", os.path.join(self.top, "etc/cupsd.conf"),
             "-s", os.path.join(self.top, "etc/cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop_cupsd)
        self.env = {"CUPS_SERVER": self.socket, "PRINTER": "TEXTQ", "LPDEST": "TEXTQ"}
        added = None
        for _ in range(100):  # until the scheduler takes requests, or it has ended
            if self.cupsd.poll() is not None:
                break
            if os.path.exists(self.socket):
                added = subprocess.run(["lpadmin", "-p", "TEXTQ", "-E", "-v", "record:/job",
                                        "-m", "raw"], env=dict(os.environ, **self.env),
                                       capture_output=True)
                if added.returncode == 0:
                    return
            time.sleep(0.1)
        self.skipTest("cupsd could not be started here: " +
                      (added.stderr.decode(errors="replace").strip() if added else
                       self.error_log()))

    def stop_cupsd(self):
        if self.cupsd.poll() is None:
            self.cupsd.send_signal(signal.SIGTERM)
        try:
            self.cupsd.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.cupsd.kill()
            self.cupsd.wait()
        self.cupsd.stderr.close()

    def error_log(self):
        try:
            with open(os.path.join(self.top, "log/error_log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return "no error log"

    def printed_job(self, env):
        """The bytes and the type of the one job a name search with "NP" prints."""
        for name in (self.out, self.out + ".type"):
            if os.path.exists(name):
                os.remove(name)
        db = accented_database(self.top)
        keys = "NP\rm\u00fcller\r\r\r\r \rX\r".encode()
        run = headless.run(keys, cwd=db, exe=os.path.join(db, "Quorbix.EXE"),
                           env=dict(self.env, **env))
        self.assertEqual(0, run.status, run.stderr)
        for _ in range(300):  # the scheduler hands the job to the backend in its own time
            if os.path.exists(self.out):
                break
            time.sleep(0.1)
        self.assertTrue(os.path.exists(self.out), self.error_log())
        with open(self.out, "rb") as f:
            job = f.read()
        with open(self.out + ".type") as f:
            return job, f.read().strip()

    def test_the_job_reaches_the_queue_as_utf8_text(self):
        job, content_type = self.printed_job({})
        self.assertEqual("text/plain", content_type)
        self.assertIn("M\u00dcLLER  J\u00dcRGEN".encode("utf-8"), job)
        job.decode("utf-8")  # all of it
        self.assertTrue(job.endswith(b"\r\n"))

    def test_cp437_keeps_the_code_page_bytes_for_a_raw_printer(self):
        job, _ = self.printed_job({"QUORBIX_PRINT_CHARSET": "cp437"})
        self.assertIn(b"M\x9aLLER  J\x9aRGEN", job)


if __name__ == "__main__":
    unittest.main()
