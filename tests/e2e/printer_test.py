"""Printing through the spooler, headless: "NP" sends each result line to `lp -s` as it stands
on the screen, with CR LF line ends, one job per command; a spooler that refuses the job or
cannot be found ends the program with the device failure's message."""
import os
import stat
import unittest

import headless


def fake_lp(directory, body):
    path = os.path.join(directory, "lp")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class PrinterTest(unittest.TestCase):
    def run_with_lp(self, body, keys):
        with headless.temp_dir() as bin_dir:
            fake_lp(bin_dir, body)
            out = os.path.join(bin_dir, "printed")
            env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"], "FAKE_LP_OUT": out,
                   "TMPDIR": bin_dir}
            run = headless.run(keys, env=env)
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

    def test_refused_job_is_a_fatal_device_fault(self):
        run, _ = self.run_with_lp('cat > /dev/null\necho "lp: Error - No default destination." >&2\nexit 1\n',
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
        report = "Device unavailable: cannot start lp: No such file or directory"
        self.assertEqual("Quorbix: " + report + "\n", run.stderr)
        rows = [r.rstrip() for r in run.screens[-1].rows]
        at = rows.index("Device unavailable")
        self.assertEqual("cannot start lp: No such file or directory", rows[at + 1])


if __name__ == "__main__":
    unittest.main()
