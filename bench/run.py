#!/usr/bin/env python3
"""First whole-program figures: qovin against the bare engine.

    bench/run.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline --port 8443

Runs the baseline (bench/baseline.c: a GTK window with a WebKitGTK view
and a raw echo) and qovin-local alternately, ROUNDS times each, on the same
page (bench/site/bench.html as the site's start page) under the e2e
checks' virtual display, site and trusted test CA. For each run it takes:

  start     process start -> the page's first script, which is when the
            page-load signal is posted (wall clock: the runner's time.time()
            against the page's Date.now(), same machine)
  peak RSS  VmHWM of the host process (not the engine's own processes),
            read just before the window is closed
  trip      mean of 10 000 sequential round trips measured by the page:
            greet through __HOST_INVOKE__ on qovin, a raw echo on the baseline

and prints the medians and the ratios qovin / baseline next to the targets.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests/e2e"))

import e2e  # noqa: E402 - the shared sites, display and CA set-up

TARGETS = {"start": "<= 1.05", "rss": "<= +5 MB", "trip": "<= 1.2"}


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmHWM for process {pid}")


def one_run(session, binary, title, args):
    session.binary = binary
    started = time.time()
    program = session.open("bench.html", args)
    try:
        loaded = session.wait_report("bench-loaded", 60)
        if not loaded:
            raise RuntimeError(f"{binary}: the page never loaded")
        trip = session.wait_report("bench-roundtrip", 300)
        if not trip:
            raise RuntimeError(f"{binary}: no round-trip figure: {session.read_reports()}")
        # The trust wrapper execs into the program, so the pid is the host's;
        # make sure of it rather than measure a shell.
        running = os.path.realpath(f"/proc/{program.pid}/exe")
        if running != os.path.realpath(binary):
            raise RuntimeError(f"process {program.pid} runs {running}, not {binary}")
        rss = peak_rss_kib(program.pid)
        session.wmctrl("-c", title)
        status = e2e.finish(program, 20)
        if status != 0:
            raise RuntimeError(f"{binary}: exit status {status}")
        return {"start": loaded["firstScriptAt"] / 1000 - started, "rss": rss, "trip": trip["meanMs"],
                "channel": trip["channel"]}
    finally:
        e2e.finish(program, 0)


def main():
    parser = argparse.ArgumentParser(description="qovin against the bare engine")
    parser.add_argument("--qovin", required=True, help="qovin-local, built for https://localhost:PORT/")
    parser.add_argument("--baseline", required=True, help="bench-baseline")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    session = e2e.Session(os.path.abspath(args.qovin), args.port)
    url = f"https://localhost:{args.port}/"
    programs = [("baseline", os.path.abspath(args.baseline), "bench-baseline", [url]),
                ("qovin", os.path.abspath(args.qovin), "QOVIN", [])]
    results = {"baseline": [], "qovin": []}
    try:
        session.start()
        for page in os.listdir(os.path.join(HERE, "site")):
            e2e.shutil.copy(os.path.join(HERE, "site", page), os.path.join(session.site, page))
        for round_number in range(args.rounds):
            # Alternate which one goes first, so neither always gets the
            # warmer caches.
            order = programs if round_number % 2 == 0 else list(reversed(programs))
            for name, binary, title, extra in order:
                figures = one_run(session, binary, title, extra)
                results[name].append(figures)
                print(f"round {round_number + 1}  {name:8}  start {figures['start'] * 1000:7.1f} ms  "
                      f"peak RSS {figures['rss'] / 1024:6.1f} MB  {figures['channel']} {figures['trip'] * 1000:7.1f} us",
                      flush=True)
    finally:
        session.stop()

    def median(name, key):
        return statistics.median(run[key] for run in results[name])

    start_ratio = median("qovin", "start") / median("baseline", "start")
    rss_delta = (median("qovin", "rss") - median("baseline", "rss")) / 1024
    rss_ratio = median("qovin", "rss") / median("baseline", "rss")
    trip_ratio = median("qovin", "trip") / median("baseline", "trip")
    print(f"medians of {args.rounds} rounds, qovin / baseline:")
    print(f"  start -> page-load signal  {median('qovin', 'start') * 1000:7.1f} / "
          f"{median('baseline', 'start') * 1000:7.1f} ms  ratio {start_ratio:.3f}  (target {TARGETS['start']})")
    print(f"  host peak RSS              {median('qovin', 'rss') / 1024:7.1f} / {median('baseline', 'rss') / 1024:7.1f} MB"
          f"  ratio {rss_ratio:.3f}, {rss_delta:+.1f} MB  (target {TARGETS['rss']})")
    print(f"  mean round trip            {median('qovin', 'trip') * 1000:7.1f} / "
          f"{median('baseline', 'trip') * 1000:7.1f} us  ratio {trip_ratio:.3f}  (target {TARGETS['trip']})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
