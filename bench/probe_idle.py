#!/usr/bin/env python3
"""Which threads wake up while a program's page is loaded and quiet.

    bench/probe_idle.py --program build/linux/src/qovin-local --port 8573 --seconds 40
    bench/probe_idle.py --program build/linux/bench/bench-baseline --baseline --port 8573

Loads the bench page in idle mode (it reports its load and then does
nothing), waits 3 s, and prints each thread's voluntary context switches per
second over SECONDS, by process role and thread name: make bench's idle
phase counts them per process; this says which thread it was.
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import procs  # noqa: E402
import run  # noqa: E402


def thread_names(pid):
    names = {}
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return names
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/comm", encoding="utf-8") as comm:
                names[(pid, int(thread))] = comm.read().strip()
        except OSError:
            pass
    return names


def main():
    parser = argparse.ArgumentParser(description="wake-ups of each thread of an idle program")
    parser.add_argument("--program", required=True)
    parser.add_argument("--baseline", action="store_true", help="the program is bench-baseline (takes the URL)")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--seconds", type=float, default=40.0)
    args = parser.parse_args()
    run.refuse_missing("make bench-probes", args.program)

    binary = os.path.abspath(args.program)
    session = run.e2e.Session(binary, args.port)
    title = "bench-baseline" if args.baseline else "QOVIN"
    extra = [f"https://localhost:{args.port}/"] if args.baseline else []
    try:
        run.start_site(session)
        probe = run.Run(session, "idle", binary, extra)
        try:
            probe.start([])
            host = probe.program.pid
            time.sleep(run.IDLE_SETTLE)
            before = procs.wakeups_by_role(host)
            started = time.monotonic()
            time.sleep(args.seconds)
            after = procs.wakeups_by_role(host)
            span = time.monotonic() - started
            names = {}
            for pids in procs.processes_by_role(host).values():
                for pid in pids:
                    names.update(thread_names(pid))
            probe.close(title)
        finally:
            probe.end()
    finally:
        session.stop()
    print(f"{os.path.basename(binary)}: wake-ups per second over {span:.1f} s")
    for role, threads in after.items():
        total = 0
        rows = []
        for key, count in threads.items():
            woke = count - before.get(role, {}).get(key, 0)
            total += woke
            if woke:
                rows.append((woke / span, names.get(key, "?"), key[1]))
        print(f"  {role:8} {total / span:6.2f}/s")
        for rate, name, thread in sorted(rows, reverse=True):
            print(f"      {rate:6.2f}/s  {name} ({thread})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
