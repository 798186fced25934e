#!/usr/bin/env python3
"""What the page's answer slots on `window` cost on the engine's cheapest path.

    bench/slots.py --baseline build/linux/bench/bench-baseline \
        --extension build/linux/bench/web-process-extension --port 8443 --rounds 3

Runs bench-baseline with its web-process extension (bench/web_process_extension.c)
ROUNDS times on the bench page and measures, 10 000 round trips each, taking
turns in one page:

  echo              postMessage + evaluate-script echo (the goals' reference)
  reply             the engine's script-message reply channel
  native            a native function of the top document that sends a user
                    message to the UI process and calls back with the reply:
                    no DOM event, no isolated world
  nativeslots       native, with two answer slots made on window before each
                    call and deleted after it, as the bridge's page side does
  nativeobjectslots the same slots on a plain object

A host on this engine that answers through window slots can be no faster than
`nativeslots` (it has the bridge's own work on top). Compare only figures of
one run.
"""

import argparse
import os
import statistics
import sys

import run

CHANNELS = [["echo", 0], ["reply", 0], ["native", 0], ["nativeslots", 0], ["nativeobjectslots", 0]]


def main():
    parser = argparse.ArgumentParser(description="window slots on the engine's cheapest path")
    parser.add_argument("--baseline", required=True, help="bench-baseline")
    parser.add_argument("--extension", required=True, help="the folder holding the web-process extension")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    run.refuse_missing("make bench-slots", args.baseline)

    # The session serves the site; the program it would start is never used.
    session = run.e2e.Session(os.path.abspath(args.baseline), args.port)
    url = f"https://localhost:{args.port}/"
    results = []
    try:
        run.start_site(session)
        for round_number in range(args.rounds):
            figures = run.trip_run(session, "baseline", os.path.abspath(args.baseline), "bench-baseline",
                                   [url, os.path.abspath(args.extension)], CHANNELS)
            results.append(figures)
            trips = "  ".join(f"{c} {figures[f'{c}-0'] * 1000:.1f} us" for c, _ in CHANNELS)
            print(f"round {round_number + 1}  {trips}", flush=True)
    finally:
        session.stop()

    def median(channel):
        return statistics.median(figures[f"{channel}-0"] for figures in results)

    def line(what, mine, theirs):
        a, b = median(mine), median(theirs)
        rounds = statistics.median(f[f"{mine}-0"] / f[f"{theirs}-0"] for f in results)
        print(f"  {what:42} {a * 1000:7.1f} / {b * 1000:7.1f} us  ratio of medians {a / b:.3f}, "
              f"median of round ratios {rounds:.3f}")

    print(f"medians of {args.rounds} rounds:")
    line("engine reply channel / bare echo", "reply", "echo")
    line("native post / bare echo", "native", "echo")
    line("native post, slots on window / bare echo", "nativeslots", "echo")
    line("native post, slots on an object / bare echo", "nativeobjectslots", "echo")
    line("slots on window / slots on an object", "nativeslots", "nativeobjectslots")
    return 0


if __name__ == "__main__":
    sys.exit(main())
