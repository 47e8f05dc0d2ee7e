"""A build directory copied or moved with its checkout: `make` configures it afresh
(scripts/fresh-build-dir.sh) where CMake would refuse the cache made in the old place, and
leaves a build directory in its own place as it is."""
import os
import shutil
import subprocess
import unittest

import headless

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "fresh-build-dir.sh")
PROJECT = "cmake_minimum_required(VERSION 3.16)\nproject(copied NONE)\n"


def configure(checkout):
    return subprocess.run(["cmake", "-S", checkout, "-B", os.path.join(checkout, "build")],
                          capture_output=True, text=True)


def fresh(build):
    return subprocess.run(["bash", SCRIPT, build], capture_output=True, text=True)


class FreshBuildDirTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        self.first = os.path.join(self.top, "first")
        os.mkdir(self.first)
        with open(os.path.join(self.first, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        made = configure(self.first)
        self.assertEqual(0, made.returncode, made.stderr)
        # What the build made besides CMake's own (the demo database, say) stays.
        os.mkdir(os.path.join(self.first, "build", "db"))

    def test_a_copied_or_moved_checkout_configures_afresh(self):
        for how in ("copied", "moved"):
            with self.subTest(how):
                other = os.path.join(self.top, how)
                if how == "copied":
                    shutil.copytree(self.first, other, symlinks=True)
                else:
                    shutil.copytree(self.first, os.path.join(self.top, "before"), symlinks=True)
                    os.rename(os.path.join(self.top, "before"), other)
                self.assertNotEqual(0, configure(other).returncode, "CMake refuses the old cache")
                done = fresh(os.path.join(other, "build"))
                self.assertEqual(0, done.returncode, done.stderr)
                self.assertEqual(1, len(done.stdout.splitlines()), done.stdout)
                self.assertIn("configuring afresh", done.stdout)
                made = configure(other)
                self.assertEqual(0, made.returncode, made.stderr)
                self.assertTrue(os.path.isdir(os.path.join(other, "build", "db")))

    def test_a_build_directory_in_its_own_place_is_left_as_it_is(self):
        cache = os.path.join(self.first, "build", "CMakeCache.txt")
        before = os.stat(cache)
        done = fresh(os.path.join(self.first, "build"))
        self.assertEqual(0, done.returncode, done.stderr)
        self.assertEqual("", done.stdout)
        self.assertEqual(before.st_mtime_ns, os.stat(cache).st_mtime_ns)
        # Reached by another spelling of its path, a symbolic link on the way.
        os.symlink(self.first, os.path.join(self.top, "alias"))
        done = fresh(os.path.join(self.top, "alias", "build"))
        self.assertEqual("", done.stdout)
        self.assertTrue(os.path.exists(cache))


if __name__ == "__main__":
    unittest.main()
