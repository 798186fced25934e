"""The goals of `make bench` and their verdicts, from the kept rounds of
bench/run.py (see its protocol). Every line shows the median of the rounds'
own ratios or differences, its bootstrap 95 % interval, and "met" only when
the interval's upper bound is under the goal."""

import statistics

import procs
import stats

MB = 1024 * 1024
KIB_PER_MIB = 1024


def kept_rounds(rounds, max_load, max_steal, what):
    """The rounds measured on a quiet enough machine; prints what was
    discarded and why."""
    kept, reasons = [], []
    for number, figures in enumerate(rounds, 1):
        machine = figures["machine"]
        why = []
        if machine["load"] > max_load:
            why.append(f"load {machine['load']:.2f} > {max_load:g}")
        if machine["steal"] > max_steal:
            why.append(f"steal {100 * machine['steal']:.1f} % > {100 * max_steal:g} %")
        if why:
            reasons.append(f"round {number}: {', '.join(why)}")
        else:
            kept.append(figures)
    loads = [figures["machine"]["load"] for figures in rounds]
    steals = [100 * figures["machine"]["steal"] for figures in rounds]
    if rounds:
        print(f"{what}: {len(rounds)} rounds, load {min(loads):.2f}-{max(loads):.2f}, steal "
              f"{min(steals):.1f}-{max(steals):.1f} %; kept {len(kept)}, discarded {len(reasons)}"
              + (": " + "; ".join(reasons) if reasons else ""))
    return kept


def line(what, values, unit, goal_text, met=None, fmt="{:.3f}", relative=False, broken=None):
    """One figure: median [interval] over the rounds, and the verdict. A
    ratio (relative) also says how wide its interval is against the +-3 %
    it must hold to; broken tells a goal the whole interval misses from one
    the interval straddles."""
    verdict = stats.verdict(values)
    if verdict is None:
        print(f"  {what:46} no kept rounds: no verdict  (goal {goal_text})")
        return
    figure = f"{fmt.format(verdict.estimate)} [{fmt.format(verdict.low)}, {fmt.format(verdict.high)}]{unit}"
    if met is None:
        said = "for reference"
    elif met(verdict):
        said = "met"
    elif broken is not None and not broken(verdict):
        said = "not met (the interval straddles the goal)"
    else:
        said = "not met"
    if relative:
        spread = max(verdict.high - verdict.estimate, verdict.estimate - verdict.low) / verdict.estimate
        if spread > 0.03:
            said += f"; interval +-{100 * spread:.1f} %, wider than +-3 %: not settled"
    print(f"  {what:46} {figure:34} n={verdict.rounds:<3} goal {goal_text}: {said}")


def ratio_line(rounds, what, mine, theirs, goal=None):
    """mine and theirs are (program, key); each round gives mine / theirs."""
    values = [r[mine[0]][mine[1]] / r[theirs[0]][theirs[1]] for r in rounds
              if mine[1] in r[mine[0]] and theirs[1] in r[theirs[0]]]
    line(what, values, "x", f"<= {goal:.2f}x" if goal else "none",
         (lambda v: v.at_most(goal)) if goal else None, relative=True,
         broken=(lambda v: v.low >= goal) if goal else None)


def mib_difference_line(rounds, what, mine, theirs, goal=None, within=False):
    """mine and theirs are functions of a round giving KiB."""
    values = [(mine(r) - theirs(r)) / KIB_PER_MIB for r in rounds]
    if goal is None:
        line(what, values, " MiB", "none", None, fmt="{:+.2f}")
    elif within:
        line(what, values, " MiB", f"within +-{goal:g} MiB", lambda v: v.within(goal), fmt="{:+.2f}")
    else:
        line(what, values, " MiB", f"<= +{goal:g} MiB", lambda v: v.at_most(goal), fmt="{:+.2f}",
             broken=lambda v: v.low >= goal)


def trips_report(rounds, small_only):
    print("round trips (ratios of each round's own figures):")
    if all("replyslots-0" in r["qovin"] for r in rounds):
        # qovin-bench runs F in greet's own page: the preferred measurement.
        ratio_line(rounds, "greet / F (same page)", ("qovin", "greet-0"), ("qovin", "replyslots-0"), 1.05)
        ratio_line(rounds, "greet / F (two processes)", ("qovin", "greet-0"), ("baseline", "replyslots-0"))
    else:
        ratio_line(rounds, "greet / F (two processes)", ("qovin", "greet-0"), ("baseline", "replyslots-0"), 1.05)
    ratio_line(rounds, "greet / bare echo (stretch)", ("qovin", "greet-0"), ("baseline", "echo-0"), 1.00)
    ratio_line(rounds, "App getAppVersion / greet (same page)", ("qovin", "query-0"), ("qovin", "greet-0"), 1.10)
    if not small_only:
        for size in (MB, 10 * MB):
            ratio_line(rounds, f"greet / bare echo, {size // MB} MB name", ("qovin", f"greet-{size}"),
                       ("baseline", f"echo-{size}"), 1.20)
    ratio_line(rounds, "start -> first page script", ("qovin", "start"), ("baseline", "start"), 1.02)
    print("  references:")
    for what, mine, theirs in (
            ("F / bare echo (same page)", ("baseline", "replyslots-0"), ("baseline", "echo-0")),
            ("reply channel / bare echo (same page)", ("baseline", "reply-0"), ("baseline", "echo-0")),
            ("isolated-world relay / bare echo", ("baseline", "relay-0"), ("baseline", "echo-0")),
            ("greet / isolated-world relay", ("qovin", "greet-0"), ("baseline", "relay-0")),
            ("greet / fixedslot (same page)", ("qovin", "greet-0"), ("qovin", "fixedslot-0")),
            ("fixedslot / reply channel", ("qovin", "fixedslot-0"), ("baseline", "reply-0")),
            # What answering off the main thread costs by itself: the floor
            # for the built-in query's ratio to greet.
            ("F through a thread pool / F (same page)", ("baseline", "poolslots-0"), ("baseline", "replyslots-0"))):
        if all(mine[1] in r[mine[0]] and theirs[1] in r[theirs[0]] for r in rounds):
            ratio_line(rounds, what, mine, theirs)
    print("  wall clock and CPU per round trip (medians over the kept rounds, us):")
    for program in ("baseline", "qovin"):
        channels = sorted({channel for r in rounds for channel in r[program].get("cpu", {})})
        for channel in channels:
            cpu = [r[program]["cpu"][channel] for r in rounds if channel in r[program].get("cpu", {})]
            wall = statistics.median(r[program][f"{channel}-0"] for r in rounds) * 1000
            shares = "  ".join(f"{role} {statistics.median(c[role] for c in cpu) * 1e6:6.1f}"
                               for role in ("host", "web", "network"))
            print(f"    {program:8} {channel:11} wall {wall:7.1f}   CPU {shares}")


def memory_report(rounds):
    print("memory (differences of each round's own figures, qovin - bare engine):")
    for role in ("host", "web", "network", "other"):
        mib_difference_line(rounds, f"PSS 1.5 s after load, {role} process", lambda r, x=role: r["qovin"]["pss"][x],
                            lambda r, x=role: r["baseline"]["pss"][x], 2 if role == "host" else None)
    mib_difference_line(rounds, "PSS 1.5 s after load, total", lambda r: r["qovin"]["pss"]["total"],
                        lambda r: r["baseline"]["pss"]["total"], 3)
    mib_difference_line(rounds, "host peak RSS", lambda r: r["qovin"]["rss"], lambda r: r["baseline"]["rss"], 2)
    with_burst = [r for r in rounds if "burst-pss-after" in r["qovin"]]
    if not with_burst:
        return
    print("burst (qovin; 10 s after the burst - before it):")
    for role in ("host", "web", "network"):
        mib_difference_line(with_burst, f"PSS, {role} process", lambda r, x=role: r["qovin"]["burst-pss-after"][x],
                            lambda r, x=role: r["qovin"]["burst-pss-before"][x])
    mib_difference_line(with_burst, "PSS, total", lambda r: r["qovin"]["burst-pss-after"]["total"],
                        lambda r: r["qovin"]["burst-pss-before"]["total"], 3, within=True)
    changed = [(r["qovin"]["burst-properties-before"], r["qovin"]["burst-properties-after"]) for r in with_burst
               if r["qovin"]["burst-properties-before"] != r["qovin"]["burst-properties-after"]]
    counts = sorted({r["qovin"]["burst-properties-before"] for r in with_burst})
    print(f"  {'own properties of window, after = before':46} {len(with_burst) - len(changed)} of {len(with_burst)} "
          f"rounds (before: {', '.join(map(str, counts))}"
          + (f"; changed: {changed}" if changed else "") + f"): {'not met' if changed else 'met'}")


def idle_report(rounds):
    print("idle (page loaded and quiet; qovin - bare engine, per round):")
    for role in procs.ROLES:
        line(f"CPU, {role} process", [r["qovin"]["idle-cpu"][role] - r["baseline"]["idle-cpu"][role] for r in rounds],
             " % of a core", "none", fmt="{:+.3f}")
    total = [sum(r["qovin"]["idle-cpu"].values()) - sum(r["baseline"]["idle-cpu"].values()) for r in rounds]
    line("CPU, all processes", total, " % of a core", "<= +0.5 %", lambda v: v.at_most(0.5), fmt="{:+.3f}")
    for role in procs.ROLES:
        values = [r["qovin"]["idle-wakeups"][role] - r["baseline"]["idle-wakeups"][role] for r in rounds]
        if role == "host":
            line("wake-ups per s, host (no timer of ours)", values, "/s", "<= +0.1/s", lambda v: v.at_most(0.1),
                 fmt="{:+.2f}")
        else:
            line(f"wake-ups per s, {role} process", values, "/s", "none", fmt="{:+.2f}")
    for program in ("baseline", "qovin"):
        woke = {role: statistics.median(r[program]["idle-wakeups"][role] for r in rounds) for role in procs.ROLES}
        print(f"    {program:8} wake-ups per s (median): " + "  ".join(f"{k} {v:.2f}" for k, v in woke.items()))


def report(rounds, idle_rounds, warmup, max_load, max_steal, small_only=False):
    print(f"protocol: {warmup} warm-up rounds thrown away; paired rounds alternating the first program; "
          f"rounds over load {max_load:g} or steal {100 * max_steal:g} % discarded; median of the rounds' "
          "own figures with a seeded bootstrap 95 % interval; met only when the interval is under the goal")
    kept = kept_rounds(rounds, max_load, max_steal, "round trips and memory")
    if not rounds:
        print("no round-trip rounds were run")
    elif not kept:
        print("every round was discarded as measured on a busy machine: no verdict for the round trips or memory")
    else:
        trips_report(kept, small_only)
        memory_report(kept)
    if idle_rounds:
        quiet = kept_rounds(idle_rounds, max_load, max_steal, "idle")
        if quiet:
            idle_report(quiet)
        else:
            print("every idle round was discarded as measured on a busy machine: no verdict for idle")


def change_report(rounds, warmup, max_load, max_steal):
    """A change measured: each round's after / before on greet's texts."""
    print(f"protocol: {warmup} warm-up rounds thrown away; paired rounds of the builds before and after the "
          "change, alternating the first; median of the rounds' own after / before with a seeded bootstrap "
          "95 % interval")
    kept = kept_rounds(rounds, max_load, max_steal, "round trips")
    if not kept:
        print("every round was discarded as measured on a busy machine: no figure")
        return
    print("after / before (under 1: the change made it faster):")
    for size in (0, MB, 10 * MB):
        name = "5 B" if size == 0 else f"{size // MB} MB"
        ratio_line(kept, f"greet, {name} name", ("after", f"greet-{size}"), ("before", f"greet-{size}"))
        before = statistics.median(r["before"][f"greet-{size}"] for r in kept)
        after = statistics.median(r["after"][f"greet-{size}"] for r in kept)
        print(f"  {'':46} medians: before {before * 1000:.1f} us, after {after * 1000:.1f} us")
