#!/usr/bin/env python3
"""Where the host process's memory goes, mapping by mapping, against the bare program.

    bench/probe_memory.py --qovin build/linux/src/qovin-local \
        --baseline build/linux/bench/bench-baseline --port 8443 --runs 5

Runs each program alternately on the bench page; 1.5 s after the page's load
(when make bench reads its PSS), or after a few calls on each small channel
(--after-calls), or before and 10 s after make bench's burst (--burst: the
difference), it reads the host's /proc/PID/smaps and
sums PSS, private dirty memory and RSS per mapping name (a file, [heap],
[stack], or the anonymous mappings, split by size so that thread stacks and
malloc arenas show apart). It prints the median of each name per program and
the difference, largest first, with the thread count: make bench says the
host's PSS differs; this says in which mappings.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import run  # noqa: E402

FIELDS = ("Pss", "Private_Dirty", "Rss")
# Round trips per channel with --after-calls.
CALLS = 20


def anonymous_kind(start, end):
    size = (end - start) // 1024
    # glibc gives every thread that allocates an arena of 64 MiB address
    # space (a heap of at most that size); thread stacks are 8 MiB plus a
    # guard page; the rest are the allocators' own mappings.
    if 61440 <= size <= 65536:
        return "[anon: 64 MiB arena]"
    if 8188 <= size <= 8196:
        return "[anon: 8 MiB stack]"
    return "[anon: other]"


def smaps_by_name(pid):
    totals = {}
    name = None
    with open(f"/proc/{pid}/smaps", encoding="utf-8") as smaps:
        for line in smaps:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                parts = line.split()
                start, end = (int(x, 16) for x in parts[0].split("-"))
                name = parts[5] if len(parts) > 5 else anonymous_kind(start, end)
                totals.setdefault(name, dict.fromkeys(FIELDS, 0))
            elif head[:-1] in FIELDS and name is not None:
                totals[name][head[:-1]] += int(line.split()[1])
    return totals


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def measure(session, name, binary, title, args, channels, burst):
    probe = run.Run(session, name, binary, args)
    try:
        loaded = probe.start(channels, small_rounds=CALLS, burst=burst)
        host = probe.program.pid
        if not channels:
            time.sleep(max(0.0, loaded["firstScriptAt"] / 1000 + run.PSS_AFTER_LOAD - time.time()))
            figures = smaps_by_name(host)
        elif not burst:
            probe.answer("small-done")
            time.sleep(run.PSS_AFTER_LOAD)
            figures = smaps_by_name(host)
            probe.release()
        else:
            probe.answer("small-done")
            probe.release()
            probe.answer("burst-before")
            before = smaps_by_name(host)
            probe.release()
            probe.answer("burst-after")
            time.sleep(run.BURST_SETTLE)
            after = smaps_by_name(host)
            probe.release()
            # What the burst left behind: after minus before.
            figures = {mapping: {field: after.get(mapping, {}).get(field, 0) - before.get(mapping, {}).get(field, 0)
                                 for field in FIELDS}
                       for mapping in set(before) | set(after)}
        threads = thread_count(host)
        if channels:
            probe.wait("bench-roundtrip", 300)
        probe.close(title)
        return figures, threads
    finally:
        probe.end()


def main():
    parser = argparse.ArgumentParser(description="the host's memory by mapping, against the bare program")
    parser.add_argument("--qovin", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--field", choices=FIELDS, default="Pss")
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--burst", type=int, default=0,
                        help="instead: what a burst of this many sequential calls and 1 000 at once (make bench's) "
                        "leaves in each program's host 10 s later (qovin: greet; the bare program: F)")
    parser.add_argument("--after-calls", action="store_true",
                        help="read the memory after each program has answered a few calls on each of its small "
                        "channels (both hosts then hold what receiving a message sets up), not right after load")
    args = parser.parse_args()
    run.refuse_missing("make bench-probes", args.qovin, args.baseline)

    qovin, baseline = os.path.abspath(args.qovin), os.path.abspath(args.baseline)
    session = run.e2e.Session(qovin, args.port)
    if args.burst:
        # The bare program's burst goes through F, the reply channel with
        # the page interface's slots (its echo takes one call at a time).
        base_channels, qovin_channels = [["replyslots", 0]], [["greet", 0]]
    elif args.after_calls:
        base_channels = [c for c in run.BASELINE_CHANNELS if c[1] == 0 and c[0] != "relay"]
        qovin_channels = [c for c in run.QOVIN_CHANNELS if c[1] == 0]
    else:
        base_channels = qovin_channels = []
    programs = [("baseline", baseline, "bench-baseline", [f"https://localhost:{args.port}/"], base_channels),
                ("qovin", qovin, "QOVIN", [], qovin_channels)]
    seen = {"baseline": [], "qovin": []}
    threads = {"baseline": [], "qovin": []}
    try:
        run.start_site(session)
        for index in range(args.runs):
            order = programs if index % 2 == 0 else programs[::-1]
            for name, binary, title, extra, channels in order:
                mappings, count = measure(session, name, binary, title, extra, channels, args.burst)
                seen[name].append(mappings)
                threads[name].append(count)
    finally:
        session.stop()

    def median_of(name, mapping):
        return statistics.median(taken.get(mapping, {}).get(args.field, 0) for taken in seen[name])

    names = set().union(*(m.keys() for runs in seen.values() for m in runs))
    rows = [(median_of("qovin", n) - median_of("baseline", n), n) for n in names]
    totals = {p: statistics.median(sum(m[args.field] for m in r.values()) for r in seen[p]) for p in seen}
    when = (f"kept 10 s after a burst of {args.burst} + 1 000 calls" if args.burst
            else f"1.5 s after {CALLS} calls on each small channel" if args.after_calls else "1.5 s after load")
    print(f"host {args.field} (KiB), median of {args.runs} runs each, {when}")
    print(f"  total: qovin {totals['qovin']:.0f}, bare {totals['baseline']:.0f}, "
          f"difference {totals['qovin'] - totals['baseline']:+.0f}")
    print(f"  threads: qovin {statistics.median(threads['qovin'])}, bare {statistics.median(threads['baseline'])}")
    print(f"  {'difference':>10} {'qovin':>8} {'bare':>8}  mapping")
    for difference, mapping in sorted(rows, key=lambda r: -abs(r[0]))[:args.top]:
        print(f"  {difference:+10.0f} {median_of('qovin', mapping):8.0f} {median_of('baseline', mapping):8.0f}  {mapping}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
