#!/usr/bin/env python3
"""Whole-program figures: qovin against the bare engine, in paired rounds.

    bench/run.py --qovin build/linux/src/qovin-local --baseline build/linux/bench/bench-baseline \
        --port 8443 --rounds 15

The protocol:

- A round is one run of each program, the bare engine (bench/baseline.c)
  and qovin-local, on the same page (bench/site/bench.html) under the e2e
  checks' virtual display, site and trusted test CA, each run with a fresh
  data folder. Rounds alternate which program goes first (A-B, B-A, A-B,
  ...: A-B-B-A pairs), so that neither always gets the warmer machine.
- WARMUP rounds come first and are thrown away.
- Each round records the machine's 1-minute load average (the highest of
  the readings at each run's start and end) and the steal time's share of
  all CPU time over the round (/proc/stat). A round over --max-load or
  --max-steal is discarded; the output says how many were, and why. With
  every round discarded there is no verdict, only that.
- A figure is the median over the kept rounds of each round's own ratio
  (or difference), with a seeded bootstrap 95 % interval (bench/stats.py);
  a goal is met only when the interval's upper bound is under it.
- Wherever the reference runs in the same page, the ratio is taken inside
  one run (the page's channels take turns): the bare program's echo and
  its reply channel with the bridge's slots (F), qovin's greet and its
  built-in query.

Each run measures:

  start     process start -> the page's first script
  PSS       per process (host, web, network, other) 1.5 s after load; the
            bare page posts one message at load as qovin's page sends its
            page-load signal, since a page's first message makes the engine
            set up a JavaScript context in the host (about 3.5 MiB)
  peak RSS  VmHWM of the host after the small round trips
  trips     mean round trip of each channel, measured by the page:
              echo       bare engine: postMessage + evaluate-script echo
              replyslots bare engine: its reply channel with two fresh answer
                         slots on window per call, made and removed as the
                         bridge's transformCallback does (F)
              poolslots  bare engine: F with the answer made on a GLib
                         thread pool's worker and sent from the main loop,
                         as qovin runs its built-in query
              reply      bare engine: the reply channel alone
              relay      bare engine: the reply channel through an isolated
                         world, as qovin keeps frames away from its handlers
              greet      qovin: __HOST_INVOKE__('greet', {name})
              query      qovin: the built-in App getAppVersion
              fixedslot  qovin: greet's path with one answer slot that stays
              replyslots also in qovin-bench's page (--qovin-reply), next
                         to greet: qovin-local plus the bench's reply handler
                         (bench/qovin_bench_channel.c)
            with a 5-byte name (SMALL trips), a 1 MB name and a 10 MB name
  CPU       host and web process CPU time per round trip of each small
            channel (utime + stime from /proc/<pid>/stat around CPU_TRIPS
            trips of that channel alone)
  burst     qovin: total PSS and window's own property count before BURST
            sequential greet calls and 1 000 at once, and 10 s after; right
            after the small trips, before the large texts (what the engine
            keeps of those for a while would count as the burst's)

and, in a phase of its own (IDLE_ROUNDS paired rounds), each program loaded
and quiet for IDLE_SECONDS: CPU share of a core and wake-ups (voluntary
context switches of every thread) per process.
"""

import argparse
import itertools
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests/e2e"))
sys.path.insert(0, HERE)

import e2e  # noqa: E402 - the shared sites, display and CA set-up
import procs  # noqa: E402
import verdicts  # noqa: E402

MB = 1024 * 1024
BASELINE_CHANNELS = [["echo", 0], ["replyslots", 0], ["poolslots", 0], ["reply", 0], ["relay", 0], ["echo", MB],
                     ["echo", 10 * MB]]
QOVIN_CHANNELS = [["greet", 0], ["query", 0], ["fixedslot", 0], ["greet", MB], ["greet", 10 * MB]]
PSS_AFTER_LOAD = 1.5
BURST_SETTLE = 10.0
IDLE_SETTLE = 3.0


def refuse_missing(target, *programs):
    """Ends the script at once, naming the make target that builds them,
    when one of `programs` is not there: a bench without its program would
    wait out every time limit."""
    for program in programs:
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            print(f"{os.path.basename(sys.argv[0])}: no program at {os.path.abspath(program)}; "
                  f"`{target}` builds it", file=sys.stderr)
            sys.exit(2)


def write_page(session, name, channels, run="", small_rounds=10000, cpu_trips=0, burst=0, mode="bench", pad=0):
    """The bench page for one program, as the site's page `name`."""
    with open(os.path.join(HERE, "site/bench.html"), encoding="utf-8") as source:
        text = source.read()
    for key, value in (("CHANNELS", json.dumps(channels)), ("RUN", json.dumps(run)),
                       ("SMALL_ROUNDS", str(small_rounds)), ("CPU_TRIPS", str(cpu_trips)), ("BURST", str(burst)),
                       ("MODE", json.dumps(mode)), ("PAD", str(pad))):
        text = text.replace(f"__BENCH_{key}__", value)
    with open(os.path.join(session.site, name), "w", encoding="utf-8") as out:
        out.write(text)


def start_site(session):
    """Starts the session's servers and puts the bench pages on its site."""
    session.start()
    for page in os.listdir(os.path.join(HERE, "site")):
        e2e.shutil.copy(os.path.join(HERE, "site", page), os.path.join(session.site, page))


RUN_NUMBERS = itertools.count(1)


class Run:
    """One program run on the bench page: starts it, answers the page's
    sync points, ends it."""

    def __init__(self, session, name, binary, args):
        self.session, self.binary = session, binary
        self.id = f"{name}-{next(RUN_NUMBERS)}"
        self.page = f"bench-{self.id}.html"
        self.args = args

    def start(self, channels, **page):
        write_page(self.session, self.page, channels, run=self.id, **page)
        # A folder of its own each run (fresh data folder: no cache or
        # cookie store from before; its own report file and servers).
        self.session.begin(self.id)
        self.session.binary = self.binary
        self.started = time.time()
        self.program = self.session.open(self.page, self.args)
        self.loaded = self.wait("bench-loaded", 60)
        # The trust wrapper execs into the program, so the pid is the host's;
        # make sure of it rather than measure a shell.
        running = os.path.realpath(f"/proc/{self.program.pid}/exe")
        if running != os.path.realpath(self.binary):
            raise RuntimeError(f"process {self.program.pid} runs {running}, not {self.binary}")
        return self.loaded

    def wait(self, kind, timeout):
        found = self.session.wait_report(kind, timeout)
        if not found:
            raise RuntimeError(f"{self.binary}: no {kind} report: {self.session.read_reports()[-5:]}")
        return found

    def answer(self, kind, timeout=600):
        """Waits for the page's sync point `kind`, returns its report; the
        page goes on once release() is called."""
        self.kind = kind
        return self.wait(kind, timeout)

    def release(self):
        open(os.path.join(self.session.site, f"ack-{self.id}-{self.kind}"), "w").close()

    def close(self, title):
        self.session.wmctrl("-c", title)
        status = e2e.finish(self.program, 20)
        if status != 0:
            raise RuntimeError(f"{self.binary}: exit status {status}")

    def end(self):
        e2e.finish(self.program, 0)


def trip_run(session, name, binary, title, args, channels, small_rounds=10000, cpu_trips=0, burst=0):
    run = Run(session, name, binary, args)
    try:
        loaded = run.start(channels, small_rounds=small_rounds, cpu_trips=cpu_trips, burst=burst)
        host = run.program.pid
        time.sleep(max(0.0, loaded["firstScriptAt"] / 1000 + PSS_AFTER_LOAD - time.time()))
        figures = {"start": loaded["firstScriptAt"] / 1000 - run.started, "pss": procs.pss_by_role(host),
                   "properties-loaded": loaded["properties"]}
        run.answer("small-done")
        figures["rss"] = procs.status_kib(host, "VmHWM")
        figures["shared"] = procs.shared_buffers_kib(host)
        run.release()
        if burst:
            figures["burst-properties-before"] = run.answer("burst-before")["properties"]
            figures["burst-pss-before"] = procs.pss_by_role(host)
            run.release()
            figures["burst-properties-after"] = run.answer("burst-after")["properties"]
            time.sleep(BURST_SETTLE)
            figures["burst-pss-after"] = procs.pss_by_role(host)
            run.release()
        figures["cpu"] = {}
        for channel, size in channels:
            if size != 0 or cpu_trips == 0:
                continue
            run.answer(f"cpu-start-{channel}")
            before = procs.cpu_by_role(host)
            run.release()
            trips = run.answer(f"cpu-end-{channel}")["trips"]
            spent = procs.difference(procs.cpu_by_role(host), before)
            run.release()
            figures["cpu"][channel] = {role: seconds / trips for role, seconds in spent.items()}
        trips = run.wait("bench-roundtrip", 900)
        figures["properties-end"] = trips["properties"]
        for key, result in trips["results"].items():
            figures[key] = result["meanMs"]
        run.close(title)
        return figures
    finally:
        run.end()


def idle_run(session, name, binary, title, args, seconds):
    """CPU share of a core and wake-ups per second of each process of a
    program whose page has loaded and does nothing."""
    run = Run(session, name, binary, args)
    try:
        run.start([])
        host = run.program.pid
        time.sleep(IDLE_SETTLE)
        cpu, woken, started = procs.cpu_by_role(host), procs.wakeups_by_role(host), time.monotonic()
        time.sleep(seconds)
        spent = procs.difference(procs.cpu_by_role(host), cpu)
        woke = procs.wakeups_between(woken, procs.wakeups_by_role(host))
        span = time.monotonic() - started
        run.close(title)
        return {"idle-cpu": {role: 100 * value / span for role, value in spent.items()},
                "idle-wakeups": {role: value / span for role, value in woke.items()}}
    finally:
        run.end()


def size_name(size):
    return "5 B" if size == 0 else f"{size // MB} MB"


def paired_rounds(programs, count, measure, describe, saved=None):
    """count rounds of the two programs, alternating which goes first; each
    round's figures with the machine's load over it. saved(rounds) is
    called after every round, so that a run cut short keeps what it has."""
    rounds = []
    for number in range(count):
        order = programs if number % 2 == 0 else list(reversed(programs))
        load = procs.MachineLoad()
        figures = {}
        for program in order:
            figures[program["name"]] = measure(program)
            load.sample()
            print(f"round {number + 1:2}  {program['name']:8}  {describe(figures[program['name']], program)}",
                  flush=True)
        figures["machine"] = load.finish()
        print(f"round {number + 1:2}  load {figures['machine']['load']:.2f}  "
              f"steal {100 * figures['machine']['steal']:.1f} %", flush=True)
        rounds.append(figures)
        if saved:
            saved(rounds)
    return rounds


def describe_trips(figures, program):
    trips = "  ".join(f"{c} {size_name(s)} {figures[f'{c}-{s}'] * 1000:.1f} us" for c, s in program["channels"])
    pss = figures["pss"]
    return (f"start {figures['start'] * 1000:6.1f} ms  PSS {pss['total'] / 1024:6.1f} MiB (host {pss['host'] / 1024:.1f}, "
            f"web {pss['web'] / 1024:.1f}, network {pss['network'] / 1024:.1f})  peak RSS {figures['rss'] / 1024:6.1f} "
            f"MiB (page buffers {figures['shared'] / 1024:4.1f})  {trips}")


def describe_idle(figures, program):
    cpu, woke = figures["idle-cpu"], figures["idle-wakeups"]
    return "  ".join(f"{role} {cpu[role]:.2f} % {woke[role]:.1f}/s" for role in procs.ROLES)


def measure_change(args):
    """Paired rounds of two builds of the same program, before a change and
    after it, on greet's three text sizes; each round's after / before."""
    refuse_missing("scripts/bench-change.sh", args.qovin, args.before)
    session = e2e.Session(os.path.abspath(args.qovin), args.port)
    channels = [["greet", 0], ["greet", MB], ["greet", 10 * MB]]
    programs = [{"name": name, "binary": os.path.abspath(binary), "title": "QOVIN", "args": [], "channels": channels}
                for name, binary in (("before", args.before), ("after", args.qovin))]
    try:
        start_site(session)
        rounds = paired_rounds(programs, args.warmup + args.rounds,
                               lambda p: trip_run(session, p["name"], p["binary"], p["title"], p["args"],
                                                  p["channels"], args.small),
                               lambda figures, p: "  ".join(f"greet {size_name(s)} {figures[f'greet-{s}'] * 1000:.1f} us"
                                                            for _, s in channels))
    finally:
        session.stop()
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump({"rounds": rounds, "warmup": args.warmup}, out, indent=1)
    verdicts.change_report(rounds[args.warmup:], args.warmup, args.max_load, args.max_steal / 100)
    return 0


def main():
    parser = argparse.ArgumentParser(description="qovin against the bare engine, paired rounds")
    parser.add_argument("--qovin", help="qovin-local, built for https://localhost:PORT/")
    parser.add_argument("--baseline", help="bench-baseline")
    parser.add_argument("--port", type=int)
    parser.add_argument("--rounds", type=int, default=15, help="kept-or-discarded rounds after the warm-up")
    parser.add_argument("--warmup", type=int, default=2, help="rounds run first and thrown away")
    parser.add_argument("--max-load", type=float, default=4.0, help="discard a round whose 1-minute load exceeds it")
    parser.add_argument("--max-steal", type=float, default=5.0, help="discard a round with more steal time (%%)")
    parser.add_argument("--small", type=int, default=10000, help="5-byte round trips per channel per run")
    parser.add_argument("--cpu-trips", type=int, default=2000, help="round trips of each CPU block")
    parser.add_argument("--burst", type=int, default=10000, help="sequential calls of the burst (then 1 000 at once)")
    parser.add_argument("--idle-rounds", type=int, default=5, help="paired rounds of the idle phase (0: none)")
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--small-only", action="store_true", help="leave out the 1 MB and 10 MB texts")
    parser.add_argument("--qovin-reply", action="store_true",
                        help="the qovin program is qovin-bench, whose page also has the bare reply channel: "
                        "F then takes turns with greet in the same page")
    parser.add_argument("--before", help="measure a change instead: qovin-bench built from the tree before it; "
                        "paired rounds of that and --qovin on greet's texts, each after / before")
    parser.add_argument("--json", help="also write every round's figures here")
    parser.add_argument("--from-json", help="measure nothing: the verdicts of the rounds an earlier run wrote "
                        "with --json, under this run's thresholds")
    args = parser.parse_args()
    if args.from_json:
        with open(args.from_json, encoding="utf-8") as source:
            saved = json.load(source)
        verdicts.report(saved["rounds"][saved["warmup"]:], saved["idle"], saved["warmup"], args.max_load,
                        args.max_steal / 100, small_only=args.small_only)
        return 0
    if args.before:
        if not (args.qovin and args.port):
            parser.error("--qovin, --before and --port are needed to measure a change")
        return measure_change(args)
    if not (args.qovin and args.baseline and args.port):
        parser.error("--qovin, --baseline and --port are needed to measure")
    refuse_missing("make bench", args.qovin, args.baseline)

    def channels(table):
        return [c for c in table if c[1] == 0] if args.small_only else table

    session = e2e.Session(os.path.abspath(args.qovin), args.port)
    url = f"https://localhost:{args.port}/"
    programs = [{"name": "baseline", "binary": os.path.abspath(args.baseline), "title": "bench-baseline",
                 "args": [url], "channels": channels(BASELINE_CHANNELS), "burst": 0},
                {"name": "qovin", "binary": os.path.abspath(args.qovin), "title": "QOVIN", "args": [],
                 "channels": channels(QOVIN_CHANNELS + ([["replyslots", 0]] if args.qovin_reply else [])),
                 "burst": args.burst}]

    def trips(program):
        return trip_run(session, program["name"], program["binary"], program["title"], program["args"],
                        program["channels"], args.small, args.cpu_trips, program["burst"])

    def idle(program):
        return idle_run(session, program["name"], program["binary"], program["title"], program["args"],
                        args.idle_seconds)

    rounds, idle_rounds = [], []

    def save(*_):
        if args.json:
            with open(args.json, "w", encoding="utf-8") as out:
                json.dump({"rounds": rounds, "idle": idle_rounds, "warmup": args.warmup}, out, indent=1)

    try:
        start_site(session)
        rounds = paired_rounds(programs, args.warmup + args.rounds, trips, describe_trips,
                               lambda done: (rounds.__init__(done), save()))
        if args.idle_rounds:
            idle_rounds = paired_rounds(programs, args.idle_rounds, idle, describe_idle,
                                        lambda done: (idle_rounds.__init__(done), save()))
    finally:
        session.stop()
    save()
    verdicts.report(rounds[args.warmup:], idle_rounds, args.warmup, args.max_load, args.max_steal / 100,
                    small_only=args.small_only)
    return 0


if __name__ == "__main__":
    sys.exit(main())
