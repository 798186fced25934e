#!/usr/bin/env python3
"""Checks scripts/build_progress.py against builds played by a stand-in
command: what it shows on a terminal and without one, what its log holds,
and what it says when the build fails. Quick; ctest runs it."""

import os
import pty
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "build_progress.py")

# A first build as CMake's Makefiles print it: configure lines, then 300
# progress lines from 0 to 100 %, with a compiler warning in the middle.
BUILD = r"""
import sys
print("-- The CXX compiler identification is GNU 12.2.0")
print("-- Configuring done")
for i in range(300):
    print(f"[{i * 100 // 299:3d}%] Building CXX object src/CMakeFiles/qovin_core.dir/part/file{i}.cpp.o")
    if i == 150:
        print("src/part/file150.cpp:3:1: warning: unused variable", file=sys.stderr)
print("[100%] \x1b[32m\x1b[1mLinking CXX executable qovin-local\x1b[0m")
print("[100%] Built target qovin-local")
sys.exit(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
"""


class BuildProgress(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.folder.name, "sub", "build.log")

    def tearDown(self):
        self.folder.cleanup()

    def run_build(self, *extra, status=0, program=BUILD, text=True):
        command = [sys.executable, SCRIPT, "--log", self.log, "--name", "make run", *extra,
                   "--", sys.executable, "-c", program, str(status)]
        # Bytes where carriage returns matter: text mode reads them as newlines.
        return subprocess.run(command, capture_output=True, text=text, timeout=60)

    def test_without_a_terminal_a_line_per_tenth_and_everything_in_the_log(self):
        result = self.run_build()
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        # 0 % (configuring), then one line for each tenth reached: 10, 20, ..., 100.
        self.assertEqual(len(lines), 11, result.stdout)
        self.assertRegex(lines[0], r"^\[  0%\] 0:0\d  configuring$")
        self.assertRegex(lines[1], r"^\[ 10%\] \d+:\d\d  src/part/file\d+\.cpp$")
        self.assertRegex(lines[-1], r"^\[100%\] ")
        self.assertNotIn("\r", result.stdout)
        self.assertEqual(result.stderr, "")
        with open(self.log, encoding="utf-8") as log:
            logged = log.read().splitlines()
        self.assertEqual(len(logged), 2 + 300 + 1 + 2)
        self.assertIn("src/part/file150.cpp:3:1: warning: unused variable", logged)
        self.assertEqual(logged[-1], "[100%] Built target qovin-local")
        # CMake colours its lines when make writes to a terminal; not here.
        self.assertEqual(logged[-2], "[100%] Linking CXX executable qovin-local")
        self.assertNotIn("\x1b", result.stdout)

    def test_on_a_terminal_one_line_rewritten_in_place(self):
        result = self.run_build("--terminal", "yes", text=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        shown = result.stdout.decode()
        # Every update starts with a carriage return; one newline ends the line.
        self.assertEqual(shown.count("\n"), 1, repr(shown[:300]))
        self.assertTrue(shown.endswith("\n"))
        updates = shown.rstrip("\n").split("\r")[1:]
        self.assertGreaterEqual(len(updates), 300)
        self.assertTrue(updates[-1].startswith("[100%] "), updates[-1])
        self.assertIn("Built target qovin-local", updates[-1])
        # A shorter text blanks what a longer one left on the line.
        self.assertEqual(len(updates[-1]), max(len(u) for u in updates[:-1]))

    def test_a_terminal_is_found_by_itself(self):
        controller, terminal = pty.openpty()
        command = [sys.executable, SCRIPT, "--log", self.log, "--", sys.executable, "-c", BUILD]
        process = subprocess.Popen(command, stdout=terminal, stderr=subprocess.PIPE)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 65536)
            except OSError:  # the other end closed
                break
            if not chunk:
                break
            shown += chunk
        os.close(controller)
        self.assertEqual(process.wait(timeout=60), 0)
        process.stderr.close()
        self.assertGreaterEqual(shown.count(b"\r["), 300)

    def test_a_failed_build_shows_its_end_and_where_the_log_is(self):
        result = self.run_build(status=3)
        self.assertEqual(result.returncode, 3)
        errors = result.stderr.splitlines()
        self.assertEqual(len(errors), 31, result.stderr)
        self.assertEqual(errors[-2], "[100%] Built target qovin-local")
        self.assertRegex(errors[-1], r"^make run: the build failed after \d+:\d\d \(exit status 3; whole output: "
                         + self.log.replace("\\", "\\\\") + r"\)$")

    def test_a_command_that_cannot_run(self):
        result = subprocess.run([sys.executable, SCRIPT, "--log", self.log, "--name", "make run", "--",
                                 os.path.join(self.folder.name, "no-such-program")],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 127)
        self.assertIn("make run: cannot run ", result.stderr)

    def test_ninja_progress_and_object_names(self):
        program = r"""
for i in range(1, 41):
    print(f"[{i}/40] Building CXX object src/CMakeFiles/qovin_core.dir/app/a{i}.cpp.o")
"""
        result = self.run_build(program=program)
        lines = result.stdout.splitlines()
        self.assertEqual([line[:6] for line in lines],
                         ["[  2%]", "[ 10%]", "[ 20%]", "[ 30%]", "[ 40%]", "[ 50%]", "[ 60%]", "[ 70%]", "[ 80%]",
                          "[ 90%]", "[100%]"])
        self.assertTrue(lines[0].endswith("  src/app/a1.cpp"), lines[0])


if __name__ == "__main__":
    unittest.main()
