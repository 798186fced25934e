#!/usr/bin/env python3
"""Probes of what the page's answer slots on `window` cost on this engine,
and why (docs/performance-history.md, "The answer slots on `window`: probes").

    bench/probe_window.py --qovin build/linux/src/qovin-local \
        --baseline build/linux/bench/bench-baseline --port 8573 --runs 3

Each run loads the bench page in probe mode (bench/site/probe.js) and
reports, per channel taking turns in one page:
  - window's own property count (names and symbols);
  - the round trip (median of 5 passes of 1 000 calls);
  - nanoseconds per read of a page global over 10^6 reads, before and right
    after each pass of calls (cache loss or an uncacheable window would show
    as slower reads after the slots' churn).
It does so with window as the page leaves it (pad 0) and with PAD extra own
properties made by the page first, since the hypothesis is that each slot
defined and deleted rebuilds window's layout at a cost that grows with its
property count.

With --gc-log, runs each of four channels alone (the bare engine's reply
channel with and without the slots, qovin's greet and fixedslot) with the
engine's GC log on (JSC_logGC=1, read by JavaScriptCore from the
environment, which the web process inherits) and counts the collections
each logged over the same calls.
"""

import argparse
import os
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import run  # noqa: E402

BASELINE = ["echo", "reply", "replyslots", "replyadjacent", "replyobject", "slotsonly", "slotsplain"]
QOVIN = ["greet", "fixedslot"]
GC_CHANNELS = [("baseline", "reply"), ("baseline", "replyslots"), ("qovin", "fixedslot"), ("qovin", "greet")]


def probe_run(session, program, channels, pad, env=None):
    """One program on the probe page; its probe-done report."""
    saved = dict(session.env)
    if env:
        session.env.update(env)
    probe = run.Run(session, program["name"], program["binary"], program["args"])
    try:
        run.write_page(session, probe.page, [[c, 0] for c in channels], run=probe.id, mode="probe", pad=pad)
        session.begin(probe.id)
        session.binary = program["binary"]
        probe.program = session.open(probe.page, program["args"])
        probe.wait("bench-loaded", 60)
        done = probe.wait("probe-done", 900)
        probe.close(program["title"])
        with open(session.log, encoding="utf-8", errors="replace") as log:
            done["log"] = log.read()
        return done
    finally:
        probe.end()
        session.env.clear()
        session.env.update(saved)


def gc_events(log):
    """Collections JavaScriptCore logged: one line per collection starting
    with its kind and scope, for example "[GC<0x...>: START EdenCollection"."""
    return len(re.findall(r"\[GC<[^>]*>: START", log)), len(re.findall(r"FullCollection", log))


def main():
    parser = argparse.ArgumentParser(description="probes of the answer slots on window")
    parser.add_argument("--qovin", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=3, help="runs of each program at each pad")
    parser.add_argument("--pad", type=int, default=2000, help="extra own properties of window in the padded runs")
    parser.add_argument("--gc-log", action="store_true", help="also count collections with JSC_logGC=1")
    args = parser.parse_args()
    run.refuse_missing("make bench-probes", args.qovin, args.baseline)

    session = run.e2e.Session(os.path.abspath(args.qovin), args.port)
    url = f"https://localhost:{args.port}/"
    programs = {"baseline": {"name": "baseline", "binary": os.path.abspath(args.baseline), "title": "bench-baseline",
                             "args": [url]},
                "qovin": {"name": "qovin", "binary": os.path.abspath(args.qovin), "title": "QOVIN", "args": []}}
    seen = {}
    try:
        run.start_site(session)
        for number in range(args.runs):
            for pad in (0, args.pad):
                for name, channels in (("baseline", BASELINE), ("qovin", QOVIN)):
                    done = probe_run(session, programs[name], channels, pad)
                    seen.setdefault((name, pad), []).append(done)
                    cells = "  ".join(f"{c} {r['tripUs']:.1f} us (reads {r['readBeforeNs']:.2f} -> "
                                      f"{r['readAfterNs']:.2f} ns)" for c, r in done["results"].items())
                    print(f"run {number + 1}  {name:8} pad {pad:5}  window properties {done['properties']:5}  "
                          f"idle reads {min(done['idleReadNs']):.2f} ns  {cells}", flush=True)
        if args.gc_log:
            for number in range(args.runs):
                for name, channel in GC_CHANNELS:
                    done = probe_run(session, programs[name], [channel], 0, env={"JSC_logGC": "1"})
                    starts, full = gc_events(done["log"])
                    if number == 0 and not starts:
                        gc_lines = [line for line in done["log"].splitlines() if "GC" in line][:3]
                        print(f"  no collection recognised in the log; lines with GC: {gc_lines}")
                    result = done["results"][channel]
                    seen.setdefault(("gc", name, channel), []).append((starts, full, result["tripUs"]))
                    print(f"gc run {number + 1}  {name:8} {channel:11} {result['tripUs']:.1f} us  "
                          f"collections logged {starts} (full {full}) over {200 + 5 * 1000} calls", flush=True)
                    time.sleep(0.5)
    finally:
        session.stop()

    print("medians over the runs:")
    for (name, pad), runs in sorted((k, v) for k, v in seen.items() if k[0] != "gc"):
        properties = statistics.median(r["properties"] for r in runs)
        print(f"  {name:8} pad {pad:5}: window properties {properties:.0f}, idle global read "
              f"{statistics.median(min(r['idleReadNs']) for r in runs):.2f} ns")
        for channel in runs[0]["results"]:
            trip = statistics.median(r["results"][channel]["tripUs"] for r in runs)
            before = statistics.median(r["results"][channel]["readBeforeNs"] for r in runs)
            after = statistics.median(r["results"][channel]["readAfterNs"] for r in runs)
            print(f"    {channel:14} {trip:8.1f} us per call   global read {before:.2f} -> {after:.2f} ns")
    for key, runs in sorted((k, v) for k, v in seen.items() if k[0] == "gc"):
        print(f"  GC log {key[1]:8} {key[2]:11}: collections {[r[0] for r in runs]}, full {[r[1] for r in runs]}, "
              f"us per call {[round(r[2], 1) for r in runs]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
