#!/usr/bin/env python3
"""Runs a build command with its whole output going to a log, and shows its
progress as one line: the build tool's own percentage (CMake's Makefiles
print "[ 45%] Building CXX object ...", Ninja "[12/140] ..."), the time so
far and the file it is on.

    build_progress.py --log FILE [--name WHAT] -- COMMAND [ARG...]

On a terminal the line is rewritten in place (carriage return); anywhere
else (CI, a pipe) a line is printed each time the percentage passes another
tenth, so a long build prints a dozen lines, not thousands. When the command
fails, the end of the log and the log's path go to standard error. The exit
status is the command's.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from collections import deque

# "[ 45%] Building CXX object src/CMakeFiles/qovin_core.dir/app/application.cpp.o"
MAKE_PROGRESS = re.compile(r"^\[\s*(\d{1,3})%\]\s+(.*)$")
# "[12/140] Building CXX object src/CMakeFiles/qovin_core.dir/app/application.cpp.o"
NINJA_PROGRESS = re.compile(r"^\[(\d+)/(\d+)\]\s+(.*)$")
# CMake's object paths: "<dir>/CMakeFiles/<target>.dir/<source>.o".
OBJECT_PATH = re.compile(r"(\S*?)CMakeFiles/[^/\s]+\.dir/(\S+?)\.o\b")
# Colour sequences: CMake's Makefiles colour their lines when make's own
# output is a terminal, even into our pipe. Neither the line nor the log
# wants them.
COLOUR = re.compile(rb"\x1b\[[0-9;]*m")
TAIL_LINES = 30
# Without a terminal: a line at every tenth of the way.
STEP = 10


def progress_of(line):
    """(percent, what) for a progress line of the build tool, else None."""
    match = MAKE_PROGRESS.match(line)
    if match:
        return min(int(match.group(1)), 100), match.group(2)
    match = NINJA_PROGRESS.match(line)
    if match and int(match.group(2)) > 0:
        return min(100, int(match.group(1)) * 100 // int(match.group(2))), match.group(3)
    return None


def short_subject(what):
    """'Building CXX object src/CMakeFiles/x.dir/app/a.cpp.o' -> 'src/app/a.cpp'."""
    match = OBJECT_PATH.search(what)
    if match:
        return match.group(1) + match.group(2)
    return what


def clock(seconds):
    seconds = int(seconds)
    return f"{seconds // 60}:{seconds % 60:02d}"


class Display:
    """The one progress line, on a terminal or as occasional lines. On a
    terminal the clock on it also moves while one long file compiles."""

    def __init__(self, out, terminal, started):
        self.out = out
        self.terminal = terminal
        self.started = started
        self.shown = 0  # length of the line on screen (terminal)
        self.last_step = -1  # last tenth printed (no terminal)
        self.state = None  # (percent, subject) last shown
        self.lock = threading.Lock()
        self.done = threading.Event()
        if terminal:
            threading.Thread(target=self._tick, daemon=True).start()

    def _tick(self):
        while not self.done.wait(1.0):
            with self.lock:
                if self.state and not self.done.is_set():
                    self._write(*self.state)

    def update(self, percent, subject):
        with self.lock:
            self.state = (percent, subject)
            self._write(percent, subject)

    def _write(self, percent, subject):
        text = f"[{percent:3d}%] {clock(time.monotonic() - self.started)}  {subject}"
        if self.terminal:
            width = max(20, shutil.get_terminal_size((80, 24)).columns - 1)
            text = text[:width]
            self.out.write("\r" + text + " " * max(0, self.shown - len(text)))
            self.shown = len(text)
        else:
            step = percent // STEP
            if step <= self.last_step:
                return
            self.last_step = step
            self.out.write(text + "\n")
        self.out.flush()

    def finish(self):
        """Ends the line on a terminal, so what follows starts on its own."""
        with self.lock:
            self.done.set()
            if self.terminal and self.shown:
                self.out.write("\n")
                self.out.flush()
                self.shown = 0


def run(command, log_path, name, out, terminal):
    started = time.monotonic()
    display = Display(out, terminal, started)
    tail = deque(maxlen=TAIL_LINES)
    building = False
    os.makedirs(os.path.dirname(os.path.abspath(log_path)), exist_ok=True)
    with open(log_path, "ab") as log:
        try:
            process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as error:
            print(f"{name}: cannot run {command[0]}: {error.strerror}", file=sys.stderr)
            return 127
        for raw in process.stdout:
            raw = COLOUR.sub(b"", raw)
            log.write(raw)
            log.flush()
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            tail.append(line)
            progress = progress_of(line)
            if progress:
                building = True
            elif not building and line.startswith("-- "):
                # CMake's configure step comes first and prints no percentage.
                progress = (0, "configuring")
            if progress:
                display.update(progress[0], short_subject(progress[1]))
        status = process.wait()
    display.finish()
    if status != 0:
        for line in tail:
            print(line, file=sys.stderr)
        print(f"{name}: the build failed after {clock(time.monotonic() - started)} "
              f"(exit status {status}; whole output: {log_path})", file=sys.stderr)
    return status


def main():
    parser = argparse.ArgumentParser(description="A build's progress on one line, its output in a log")
    parser.add_argument("--log", required=True, help="file the whole output is appended to")
    parser.add_argument("--name", default="build", help="what failed, at the start of the failure line")
    parser.add_argument("--terminal", choices=("auto", "yes", "no"), default="auto",
                        help="rewrite one line in place (default: when standard output is a terminal)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    terminal = sys.stdout.isatty() if args.terminal == "auto" else args.terminal == "yes"
    return run(command, args.log, args.name, sys.stdout, terminal)


if __name__ == "__main__":
    sys.exit(main())
