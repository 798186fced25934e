#!/usr/bin/env python3
"""Whole-program figures: qovin against the bare engine, in one run.

    bench/run.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline \
        --port 8443 --rounds 7

Runs the baseline (bench/baseline.c: a GTK window with a WebKitGTK view, a
raw evaluate-script echo and the engine's own reply channel) and qovin-local
alternately, ROUNDS times each, on the same page (bench/site/bench.html as
the site's start page) under the e2e checks' virtual display, site and
trusted test CA, each run with a fresh data folder. For each run it takes:

  start     process start -> the page's first script (the runner's
            time.time() against the page's Date.now(), same machine)
  PSS       total proportional set size of the host and every process under
            it (the engine's web and network processes), 1.5 s after load,
            before any round trip
  peak RSS  VmHWM of the host process alone, after the small round trips
            (the bare engine's relay channel runs after this reading); each
            round's line also shows how much of the host is the engine's
            shared page buffers, one or two rendered frames of 5 MiB
  trips     mean round trip of each channel, measured by the page:
              echo    bare engine: postMessage + evaluate-script echo
              reply   bare engine: the engine's script-message reply channel
              relay   bare engine: that reply channel reached through a DOM
                      event to an isolated script world and back, as qovin
                      keeps frames away from its handlers
              greet   qovin: __HOST_INVOKE__('greet', {name})
              query   qovin: the built-in App getAppVersion
              fixedslot qovin: greet's whole path with one answer slot on
                      window that stays (no slots defined and deleted)
            with a 5-byte name (10 000 trips), a 1 MB name and a 10 MB name

and prints the medians and the ratios against the goals. Wall-clock figures
on a shared machine are noisy: compare only figures of one run.
"""

import argparse
import itertools
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests/e2e"))

import e2e  # noqa: E402 - the shared sites, display and CA set-up

MB = 1024 * 1024
BASELINE_CHANNELS = [["echo", 0], ["reply", 0], ["relay", 0], ["echo", MB], ["echo", 10 * MB]]
QOVIN_CHANNELS = [["greet", 0], ["query", 0], ["fixedslot", 0], ["greet", MB], ["greet", 10 * MB]]
PSS_AFTER_LOAD = 1.5


def process_tree(root):
    """The pid and every descendant's pid, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                # The name may hold spaces and parentheses: the parent comes
                # after the last ")".
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def status_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} for process {pid}")


def shared_buffers_kib(pid):
    """Resident size of the engine's shared-memory buffers mapped by the host
    (the page's rendered frames: one or two of 1440 x 900, depending on how
    many frames the page painted, which moves the host's RSS by 5 MiB)."""
    total, shared = 0, False
    with open(f"/proc/{pid}/smaps", encoding="utf-8") as smaps:
        for line in smaps:
            fields = line.split()
            if fields and "-" in fields[0] and not fields[0].endswith(":"):
                shared = "WebKitSharedMemory" in line
            elif shared and fields[0] == "Rss:":
                total += int(fields[1])
    return total


def total_pss_kib(root):
    total = 0
    for pid in process_tree(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup", encoding="utf-8") as rollup:
                total += sum(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except OSError:
            pass  # gone meanwhile
    return total


def write_page(session, name, channels, small_rounds=10000):
    """The bench page for one program, as the site's page `name`."""
    with open(os.path.join(HERE, "site/bench.html"), encoding="utf-8") as source:
        text = source.read().replace("__BENCH_CHANNELS__", json.dumps(channels))
    text = text.replace("__BENCH_SMALL_ROUNDS__", str(small_rounds))
    with open(os.path.join(session.site, name), "w", encoding="utf-8") as out:
        out.write(text)


def start_site(session):
    """Starts the session's servers and puts the bench pages on its site."""
    session.start()
    for page in os.listdir(os.path.join(HERE, "site")):
        e2e.shutil.copy(os.path.join(HERE, "site", page), os.path.join(session.site, page))


RUN_NUMBERS = itertools.count(1)


def one_run(session, name, binary, title, args, channels):
    page = f"bench-{name}.html"
    write_page(session, page, channels)
    # A folder of its own each run (fresh data folder: no cache or cookie
    # store from before; its own report file and servers).
    session.begin(f"{name}-{next(RUN_NUMBERS)}")
    session.binary = binary
    started = time.time()
    program = session.open(page, args)
    try:
        loaded = session.wait_report("bench-loaded", 60)
        if not loaded:
            raise RuntimeError(f"{binary}: the page never loaded")
        seen = time.time()
        # The trust wrapper execs into the program, so the pid is the host's;
        # make sure of it rather than measure a shell.
        running = os.path.realpath(f"/proc/{program.pid}/exe")
        if running != os.path.realpath(binary):
            raise RuntimeError(f"process {program.pid} runs {running}, not {binary}")
        time.sleep(max(0.0, loaded["firstScriptAt"] / 1000 + PSS_AFTER_LOAD - seen))
        pss = total_pss_kib(program.pid)
        if not session.wait_report("bench-small-done", 600):
            raise RuntimeError(f"{binary}: no small round trips: {session.read_reports()}")
        rss = status_kib(program.pid, "VmHWM")
        shared = shared_buffers_kib(program.pid)
        trips = session.wait_report("bench-roundtrip", 900)
        if not trips:
            raise RuntimeError(f"{binary}: no round-trip figures: {session.read_reports()}")
        session.wmctrl("-c", title)
        status = e2e.finish(program, 20)
        if status != 0:
            raise RuntimeError(f"{binary}: exit status {status}")
        figures = {"start": loaded["firstScriptAt"] / 1000 - started, "pss": pss, "rss": rss, "shared": shared}
        for key, result in trips["results"].items():
            figures[key] = result["meanMs"]
        return figures
    finally:
        e2e.finish(program, 0)


def size_name(size):
    return "5 B" if size == 0 else f"{size // MB} MB"


def main():
    parser = argparse.ArgumentParser(description="qovin against the bare engine")
    parser.add_argument("--qovin", required=True, help="qovin-local, built for https://localhost:PORT/")
    parser.add_argument("--baseline", required=True, help="bench-baseline")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--small-only", action="store_true", help="leave out the 1 MB and 10 MB texts")
    args = parser.parse_args()

    def channels(table):
        return [c for c in table if c[1] == 0] if args.small_only else table

    session = e2e.Session(os.path.abspath(args.qovin), args.port)
    url = f"https://localhost:{args.port}/"
    programs = [("baseline", os.path.abspath(args.baseline), "bench-baseline", [url], channels(BASELINE_CHANNELS)),
                ("qovin", os.path.abspath(args.qovin), "QOVIN", [], channels(QOVIN_CHANNELS))]
    results = {"baseline": [], "qovin": []}
    try:
        start_site(session)
        for round_number in range(args.rounds):
            # Alternate which one goes first, so neither always gets the
            # warmer caches.
            order = programs if round_number % 2 == 0 else list(reversed(programs))
            for name, binary, title, extra, table in order:
                figures = one_run(session, name, binary, title, extra, table)
                results[name].append(figures)
                trips = "  ".join(f"{c} {size_name(s)} {figures[f'{c}-{s}'] * 1000:.1f} us" for c, s in table)
                print(f"round {round_number + 1}  {name:8}  start {figures['start'] * 1000:6.1f} ms  "
                      f"PSS {figures['pss'] / 1024:6.1f} MiB  peak RSS {figures['rss'] / 1024:6.1f} MiB "
                      f"(page buffers {figures['shared'] / 1024:4.1f})  {trips}",
                      flush=True)
    finally:
        session.stop()

    def median(name, key):
        return statistics.median(run[key] for run in results[name])

    def round_ratio(mine, theirs):
        # The two runs of one round were next to each other in time, so the
        # load of the machine weighs on both alike: the median of the
        # rounds' own ratios is steadier than the ratio of the medians.
        return statistics.median(a[mine[1]] / b[theirs[1]]
                                 for a, b in zip(results[mine[0]], results[theirs[0]]))

    def line(what, mine, theirs, unit, goal, scale=1000):
        # Trips are in ms (shown in us for 5 B, in ms for 1 MB and 10 MB),
        # start times in seconds.
        a, b = median(*mine), median(*theirs)
        print(f"  {what:34} {a * scale:9.1f} / {b * scale:9.1f} {unit:3}  ratio of medians {a / b:.3f}, "
              f"median of round ratios {round_ratio(mine, theirs):.3f}  (goal {goal})")

    print(f"medians of {args.rounds} rounds:")
    line("greet / bare echo", ("qovin", "greet-0"), ("baseline", "echo-0"), "us", "<= 1.00")
    line("engine reply channel / bare echo", ("baseline", "reply-0"), ("baseline", "echo-0"), "us",
         "floor, for reference")
    line("isolated-world relay / bare echo", ("baseline", "relay-0"), ("baseline", "echo-0"), "us",
         "floor with frame isolation, for reference")
    line("greet / isolated-world relay", ("qovin", "greet-0"), ("baseline", "relay-0"), "us",
         "what the bridge adds, for reference")
    line("greet / greet with a fixed slot", ("qovin", "greet-0"), ("qovin", "fixedslot-0"), "us",
         "what the per-call window slots cost, for reference")
    line("App getAppVersion / greet", ("qovin", "query-0"), ("qovin", "greet-0"), "us", "<= 1.15")
    if not args.small_only:
        for size in (MB, 10 * MB):
            line(f"greet / bare echo, {size_name(size)}", ("qovin", f"greet-{size}"), ("baseline", f"echo-{size}"),
                 "ms", "<= 1.20", scale=1)
    line("start -> first page script", ("qovin", "start"), ("baseline", "start"), "ms", "<= 1.02")
    for key, what in (("pss", "total PSS 1.5 s after load"), ("rss", "host peak RSS")):
        mine, theirs = median("qovin", key) / 1024, median("baseline", key) / 1024
        print(f"  {what:34} {mine:9.1f} / {theirs:9.1f} MiB  delta of medians {mine - theirs:+.1f} MiB  "
              f"(goal <= +3 MiB)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
