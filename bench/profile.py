#!/usr/bin/env python3
"""Instructions the host itself spends on one round trip, under callgrind.

    bench/profile.py --qovin build/linux/src/qovin-local --port 8443 [--channel greet] [--trips 2000]

Runs qovin-local under `valgrind --tool=callgrind` twice on the bench page:
once with no round trips and once with TRIPS sequential calls of CHANNEL
(greet or query), and prints the host process's instructions per round trip
(the difference over TRIPS). Instruction counts do not depend on what else the
machine is doing, unlike times. The engine's own processes are not counted:
their share is the page's and the engine's, the same for any host. The
callgrind files are kept in --out for callgrind_annotate.
"""

import argparse
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests/e2e"))
sys.path.insert(0, HERE)

import e2e  # noqa: E402
import run  # noqa: E402 - the bench page


def total_instructions(path):
    with open(path, encoding="utf-8", errors="replace") as data:
        for line in data:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError(f"no totals in {path}")


def profiled_run(session, binary, channel, trips, out):
    page = f"profile-{channel}-{trips}.html"
    run.write_page(session, page, [[channel, 0]], small_rounds=max(trips, 1))
    stem = os.path.join(out, f"callgrind.{channel}.{trips}")
    session.binary = "/usr/bin/valgrind"
    program = session.open(page, ["--tool=callgrind", f"--callgrind-out-file={stem}.%p", binary])
    try:
        if not session.wait_report("bench-roundtrip", 1800):
            raise RuntimeError(f"no round trips under callgrind: {session.read_reports()}")
        session.wmctrl("-c", "QOVIN")
        if e2e.finish(program, 120) != 0:
            raise RuntimeError("the profiled program did not end cleanly")
    finally:
        e2e.finish(program, 0)
    # The engine's helpers are forked from the host before they start their
    # own programs, and leave small files of their own: the host's is the
    # largest.
    files = [path for path in glob.glob(f"{stem}.*") if os.path.getsize(path) > 0]
    if not files:
        raise RuntimeError(f"no callgrind file for {stem}")
    return max(files, key=total_instructions)


def main():
    parser = argparse.ArgumentParser(description="host instructions per round trip")
    parser.add_argument("--qovin", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--channel", default="greet", choices=["greet", "query"])
    parser.add_argument("--trips", type=int, default=2000)
    parser.add_argument("--out", default="build/profile")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    session = e2e.Session(os.path.abspath(args.qovin), args.port)
    try:
        session.start()
        for page in os.listdir(os.path.join(HERE, "site")):
            e2e.shutil.copy(os.path.join(HERE, "site", page), os.path.join(session.site, page))
        # The page makes one warm-up call before it counts: 1 + trips calls.
        base = profiled_run(session, os.path.abspath(args.qovin), args.channel, 1, args.out)
        loaded = profiled_run(session, os.path.abspath(args.qovin), args.channel, args.trips, args.out)
    finally:
        session.stop()
    per_trip = (total_instructions(loaded) - total_instructions(base)) / (args.trips - 1)
    print(f"{args.channel}: {per_trip:,.0f} host instructions per round trip "
          f"({os.path.basename(base)}, {os.path.basename(loaded)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
