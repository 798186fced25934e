#!/usr/bin/env python3
"""End-to-end checks of the real Linux program against a hostile page.

    tests/e2e/hostile.py --binary build/linux/src/qovin-local --port 8443

Same set-up as e2e.py, whose Session and runner this file uses: each check
starts the program afresh on one of the hostile-*.html pages, which throws at
the host what a hostile page could (floods of calls, a reload or a close with
calls pending, another origin, huge, deep and ill-formed texts) and reports
what came back. Throughout, the host must neither crash nor hang, answer each
call exactly once with the right answer, and stay responsive. Prints one line
per check and ends with "N passed, N failed".
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import e2e  # noqa: E402 - the shared sites, display, CA and runner
from e2e import close_normally, finish, wait_until  # noqa: E402

FLOOD_CALLS = 10000
FLOOD_ROUNDS = 8
# Host memory is compared between the lowest settled figure after rounds 2-3
# (round 1 still warms up: the task pool, the engine's caches) and the lowest
# after rounds 6-8, so at least 30 000 calls lie between the two. The smallest
# thing a call leaves behind if its bookkeeping leaks is about 100 bytes (a
# reply target with its control block, or a queued task's closure), 3 MB over
# 30 000 calls; anything that holds the call's text, arguments or reply script
# is 400 bytes or more, as every call carries 256 unused bytes. Without a
# leak the two figures differed by 0.3-0.5 MB here (and rounds 2-30 of a
# longer run by 0.9 MB in all); a deliberate 96-byte leak per call in the
# receiver made it +3.1 MB.
LEAK_MARGIN_KIB = 2048
# After a round the host's memory keeps shrinking for a moment (freed pages
# go back to the system with a delay); its lowest figure in this window is
# the settled one.
SETTLE_SECONDS = 2.5


def status_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} for process {pid}")


def settled_anonymous_kib(pid):
    # Anonymous memory only: heap and thread arenas, where a leak shows. The
    # mapped files and the display's shared buffers are not the host's doing.
    lowest = status_kib(pid, "RssAnon")
    deadline = time.monotonic() + SETTLE_SECONDS
    while time.monotonic() < deadline:
        time.sleep(0.1)
        lowest = min(lowest, status_kib(pid, "RssAnon"))
    return lowest


def host_pid(session, program):
    # The trust wrapper execs into the program, so its pid becomes the
    # host's (the engine's web and network processes are others).
    # The same file, not the same text: in a chroot the kernel may name the
    # executable by its path outside the root.
    def running():
        try:
            return os.readlink(f"/proc/{program.pid}/exe")
        except OSError:
            return None

    def runs_the_binary():
        try:
            return os.path.samefile(f"/proc/{program.pid}/exe", session.binary)
        except OSError:
            return False

    if not wait_until(runs_the_binary, 10):
        raise RuntimeError(f"process {program.pid} runs {running()}, not {session.binary}")
    return program.pid


def assert_all_answered(summary, total, what):
    assert summary["total"] == total, f"{what}: {summary}"
    assert summary["pending"] == 0, f"{what}: calls left unanswered: {summary}"
    assert summary["resolved"] + summary["rejected"] == total, f"{what}: {summary}"
    assert summary["wrong"] == [], f"{what}: wrong answers: {summary}"


def decode_errors_at(errors, columns):
    """The console errors of undecodable texts: the fixed "JSON error: "
    opening and " at line L column C" ending, at the given columns of line 1.
    The reader's description between them is its own wording."""
    shape = re.compile(r"JSON error: .+ at line 1 column (\d+)")
    found = [int(m.group(1)) if (m := shape.fullmatch(error)) else error for error in errors]
    assert found == columns, f"console errors {errors}, expected decode errors at columns {columns}"


def check_flood_of_calls_is_answered_once_and_memory_settles(session):
    program = session.open("hostile-flood.html")
    try:
        pid = host_pid(session, program)
        settled, times = [], []
        # Under AddressSanitizer freed memory waits in its quarantine, so the
        # host's memory figures say nothing about leaks; LeakSanitizer looks
        # for them when the program ends instead, and three rounds give it
        # calls answered across rounds to look at.
        rounds = 3 if session.sanitized else FLOOD_ROUNDS
        for number in range(rounds):
            if number:
                open(os.path.join(session.site, f"flood-go-{number}"), "w").close()
            result = session.wait_report("flood", 120, lambda r, n=number: r.get("round") == n)
            what = f"round {number + 1}"
            assert result, f"{what} never reported: {session.read_reports()[-1:]}"
            assert program.poll() is None, f"the program ended during {what}, status {program.poll()}"
            assert_all_answered(result["summary"], FLOOD_CALLS, what)
            # A second answer to a settled call finds its callbacks gone and
            # warns; an unanswered one leaves them on window.
            assert result["warningCount"] == 0, f"{what}: answers to settled calls: {result['warnings']}"
            assert result["errors"] == [], f"{what}: console errors: {result['errors']}"
            assert result["slotsLeft"] == 0, f"{what}: {result['slotsLeft']} answer slots left on window"
            times.append(result["ms"])
            if not session.sanitized:
                settled.append(settled_anonymous_kib(pid))
        if session.sanitized:
            print(f"      {FLOOD_CALLS} calls per round, ms: {times}; leaks left to LeakSanitizer", flush=True)
            close_normally(session, program, "after the flood")
            return
        early, late = min(settled[1:3]), min(settled[5:])
        print(f"      {FLOOD_CALLS} calls per round, ms: {times}; host RssAnon settled, KiB: {settled}; "
              f"rounds 6-8 minus rounds 2-3: {late - early:+d} KiB", flush=True)
        assert late - early < LEAK_MARGIN_KIB, \
            f"the host grew by {late - early} KiB over {3 * FLOOD_CALLS}+ calls: {settled}"
        close_normally(session, program, "after the flood")
    finally:
        finish(program, 0)
        for number in range(1, FLOOD_ROUNDS):
            path = os.path.join(session.site, f"flood-go-{number}")
            if os.path.exists(path):
                os.remove(path)


def check_reload_with_calls_pending(session):
    program = session.open("hostile-reload.html")
    try:
        result = session.wait_report("reloaded", 60 * session.patience)
        assert result, f"the reloaded page never reported: {session.read_reports()}"
        assert_all_answered(result["summary"], 200, "calls after the reload")
        # The document that survives: every call answered exactly once, with
        # its own answer, also those made while the first one's answers were
        # still arriving.
        assert result["ownNotOnceCount"] == 0 and result["ownWrong"] == [], \
            f"of {result['ownCalls']} calls of the reloaded document, {result['ownNotOnceCount']} were not " \
            f"answered exactly once (call, answers): {result['ownNotOnce']}; wrong answers: {result['ownWrong']}"
        # Each call of the first document is answered at most once, in
        # whichever document is there when its answer comes.
        assert result["answeredTwice"] == [], f"calls answered twice (call, answers): {result}"
        # Without any answer counted, the count would prove nothing.
        assert result["answeredInFirst"] + result["answeredInReloaded"] > 0, f"no answer counted: {result}"
        print(f"      of {result['calls']} calls of the first document, {result['answeredInFirst']} answered "
              f"there and {result['answeredInReloaded']} into the reloaded one", flush=True)
        assert result["answeredAgainHere"] == [], \
            f"calls of the reloaded document answered again: {result['answeredAgainHere']}"
        assert result["strangeWarnings"] == [], f"other warnings: {result['strangeWarnings']}"
        assert result["errors"] == [], f"console errors: {result['errors']}"
        close_normally(session, program, "after the reload")
    finally:
        finish(program, 0)


def check_page_closes_its_window_with_calls_pending(session):
    program = session.open("hostile-close-self.html")
    try:
        assert session.wait_report("closing-with-calls", 60), "the page never started"
        status = finish(program, 20 * session.patience)
        assert status == 0, f"exit status {status} after the page's own close (None: still running after " \
                            f"{20 * session.patience} s)"
    finally:
        finish(program, 0)


def check_window_manager_closes_a_busy_window(session):
    program = session.open("hostile-close-busy.html")
    try:
        assert session.wait_report("busy", 60), "the page never started"
        time.sleep(1)  # a second of calls in flight
        close_normally(session, program, "calls in flight")
    finally:
        finish(program, 0)


def check_other_origin_is_refused_and_the_app_origin_again_accepted(session):
    program = session.open("hostile-origin.html")
    try:
        steps = {}
        for step in ("local", "foreign", "back"):
            steps[step] = session.wait_report("origin-step", 30, lambda r, s=step: r.get("step") == step)
            assert steps[step], f"no report from step {step}: {session.read_reports()}"
        for step in ("local", "back"):
            assert_all_answered(steps[step]["summary"], 200, f"step {step}")
        foreign = steps["foreign"]
        foreign_url = f"https://localhost:{session.port + 1}/hostile-origin.html?step=foreign"
        assert foreign["url"] == foreign_url, foreign
        assert foreign["summary"]["rejected"] == 200, f"calls from the other origin: {foreign['summary']}"
        refusal = (f"Scope not defined for window `main` and URL `{foreign_url}`. See "
                   "https://docs.ai-qovin.com/host/configuration#security.remoteAccess and "
                   "https://docs.ai-qovin.com/host/security#remote-pages")
        # Own commands and built-ins alike, every one with this text.
        assert foreign["summary"]["rejections"] == [refusal], foreign["summary"]["rejections"]
        close_normally(session, program, "after the round trip")
    finally:
        finish(program, 0)


def run_refused_texts_page(session, page, kind, timeout, verify):
    """Opens a page that throws texts the host must refuse or bound, checks
    its report with `verify`, then that the host still answers each of the
    page's 100 later calls once and closes normally."""
    program = session.open(page)
    try:
        result = session.wait_report(kind, timeout)
        assert result, f"the page never reported: {session.read_reports()}"
        verify(result)
        assert_all_answered(result["summary"], 100, "calls afterwards")
        close_normally(session, program, f"after the {kind} texts")
    finally:
        finish(program, 0)


def check_fifty_megabyte_texts(session):
    def verify(result):
        greet = result["greet"]
        assert greet == {"status": "resolved", "length": result["expectedLength"], "exact": True}, greet
        # The reader reaches the end of the unterminated text.
        decode_errors_at(result["errors"], [50 * 1024 * 1024 + 1])

    run_refused_texts_page(session, "hostile-huge.html", "huge", 120 * session.patience, verify)


def check_deeply_nested_texts(session):
    def verify(result):
        # The reader stops at the first container past 128 levels: the
        # 129th "[", the 129th '{"a":', and in the call the 128th "[" under
        # its object.
        assert result["errors"] == [
            "JSON error: recursion limit exceeded at line 1 column 129",
            "JSON error: recursion limit exceeded at line 1 column 641",
            f"JSON error: recursion limit exceeded at line 1 column {result['prefixLength'] + 128}",
        ], result["errors"]
        assert result["answered"] == [], f"a refused text was answered: {result['answered']}"

    run_refused_texts_page(session, "hostile-deep.html", "deep", 60, verify)


def check_ill_formed_utf16(session):
    greeted = "Hello, a{}b! You've been greeted from C++!".format
    expected = {
        # Escaped by JSON.stringify: the reader refuses the escape, the
        # call stays unanswered and the console says why.
        "leadEscape": None,
        "trailEscape": None,
        # Raw in the text: each lone surrogate arrives as U+FFFD, as
        # WebView2 hands it over on Windows.
        "rawLead": ["resolved", greeted("\ufffd")],
        "rawTrail": ["resolved", greeted("\ufffd")],
        "rawReversed": ["resolved", greeted("\ufffd\ufffd")],
        "pair": ["resolved", greeted("\U0001F600")],
        "rawPair": ["resolved", greeted("\U0001F600")],
    }

    def verify(result):
        assert result["results"] == expected, f"got {result['results']}"
        # '{"cmd":"' is 8 bytes, so the lead escape ends at 14 and the reader
        # gives up on the "x" after it; the trail escape ends at 16 in
        # '{"name":"a\\udc00b",...'.
        decode_errors_at(result["errors"], [15, 16])

    run_refused_texts_page(session, "hostile-unicode.html", "unicode", 60, verify)


CHECKS = [
    check_flood_of_calls_is_answered_once_and_memory_settles,
    check_reload_with_calls_pending,
    check_page_closes_its_window_with_calls_pending,
    check_window_manager_closes_a_busy_window,
    check_other_origin_is_refused_and_the_app_origin_again_accepted,
    check_fifty_megabyte_texts,
    check_deeply_nested_texts,
    check_ill_formed_utf16,
]


if __name__ == "__main__":
    sys.exit(e2e.main(CHECKS, "Hostile-page checks of the Linux program"))
