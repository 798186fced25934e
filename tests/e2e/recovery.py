#!/usr/bin/env python3
"""The Linux program brings its page back: after the engine's web process
ends (once, again and again, and every time it starts), and after the
application or another site could not be reached; its retries grow until the
application stays up; a page that is only slow keeps its document, and a hung
one never holds the window open.

Usage: recovery.py --binary build/linux/src/qovin-local --port 8443 [--only TEXT]

Uses e2e.py's sites, display, test CA and runner; the web process is ended
with SIGKILL, as the kernel's out-of-memory killer would."""

import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402 - the shared sites, display, CA and runner
from e2e import close_normally, finish, wait_until  # noqa: E402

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


def helper(session, *args):
    """The e2e helper program (qovin-drag-source) with `args`: a key, a click,
    a minimize, as a user's own."""
    result = subprocess.run([session.drag_source, *args], env=session.helper_env(), capture_output=True, text=True,
                            timeout=30)
    assert result.returncode == 0, f"the helper failed with {args}: {result}"


def press(session, *keys):
    for key in keys:
        helper(session, "--key", key)
        time.sleep(0.1)


def root_loads(session):
    """When the server sent the application's root page (its clock)."""
    return [r["time"] for r in session.read_reports() if r["kind"] == "request" and r["path"] == "/"]


def with_logged_requests(session):
    session.stop_servers()
    session.start_servers(log_requests=True)


class WebProcessKiller(threading.Thread):
    """Ends every web process of `program` `after` seconds after it appeared,
    for `seconds`: an engine whose processes all die (a broken driver)."""

    def __init__(self, program, after, seconds):
        super().__init__(daemon=True)
        self.program, self.after, self.seconds = program, after, seconds
        self.killed = 0

    def run(self):
        seen = {}
        end = time.monotonic() + self.seconds
        while time.monotonic() < end:
            now = time.monotonic()
            for pid in web_processes(self.program):
                seen.setdefault(pid, now)
                if now - seen[pid] >= self.after:
                    try:
                        os.kill(pid, signal.SIGKILL)
                        self.killed += 1
                    except ProcessLookupError:
                        pass
            time.sleep(0.05)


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
        # "Try again" has the keyboard focus.
        press(session, "Return")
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
                press(session, "Return")
            assert wait_until(lambda: ready_reports(session) or None, bound * session.patience), \
                f"the application did not come back {how}: {session.read_reports()}"
            assert ready_reports(session)[0]["greeting"] == GREETING, ready_reports(session)
            close_normally(session, program, how)
        finally:
            finish(program, 0)
            open(session.reports, "w").close()


def check_web_processes_that_all_die_show_the_host_page_until_the_user_acts(session):
    with_logged_requests(session)
    program = session.open("recover.html")
    try:
        killer = WebProcessKiller(program, 1.5, 20)
        killer.start()
        killer.join()
        assert program.poll() is None, f"the program ended, status {program.poll()}"
        # The first load and two reloads; then only the host's page, however
        # often its own process ended.
        assert killer.killed >= 6, f"only {killer.killed} web processes were ended"
        assert len(root_loads(session)) == 3, f"{len(root_loads(session))} loads of the application: {program_log(session)}"
        delays = [int(d) for d in re.findall(r"showing the host's page in (\d+) s", program_log(session))]
        assert len(delays) >= 2 and delays == sorted(delays) and delays[-1] > delays[0], delays
        # The last page is shown after its delay and stays until the user acts.
        time.sleep(delays[-1] + 4 * session.patience)
        assert len(root_loads(session)) == 3, f"the application loaded without the user: {program_log(session)}"
        # Pages that reported before the storm ended them count for nothing here.
        before = len(ready_reports(session))
        press(session, "Return")
        assert wait_ready(session, before + 1), \
            f"the user's Try again did not load the application: {program_log(session)}"
        # That load was the user's: the guard counts afresh, and one more end reloads.
        end_web_process(program)
        assert wait_ready(session, before + 2), f"no reload after the user's load: {program_log(session)}"
        close_normally(session, program, "after the user's Try again")
    finally:
        finish(program, 0)


def check_retry_waits_grow_across_short_lived_commits_and_reset_after_a_lasting_one(session):
    # flaky.html: loads 1 to 3 go on to a page that cannot be reached at once;
    # load 4 does so after 61 s up; load 5 stays.
    with_logged_requests(session)
    program = session.open("flaky.html")
    try:
        assert wait_until(lambda: len(root_loads(session)) >= 4 or None, 40 * session.patience), \
            f"the application was not retried: {root_loads(session)}"
        loads = root_loads(session)
        gaps = [later - earlier for earlier, later in zip(loads, loads[1:])]
        # 2, 4 and 8 s between the host page and its retry; the loads add a little.
        assert gaps[1] > gaps[0] + 1.5 and gaps[2] > gaps[1] + 3, f"the waits did not grow: {gaps}"
        assert wait_until(lambda: len(root_loads(session)) >= 5 or None, 90 * session.patience), \
            f"no retry after the lasting load: {root_loads(session)}"
        loads = root_loads(session)
        # Up for 61 s: the next wait is the shortest again (2 s, not 16 s).
        assert loads[4] - loads[3] - 61 < 8, f"the wait did not start over: {loads[4] - loads[3] - 61:.1f} s after 61 s up"
        close_normally(session, program, "after the retries")
    finally:
        finish(program, 0)


def check_a_failed_load_of_another_site_offers_the_way_back(session):
    with_logged_requests(session)
    program = session.open("other-site-fails.html")
    try:
        assert session.wait_report("other-site-ready", 30, lambda r: r["first"]), session.read_reports()
        assert wait_until(lambda: "could not be loaded" in program_log(session), 15), program_log(session)
        time.sleep(4 * session.patience)
        # Another site is never retried by the host.
        assert len(root_loads(session)) == 1, f"the host page retried by itself: {root_loads(session)}"
        press(session, "Return")
        assert session.wait_report("other-site-ready", 30, lambda r: not r["first"]), \
            f"the button did not go back to the assistant: {session.read_reports()}"
        close_normally(session, program, "after going back")
    finally:
        finish(program, 0)


def check_a_hung_page_cannot_hold_the_window_open(session):
    program = session.open("hung-close.html")
    try:
        assert session.wait_report("listening"), "the page never started listening"
        # Alive, the page keeps its right to hold the close.
        session.wmctrl("-c", "QOVIN")
        assert session.wait_report("held-alive", 10), session.read_reports()
        time.sleep(7)
        assert program.poll() is None, f"a live page's hold was overridden (status {program.poll()})"
        session.wmctrl("-c", "QOVIN")
        assert session.wait_report("hanging", 10), session.read_reports()
        status = finish(program, 15 * session.patience)
        assert status == 0, f"the hung page held the window (status {status})"
    finally:
        finish(program, 0)


def check_a_slow_page_keeps_its_document_and_the_users_typing(session):
    program = session.open("slow.html")
    try:
        ready = session.wait_report("slow-ready")
        assert ready, "the page never got ready"
        press(session, "a", "b", "c", "F2")
        assert session.wait_report("busy", 10), session.read_reports()
        # Typed while the page is busy: the engine finds it not answering.
        press(session, "d")
        time.sleep(8)
        press(session, "F9")
        state = session.wait_report("slow-state", 15)
        assert state, f"no state after the busy spell: {program_log(session)}"
        assert state["documentId"] == ready["documentId"], "the page was loaded again"
        assert state["typed"] == "abcd", state
        close_normally(session, program, "after the busy spell")
    finally:
        finish(program, 0)


def check_a_minimized_window_hides_the_page(session):
    program = session.open("visibility.html")
    try:
        ready = session.wait_report("visibility-ready")
        assert ready and ready["state"] == "visible", ready
        window_id = next(line.split()[0] for line in subprocess.run(
            ["wmctrl", "-l"], env=session.env, capture_output=True, text=True).stdout.splitlines() if "QOVIN" in line)
        helper(session, "--iconify", window_id)
        assert session.wait_report("visibility", 10, lambda r: r["state"] == "hidden"), session.read_reports()
        session.wmctrl("-a", "QOVIN")
        assert session.wait_report("visibility", 10, lambda r: r["state"] == "visible"), session.read_reports()
        close_normally(session, program, "after restoring")
    finally:
        finish(program, 0)


CHECKS = [
    check_the_page_comes_back_after_its_web_process_ends,
    check_repeated_ends_show_the_host_page_until_the_user_tries_again,
    check_an_unreachable_application_comes_back_by_itself_or_on_try_again,
    check_web_processes_that_all_die_show_the_host_page_until_the_user_acts,
    check_retry_waits_grow_across_short_lived_commits_and_reset_after_a_lasting_one,
    check_a_failed_load_of_another_site_offers_the_way_back,
    check_a_hung_page_cannot_hold_the_window_open,
    check_a_slow_page_keeps_its_document_and_the_users_typing,
    check_a_minimized_window_hides_the_page,
]

if __name__ == "__main__":
    sys.exit(e2e.main(CHECKS, "The Linux program after its engine's process ended or the application was unreachable"))
