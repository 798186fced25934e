#!/usr/bin/env python3
"""The Linux program brings its page back: after the engine's web process
ends (once, and again and again), and after the application could not be
reached at start.

Usage: recovery.py --binary build/linux/src/qovin-local --port 8443 [--only TEXT]

Uses e2e.py's sites, display, test CA and runner; the web process is ended
with SIGKILL, as the kernel's out-of-memory killer would."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402 - the shared sites, display, CA and runner
from e2e import click_window_centre, close_normally, finish, wait_until  # noqa: E402

GREETING = "Hello, again! You've been greeted from C++!"


def web_processes(program):
    """The engine's web processes the program started (its children named so
    by the kernel; the name is cut at 15 characters)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read()
        except OSError:
            continue
        name = fields[fields.index("(") + 1:fields.rindex(")")]
        parent = int(fields[fields.rindex(")") + 2:].split()[1])
        if parent == program.pid and name.startswith("WebKitWebProces"):
            found.append(int(entry))
    return found


def end_web_process(program):
    processes = wait_until(lambda: web_processes(program), 10)
    assert processes, "no web process of the program to end"
    for pid in processes:
        os.kill(pid, signal.SIGKILL)


def ready_reports(session):
    return [r for r in session.read_reports() if r["kind"] == "recover-ready"]


def wait_ready(session, count, timeout=30):
    return wait_until(lambda: len(ready_reports(session)) >= count or None, timeout * session.patience)


def program_log(session):
    with open(session.log, encoding="utf-8", errors="replace") as log:
        return log.read()


def check_the_page_comes_back_after_its_web_process_ends(session):
    program = session.open("recover.html")
    try:
        assert wait_ready(session, 1), f"the page never got ready: {session.read_reports()}"
        end_web_process(program)
        assert wait_ready(session, 2), f"the page did not come back: {session.read_reports()}"
        first, second = ready_reports(session)[:2]
        assert second["documentId"] != first["documentId"], "the same document reported twice"
        assert second["greeting"] == GREETING, second
        assert not first["loggedIn"] and second["loggedIn"], f"the login cookie was lost: {first}, {second}"
        assert "the web process crashed; loading the page again (1 of 3" in program_log(session), program_log(session)
        close_normally(session, program, "after the recovery")
    finally:
        finish(program, 0)


def check_repeated_ends_show_the_host_page_until_the_user_tries_again(session):
    program = session.open("recover.html")
    try:
        assert wait_ready(session, 1), f"the page never got ready: {session.read_reports()}"
        for end in range(1, 4):
            end_web_process(program)
            if end < 3:
                assert wait_ready(session, end + 1), f"no reload after end {end}: {session.read_reports()}"
        # The third end within a minute: the host's page, no reload.
        assert wait_until(lambda: "showing the host's page" in program_log(session), 10), program_log(session)
        time.sleep(3 * session.patience)
        assert len(ready_reports(session)) == 3, f"the page was loaded again: {ready_reports(session)}"
        # "Try again" sits at the window's centre.
        click_window_centre(session)
        assert wait_ready(session, 4), f"Try again did not bring the page back: {session.read_reports()}"
        assert ready_reports(session)[3]["greeting"] == GREETING, ready_reports(session)[3]
        close_normally(session, program, "after trying again")
    finally:
        finish(program, 0)


def check_an_unreachable_application_comes_back_by_itself_or_on_try_again(session):
    # The page retries after 2, 4, 8, 16 s: by itself it is back within a few
    # seconds of the server; after 16 s of failures the next retry is 16 s
    # away, so only the button brings it back sooner.
    for how, down, bound in (("by itself", 3, 20), ("on try again", 16, 8)):
        session.stop_servers()
        program = session.open("recover.html")
        try:
            time.sleep(down)
            assert program.poll() is None, f"the program ended ({how}), status {program.poll()}"
            assert not ready_reports(session), "the page reported without its server"
            session.start_servers()
            if how == "on try again":
                click_window_centre(session)
            assert wait_until(lambda: ready_reports(session) or None, bound * session.patience), \
                f"the application did not come back {how}: {session.read_reports()}"
            assert ready_reports(session)[0]["greeting"] == GREETING, ready_reports(session)
            close_normally(session, program, how)
        finally:
            finish(program, 0)
            open(session.reports, "w").close()


CHECKS = [
    check_the_page_comes_back_after_its_web_process_ends,
    check_repeated_ends_show_the_host_page_until_the_user_tries_again,
    check_an_unreachable_application_comes_back_by_itself_or_on_try_again,
]

if __name__ == "__main__":
    sys.exit(e2e.main(CHECKS, "The Linux program after its engine's process ended or the application was unreachable"))
