#!/usr/bin/env python3
"""End-to-end checks of the real Linux program on WebKitGTK under a virtual display.

    tests/e2e/e2e.py --binary build/linux/src/qovin-local --port 8443

The binary must be built with QOVIN_CONTENT_URL=https://localhost:PORT/
(`make e2e` does that). Each check starts the program afresh: a local
HTTPS site on PORT and a foreign one on PORT+1 (same files, another origin)
from a test CA made for this run and trusted from outside the program
(scripts/with-trusted-ca.sh), a virtual display with a window manager, and a
private desktop whose default mail, phone and web handler records what it gets.
Pages report what they saw to their server. Each check has its own folder
(report file, browsing data, launch records, program log) and its own pair
of servers, checked to be the ones answering; every program a check started
is ended after it, whatever happened. A qovin-local of the linux-asan build
runs with the sanitizer options of `sanitizer_environment`, and a sanitizer
report in its output fails the check. Prints one line per check and ends
with "N passed, N failed".
"""

import argparse
import json
import os
import secrets
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GREETING = "Hello, QOVIN! You've been greeted from C++!"
FATAL_PREFIX = "error while running the application: "


def wait_until(predicate, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer")


def is_sanitized(binary):
    needed = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True).stdout
    return "libasan.so" in needed


def sanitizer_environment():
    """Options for a qovin-local built with the linux-asan preset.

    Only our code is instrumented; GTK, WebKitGTK and GLib are the system's.
    The executable is linked with the sanitizer runtime, so it loads first
    without LD_PRELOAD (which the engine's web and network processes would
    inherit, and they are not built for it). They inherit these variables
    too, and an uninstrumented program ignores them.
    """
    return {
        # Stop at the first error with the program's status 1, and report
        # leaks when the program ends; the checks that close the window
        # expect status 0, so a leak fails them. The engine keeps a few
        # allocations of its own reachable only through memory it maps itself
        # (see the file); LeakSanitizer cannot see those references.
        "ASAN_OPTIONS": "halt_on_error=1:detect_leaks=1:abort_on_error=0:"
                        # JavaScriptCore in this process installs signal handlers of its own.
                        "allow_user_segv_handler=1",
        "LSAN_OPTIONS": f"suppressions={os.path.join(HERE, 'lsan-engine.supp')}:print_suppressions=0",
        "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
        # GTK's accessibility bridge keeps a string from start-up to exit,
        # allocated where the system's libraries leave no frames to name it
        # by; the checks have no accessibility bus to serve anyway.
        "NO_AT_BRIDGE": "1",
    }


class Session:
    """Sites, display and desktop for the checks; torn down at the end.

    Each check gets a folder of its own (`begin`): its report file, browsing
    data, launch records and program log, and servers started for it, so no
    check reads what another one left behind."""

    def __init__(self, binary, port):
        self.binary = binary
        self.port = port
        self.root = tempfile.mkdtemp(prefix="qovin-e2e-")
        self.site = os.path.join(self.root, "site")
        self.token = secrets.token_hex(16)
        self.sanitized = is_sanitized(binary)
        # Bounds that tell a hang from slowness stretch for a sanitized
        # program, which runs a few times slower.
        self.patience = 3 if self.sanitized else 1
        self.processes = []
        self.servers = []
        self.programs = []
        self.env = dict(os.environ)
        if self.sanitized:
            self.env.update(sanitizer_environment())

    def start(self):
        subprocess.run(["bash", os.path.join(ROOT, "scripts/make-test-ca.sh"), os.path.join(self.root, "certs")],
                       check=True)
        shutil.copytree(os.path.join(HERE, "pages"), self.site)
        for file in os.listdir(os.path.join(ROOT, "demo/site")):
            # The demo's own page is opened as demo.html; index.html is
            # whichever page a check opens.
            target = "demo.html" if file == "index.html" else file
            shutil.copy(os.path.join(ROOT, "demo/site", file), os.path.join(self.site, target))
        with open(os.path.join(self.site, "run-token.txt"), "w", encoding="utf-8") as out:
            out.write(self.token)
        self.start_display()
        self.make_desktop()

    def begin(self, name):
        """A fresh folder and fresh servers for the check `name`."""
        self.run = os.path.join(self.root, "runs", name)
        self.reports = os.path.join(self.run, "reports.jsonl")
        self.records = os.path.join(self.run, "records")
        self.log = os.path.join(self.run, "qovin.log")
        os.makedirs(self.records)
        open(self.reports, "w").close()
        self.env.update({"XDG_DATA_HOME": os.path.join(self.run, "data"), "QOVIN_E2E_RECORDS": self.records})
        self.stop_servers()
        self.start_servers()

    def start_servers(self, ports=None, log_requests=False):
        """With log_requests, the servers record each GET among the reports
        and fail paths under /unreachable/ (demo/server.py)."""
        certs = os.path.join(self.root, "certs")
        for port in ports or (self.port, self.port + 1):
            server = self.spawn([sys.executable, os.path.join(ROOT, "demo/server.py"), "--port", str(port),
                                 "--site", self.site, "--cert", os.path.join(certs, "server.pem"),
                                 "--key", os.path.join(certs, "server.key"), "--reports", self.reports,
                                 *(["--log-requests"] if log_requests else [])])
            self.servers.append(server)
            if not wait_until(lambda p=port, s=server: self.ours_answers(p, s), 10):
                raise RuntimeError(f"the test server did not start on port {port}, or another program holds it")

    def stop_servers(self):
        self.stop_processes(self.servers)
        self.servers = []

    def ours_answers(self, port, server):
        # Something else listening on the port (a server left from another
        # run) would answer too; only this run's server has this run's token.
        if server.poll() is not None:
            return False
        context = ssl.create_default_context(cafile=os.path.join(self.root, "certs/ca.pem"))
        try:
            with urllib.request.urlopen(f"https://localhost:{port}/run-token.txt", context=context,
                                        timeout=1) as answer:
                return answer.read().decode() == self.token
        except (OSError, ValueError):
            return False

    def spawn(self, command, **kwargs):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        # A display or window manager that fails to come up (a display number
        # race with another Xvfb, say) is retried with a fresh one.
        for attempt in range(3):
            started = len(self.processes)
            try:
                return self.try_display()
            except RuntimeError:
                if attempt == 2:
                    raise
                for process in self.processes[started:]:
                    process.kill()
                    process.wait()
                del self.processes[started:]

    def try_display(self):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                   pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        self.spawn(["openbox"], env=self.env)
        if not wait_until(lambda: subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True).returncode == 0,
                          10):
            raise RuntimeError("openbox did not start")

    def make_desktop(self):
        # The default handler for mailto, tel and web links records each URL
        # it gets, in the records folder of the check that runs.
        for folder in ("share/applications", "config", "system-config", "bin"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        recorder = os.path.join(self.root, "bin/recorder")
        with open(recorder, "w", encoding="utf-8") as out:
            # Written aside and renamed, so a check never reads a record
            # half written.
            out.write('#!/bin/sh\nprintf "%s" "$1" > "$QOVIN_E2E_RECORDS/.part-$$" &&\n'
                      'mv "$QOVIN_E2E_RECORDS/.part-$$" "$QOVIN_E2E_RECORDS/record-$$"\n')
        os.chmod(recorder, 0o755)
        with open(os.path.join(self.root, "share/applications/recorder.desktop"), "w", encoding="utf-8") as out:
            out.write("[Desktop Entry]\nType=Application\nName=recorder\nNoDisplay=true\n"
                      f"Exec={recorder} %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/tel;"
                      "x-scheme-handler/ftp;x-scheme-handler/https;x-scheme-handler/http;\n")
        with open(os.path.join(self.root, "config/mimeapps.list"), "w", encoding="utf-8") as out:
            out.write("[Default Applications]\nx-scheme-handler/mailto=recorder.desktop\n"
                      "x-scheme-handler/tel=recorder.desktop\nx-scheme-handler/ftp=recorder.desktop\n"
                      "x-scheme-handler/https=recorder.desktop\nx-scheme-handler/http=recorder.desktop\n")
        self.env.update({
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            # The engine needs the system's GSettings schemas; our
            # mimeapps.list still decides ahead of the system's defaults.
            "XDG_DATA_DIRS": os.path.join(self.root, "share") + ":/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": os.path.join(self.root, "system-config"),
            "GIO_USE_VFS": "local",
        })
        self.env.pop("GTK_USE_PORTAL", None)

    @staticmethod
    def stop_processes(processes):
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def end_check(self):
        """Ends every program the check started, whatever happened in it, and
        returns the sanitizer reports in its log, if any."""
        for program in self.programs:
            finish(program, 0)
        self.programs = []
        if not os.path.exists(self.log):
            return None
        with open(self.log, encoding="utf-8", errors="replace") as source:
            lines = source.read().splitlines()
        found = [i for i, line in enumerate(lines) if any(mark in line for mark in SANITIZER_MARKS)]
        return "\n".join(lines[found[0]:found[0] + 30]) if found else None

    def stop(self):
        self.stop_processes(self.programs + self.processes)
        if os.environ.get("QOVIN_SMOKE_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # One program run.
    def open(self, page, args=()):
        shutil.copy(os.path.join(self.site, page), os.path.join(self.site, "index.html"))
        command = ["bash", os.path.join(ROOT, "scripts/with-trusted-ca.sh"),
                   os.path.join(self.root, "certs/ca.pem"), self.binary, *args]
        log = open(self.log, "a", encoding="utf-8")
        log.write(f"--- {page}\n")
        log.flush()
        program = subprocess.Popen(command, env=self.env, stdout=log, stderr=log)
        self.programs.append(program)
        return program

    def read_reports(self):
        with open(self.reports, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]

    def wait_report(self, kind, timeout=60, where=lambda report: True):
        def find():
            return next((r for r in self.read_reports() if r.get("kind") == kind and where(r)), None)
        return wait_until(find, timeout)

    def records_seen(self):
        result = []
        for name in sorted(n for n in os.listdir(self.records) if n.startswith("record-")):
            with open(os.path.join(self.records, name), encoding="utf-8") as source:
                result.append(source.read())
        return sorted(result)

    def helper_env(self):
        # The drag and click helper is a test tool: in a sanitized build, what
        # GTK keeps until exit is not ours to report.
        return dict(self.env, ASAN_OPTIONS="detect_leaks=0") if self.sanitized else self.env

    def wmctrl(self, *args):
        return subprocess.run(["wmctrl", *args], env=self.env).returncode == 0


def close_normally(session, program, what):
    """Closes the window as a user would and expects the program to end with
    0: a crash at shutdown fails the check that saw it."""
    assert program.poll() is None, f"the program ended by itself ({what}), status {program.poll()}"
    session.wmctrl("-c", "QOVIN")
    status = finish(program, 20 * session.patience)
    assert status == 0, f"exit status {status} ({what})"


def finish(program, timeout=10):
    try:
        return program.wait(timeout)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
        return None


def check_demo_greets_resizes_and_closes(session):
    program = session.open("demo.html")
    try:
        ready = session.wait_report("ready")
        assert ready, "the demo page never reported ready"
        assert ready["greeting"] == GREETING, ready
        assert ready["appName"] == "QOVIN智能助手" and ready["appVersion"] == "0.0.8", ready
        assert ready["innerSize"] == {"width": 1440, "height": 900}, ready
        session.wmctrl("-r", "QOVIN", "-e", "0,-1,-1,1000,700")
        resized = session.wait_report("event", 10, lambda r: r.get("name") == "host://resize"
                                      and r.get("payload") == {"width": 1000, "height": 700})
        assert resized, f"no host://resize to 1000 x 700: {session.read_reports()}"
        close_normally(session, program, "after the close request")
    finally:
        finish(program, 0)


def check_close_request_held_by_the_page(session):
    program = session.open("keepopen.html")
    try:
        assert session.wait_report("listening"), "the page never started listening"
        session.wmctrl("-c", "QOVIN")
        assert session.wait_report("released", 10), f"no close request reached the page: {session.read_reports()}"
        assert program.poll() is None, f"the window closed although the page held it (status {program.poll()})"
        close_normally(session, program, "after the released close request")
    finally:
        finish(program, 0)


def check_foreign_frame_cannot_reach_host(session):
    program = session.open("isolation.html")
    try:
        result = session.wait_report("isolation")
        assert result, "the isolation page never reported"
        assert result["frameTried"], f"the foreign frame did not run: {result}"
        assert result["reached"] == ["top", "top again"], f"texts that reached the host: {result}"
        later = session.wait_report("isolation-later", 10)
        assert later and later["reached"] == ["top", "top again"], f"texts that reached the host later: {later}"
        close_normally(session, program, "at the end of the check")
    finally:
        finish(program, 0)


def check_page_closes_after_navigation(session):
    program = session.open("navigate.html")
    try:
        closing = session.wait_report("closing")
        assert closing and closing["historyLength"] == 2, closing
        status = finish(program)
        assert status == 0, f"exit status {status} after the page's own close"
    finally:
        finish(program, 0)


def check_reload_ends_a_held_close(session):
    program = session.open("reload-held.html")
    try:
        assert session.wait_report("reloaded"), f"the page never reloaded: {session.read_reports()}"
        close_normally(session, program, "the old document's close listener still held the window?")
    finally:
        finish(program, 0)


def check_foreign_document_gets_no_window_events(session):
    program = session.open("foreign-listeners.html")
    try:
        assert session.wait_report("listening"), f"the app's page never listened: {session.read_reports()}"
        planted = session.wait_report("planted")
        assert planted and planted["store"] and planted["selfTest"], f"the foreign page could not plant: {planted}"
        session.wmctrl("-r", "QOVIN", "-e", "0,40,40,900,650")
        session.wmctrl("-a", "QOVIN")
        # Nothing to wait for: look now, after a margin, and once more after it.
        assert_stays(session, lambda: [r for r in session.read_reports() if r.get("kind") == "leaked"],
                     "window events reached the foreign document", margin=3)
        assert session.records_seen() == [], f"the foreign page launched {session.records_seen()}"
        close_normally(session, program, "after the close request")
    finally:
        finish(program, 0)


def click_window_centre(session):
    x, y = window_centre(session)
    result = subprocess.run([session.drag_source, "--click", str(x), str(y)], env=session.helper_env(),
                            capture_output=True, text=True, timeout=30)
    assert result.returncode == 0, f"the click helper failed: {result}"


def check_mail_and_phone_links_go_to_the_desktop(session):
    program = session.open("links.html")
    try:
        step = 0
        while True:
            ready = session.wait_report("link-ready", 30, lambda r, s=step: r.get("step") == s)
            if not ready:
                break
            click_window_centre(session)
            step += 1
        assert step == 5, f"the page offered {step} links to click: {session.read_reports()}"
        done = session.wait_report("links-done")
        assert done and done["stillHere"].endswith("/"), done
        # The user's clicks on a mail link and on a phone link in a shadow
        # root; not a script's click, a cancelled click, an address outside
        # the scope, another scheme or a frame's own navigation.
        expected = ["mailto:someone@example.com", "tel:5550100"]
        wait_until(lambda: len(session.records_seen()) >= 2, 10)
        # Nothing else may follow: a wrong launch may come late.
        assert_stays(session, lambda: unless_equal(session.records_seen(), expected), "the desktop was handed")
        close_normally(session, program, "at the end of the check")
    finally:
        finish(program, 0)


def check_going_back_shows_a_new_document_whose_listeners_decide_the_close(session):
    program = session.open("history-a.html")
    try:
        first = session.wait_report("a-listening", 30, lambda r: r.get("visit") == "first")
        assert first, f"page A never listened: {session.read_reports()}"
        assert session.wait_report("b-listening", 30), f"page B never listened: {session.read_reports()}"
        back = session.wait_report("a-listening", 30, lambda r: r.get("visit") == "back")
        restored = [r for r in session.read_reports() if r["kind"] == "restored"]
        assert back and not restored and not back.get("restored"), \
            f"going back did not load A afresh (restored: {restored}, {back})"
        session.wmctrl("-c", "QOVIN")
        released = session.wait_report("released", 10)
        assert released and released["documentId"] == back["documentId"], \
            f"the close request did not reach the document shown: {session.read_reports()}"
        assert not [r for r in session.read_reports() if r["kind"] == "close-heard-by-b"], "B heard the close"
        assert program.poll() is None, f"the window closed although A held it (status {program.poll()})"
        close_normally(session, program, "a listener of a document no longer shown held the window?")
    finally:
        finish(program, 0)


def check_answers_never_run_in_a_foreign_document(session):
    """The race made to happen. The application's page calls the host without
    pause (answers, a listener store, decode errors) while it leaves for
    another origin, whose document the server holds. Stopped, the host lets
    the calls pile up while the document is released (the engine needs the
    host before it commits it); then the host runs in short slices only, so
    that the engine commits the document and runs its first script while
    most of the calls are still in the host's queue. Resumed, the host
    answers them, as the shown document's, before it hears of the commit:
    nothing of that may run in the other origin's document."""
    program = session.open("answers-foreign.html")
    release = os.path.join(session.site, "answers-foreign.html.release")
    try:
        assert session.wait_report("calling", 30), f"the page never called: {session.read_reports()}"
        assert session.wait_report("held", 30), f"the other origin's page was never asked for: {session.read_reports()}"
        time.sleep(0.5)  # the host hears that the load started
        os.kill(program.pid, signal.SIGSTOP)
        try:
            open(release, "w").close()
            time.sleep(2.0)
            throttled_at = time.time()
            deadline = time.monotonic() + 20
            while not session.wait_report("hooked", 0) and time.monotonic() < deadline:
                os.kill(program.pid, signal.SIGCONT)
                time.sleep(0.002)
                os.kill(program.pid, signal.SIGSTOP)
                time.sleep(0.05)
        finally:
            resumed_at = time.time()
            os.kill(program.pid, signal.SIGCONT)
        hooked, left = session.wait_report("hooked", 0), session.wait_report("left", 10)
        assert hooked and left and throttled_at < left["at"] / 1000 <= hooked["at"] / 1000 < resumed_at, \
            f"the other origin's document did not start while the host ran in slices " \
            f"({throttled_at:.3f} to {resumed_at:.3f}): {left}, {hooked}"
        done = session.wait_report("foreign-done", 30)
        assert done, f"the other origin never finished: {session.read_reports()}"
        leaked = [r["text"] for r in session.read_reports() if r["kind"] == "leaked"]
        assert not leaked and done["leaked"] == 0, \
            f"{done['leaked']} scripts for the app's page ran in the other origin's document, " \
            f"their kinds: {done['kinds']}; the first: {leaked}"
        close_normally(session, program, "after the close request")
    finally:
        finish(program, 0)
        if os.path.exists(release):
            os.unlink(release)


def check_other_origin_is_refused_but_may_signal_load(session):
    program = session.open("other-origin.html")
    try:
        result = session.wait_report("other-origin", 30)
        assert result, f"the page on the other origin never reported: {session.read_reports()}"
        foreign_url = f"https://localhost:{session.port + 1}/other-origin.html"
        assert result["url"] == foreign_url, result
        assert result["hasInvoke"], result
        greet = result["greet"]
        assert greet["status"] == "rejected", f"greet from another origin: {greet}"
        expected = f"Scope not defined for window `main` and URL `{foreign_url}`. See "
        assert greet["error"].startswith(expected), greet["error"]
        assert result["pageLoad"] == {"status": "pending"}, f"the page-load signal was answered: {result}"
        close_normally(session, program, "at the end of the check")
    finally:
        finish(program, 0)


def check_blank_link_goes_to_the_desktop(session):
    program = session.open("blank-link.html")
    try:
        clicked = session.wait_report("blank-clicked")
        assert clicked, "the page never clicked its link"
        target = "https://example.com/qovin-blank?from=e2e"
        seen = wait_until(lambda: session.records_seen(), 10)
        assert seen == [target], f"the default handler got {seen}"
        # The clicking document keeps beating after the launch: the view never
        # left it, also not late.
        beats = [r["beat"] for r in session.read_reports()
                 if r["kind"] == "blank-still-here" and r["documentId"] == clicked["documentId"]]
        later = max(beats, default=0) + 3
        here = session.wait_report("blank-still-here", 10, lambda r: r.get("documentId") == clicked["documentId"]
                                   and r["beat"] >= later)
        assert here and here["href"] == clicked["url"], f"the view left the page: {session.read_reports()}"
        assert_stays(session, lambda: unless_equal(session.records_seen(), [target]), "the default handler got")
        close_normally(session, program, "at the end of the check")
    finally:
        finish(program, 0)


def check_cookie_and_storage_survive_a_restart(session):
    tokens = []
    for run in range(2):
        program = session.open("persist.html")
        try:
            # Both runs report to the check's one report file: this run's is
            # the one with a token not seen before.
            result = session.wait_report("persist", where=lambda r: r["token"] not in [t["token"] for t in tokens])
            assert result, f"run {run + 1}: the page never reported"
            assert result["cookieNow"] == result["token"], f"run {run + 1}: the cookie was not set: {result}"
            tokens.append(result)
            close_normally(session, program, f"run {run + 1}, after the close request")
        finally:
            finish(program, 0)
    first, second = tokens
    assert second["found"] == {"cookie": first["token"], "storage": first["token"]}, \
        f"after the restart the page found {second['found']}, expected {first['token']}"


def window_centre(session, title="QOVIN"):
    for line in subprocess.run(["wmctrl", "-lG"], env=session.env, capture_output=True, text=True).stdout.splitlines():
        fields = line.split(None, 7)
        if len(fields) == 8 and title in fields[7]:
            x, y, width, height = map(int, fields[2:6])
            return x + width // 2, y + height // 2
    raise AssertionError(f"no window titled {title}")


def drag_onto_window(session, *args):
    # The drag source's pop-up sits in the top left corner; the window is
    # moved clear of it first.
    session.wmctrl("-r", "QOVIN", "-e", "0,300,60,-1,-1")
    wait_until(lambda: window_centre(session)[0] > 300 + 400, 5)
    x, y = window_centre(session)
    result = subprocess.run([session.drag_source, *args, "--to", str(x), str(y)], env=session.helper_env(),
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, f"the drag did not end: {result}"


def assert_stays(session, failure, what, margin=1.5):
    """A negative check: `failure()` finds nothing (an empty or None result)
    now, after half the margin and after the whole, so a late fault is
    caught too. The margin stretches with the run's patience (a sanitized
    program is slower to do the wrong thing too)."""
    for look in range(3):
        if look:
            time.sleep(margin * session.patience / 2)
        found = failure()
        assert not found, f"{what}: {found}"


def unless_equal(value, expected):
    return None if value == expected else f"{value!r}, expected {expected!r}"


def check_file_drags_are_the_hosts_and_link_drags_the_pages(session):
    program = session.open("drop.html")
    try:
        assert session.wait_report("listening"), f"the page never listened: {session.read_reports()}"
        dropped_file = os.path.join(session.run, "dropped file.txt")
        open(dropped_file, "w").close()
        drag_onto_window(session, "--uri", "file://" + dropped_file.replace(" ", "%20"))
        drop = session.wait_report("host-event", 10, lambda r: r["name"] == "host://file-drop")
        assert drop and drop["payload"] == [dropped_file], f"no host://file-drop: {session.read_reports()}"
        hover = session.wait_report("host-event", 0, lambda r: r["name"] == "host://file-drop-hover")
        assert hover and hover["payload"] == [dropped_file], f"no host://file-drop-hover: {session.read_reports()}"
        page_saw = lambda: [r for r in session.read_reports() if r["kind"].startswith("page-")]  # noqa: E731
        assert_stays(session, page_saw, "the page's own drop handlers saw the file drag")

        host_events = len([r for r in session.read_reports() if r["kind"] == "host-event"])
        link = "https://example.com/dragged-link"
        drag_onto_window(session, "--plain", "--uri", link)
        page_drop = session.wait_report("page-drop", 10)
        assert page_drop, f"the link drag never reached the page: {session.read_reports()}"
        assert page_drop["uriList"].strip() == link and page_drop["files"] == 0, page_drop
        late_events = lambda: [r for r in session.read_reports() if r["kind"] == "host-event"][host_events:]  # noqa: E731
        assert_stays(session, late_events, "the link drag raised host events")
        close_normally(session, program, "at the end of the check")
    finally:
        finish(program, 0)


def check_no_display_is_a_startup_failure(session):
    env = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([session.binary, "--ignored-argument"], env=env, capture_output=True, text=True,
                            timeout=30)
    assert result.returncode == 101, result
    assert result.stderr.startswith(FATAL_PREFIX), result.stderr


def check_uncreatable_data_folder_is_a_startup_failure(session):
    blocker = os.path.join(session.run, "not-a-folder")
    open(blocker, "w").close()
    env = dict(session.env, XDG_DATA_HOME=os.path.join(blocker, "data"))
    result = subprocess.run([session.binary], env=env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 101, result
    assert result.stderr.startswith(FATAL_PREFIX), result.stderr


CHECKS = [
    check_demo_greets_resizes_and_closes,
    check_close_request_held_by_the_page,
    check_foreign_frame_cannot_reach_host,
    check_page_closes_after_navigation,
    check_mail_and_phone_links_go_to_the_desktop,
    check_reload_ends_a_held_close,
    check_going_back_shows_a_new_document_whose_listeners_decide_the_close,
    check_foreign_document_gets_no_window_events,
    check_answers_never_run_in_a_foreign_document,
    check_blank_link_goes_to_the_desktop,
    check_other_origin_is_refused_but_may_signal_load,
    check_cookie_and_storage_survive_a_restart,
    check_file_drags_are_the_hosts_and_link_drags_the_pages,
    check_no_display_is_a_startup_failure,
    check_uncreatable_data_folder_is_a_startup_failure,
]


def build_target_for(binary):
    """The make target that builds (then checks) the program at `binary`."""
    return "make e2e-asan" if "linux-asan" in binary.split(os.sep) else "make e2e"


def main(checks=CHECKS, description="Smoke checks of the Linux program"):
    """Runs `checks` (functions of one Session) against the program; the
    command-line arguments are the same for every check file."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--only", default="", help="run only the checks whose name contains this text")
    parser.add_argument("--skip", action="append", default=[],
                        help="leave out the checks whose name contains this text (may be repeated)")
    parser.add_argument("--drag-source", help="the drag helper (default: tests/qovin-drag-source of the binary's build)")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    drag_source = os.path.abspath(args.drag_source or os.path.join(
        os.path.dirname(os.path.dirname(binary)), "tests", "qovin-drag-source"))
    # Without this, every check would wait its whole time limit for a window
    # that never comes (half an hour to learn that nothing was built).
    for program in (binary, drag_source):
        if not (os.path.isfile(program) and os.access(program, os.X_OK)):
            print(f"{os.path.basename(sys.argv[0])}: no program at {program}; "
                  f"`{build_target_for(binary)}` builds it", file=sys.stderr)
            return 2
    session = Session(binary, args.port)
    session.drag_source = drag_source
    passed = failed = 0
    try:
        session.start()
        for check in (c for c in checks
                      if args.only in c.__name__ and not any(skip in c.__name__ for skip in args.skip)):
            error = None
            try:
                session.begin(check.__name__)
                check(session)
            except Exception as failure:  # noqa: BLE001 - every failure is reported the same way
                error = failure
            finally:
                sanitizer_report = session.end_check()
            if sanitizer_report:
                error = f"{error or 'the program'} -- sanitizer report:\n{sanitizer_report}"
            if error is None:
                passed += 1
                print(f"ok    {check.__name__}", flush=True)
            else:
                failed += 1
                print(f"FAIL  {check.__name__}: {error}", flush=True)
    finally:
        session.stop()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
