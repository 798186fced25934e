#!/usr/bin/env python3
"""End-to-end checks of the real Linux program on WebKitGTK under a virtual display.

    tests/e2e/e2e.py --binary build/linux/src/qovin-local --port 8443

The binary must be built with QOVIN_CONTENT_URL=https://localhost:PORT/
(`make e2e` does that). Each check starts the program afresh: a local
HTTPS site on PORT and a foreign one on PORT+1 (same files, another origin)
from a test CA made for this run and trusted from outside the program
(scripts/with-trusted-ca.sh), a virtual display with a window manager, and a
private desktop whose default mail, phone and web handler records what it gets.
Pages report what they saw to their server. Prints one line per check and
ends with "N passed, N failed".
"""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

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


class Session:
    """Sites, display and desktop for the checks; torn down at the end."""

    def __init__(self, binary, port):
        self.binary = binary
        self.port = port
        self.root = tempfile.mkdtemp(prefix="qovin-e2e-")
        self.site = os.path.join(self.root, "site")
        self.reports = os.path.join(self.root, "reports.jsonl")
        self.records = os.path.join(self.root, "records")
        self.processes = []
        self.env = dict(os.environ)

    def start(self):
        subprocess.run(["bash", os.path.join(ROOT, "scripts/make-test-ca.sh"), os.path.join(self.root, "certs")],
                       check=True)
        shutil.copytree(os.path.join(HERE, "pages"), self.site)
        for file in os.listdir(os.path.join(ROOT, "demo/site")):
            # The demo's own page is opened as demo.html; index.html is
            # whichever page a check opens.
            target = "demo.html" if file == "index.html" else file
            shutil.copy(os.path.join(ROOT, "demo/site", file), os.path.join(self.site, target))
        certs = os.path.join(self.root, "certs")
        for port in (self.port, self.port + 1):
            self.spawn([sys.executable, os.path.join(ROOT, "demo/server.py"), "--port", str(port), "--site", self.site,
                        "--cert", os.path.join(certs, "server.pem"), "--key", os.path.join(certs, "server.key"),
                        "--reports", self.reports])
            if not wait_until(lambda p=port: self.listening(p), 10):
                raise RuntimeError(f"the test server did not start on port {port}")
        self.start_display()
        self.make_desktop()

    def listening(self, port):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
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
        # it gets.
        for folder in ("data/applications", "config", "system-config", "bin", "records"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        recorder = os.path.join(self.root, "bin/recorder")
        with open(recorder, "w", encoding="utf-8") as out:
            out.write(f'#!/bin/sh\nprintf "%s" "$1" > "{self.records}/record-$$"\n')
        os.chmod(recorder, 0o755)
        with open(os.path.join(self.root, "data/applications/recorder.desktop"), "w", encoding="utf-8") as out:
            out.write("[Desktop Entry]\nType=Application\nName=recorder\nNoDisplay=true\n"
                      f"Exec={recorder} %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/tel;"
                      "x-scheme-handler/ftp;x-scheme-handler/https;x-scheme-handler/http;\n")
        with open(os.path.join(self.root, "config/mimeapps.list"), "w", encoding="utf-8") as out:
            out.write("[Default Applications]\nx-scheme-handler/mailto=recorder.desktop\n"
                      "x-scheme-handler/tel=recorder.desktop\nx-scheme-handler/ftp=recorder.desktop\n"
                      "x-scheme-handler/https=recorder.desktop\nx-scheme-handler/http=recorder.desktop\n")
        self.env.update({
            "XDG_DATA_HOME": os.path.join(self.root, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
            # The engine needs the system's GSettings schemas; our
            # mimeapps.list still decides ahead of the system's defaults.
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": os.path.join(self.root, "system-config"),
            "GIO_USE_VFS": "local",
        })
        self.env.pop("GTK_USE_PORTAL", None)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if os.environ.get("QOVIN_SMOKE_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # One program run.
    def open(self, page, args=()):
        shutil.copy(os.path.join(self.site, page), os.path.join(self.site, "index.html"))
        open(self.reports, "w").close()
        shutil.rmtree(self.records, ignore_errors=True)
        os.makedirs(self.records)
        command = ["bash", os.path.join(ROOT, "scripts/with-trusted-ca.sh"),
                   os.path.join(self.root, "certs/ca.pem"), self.binary, *args]
        log = open(os.path.join(self.root, "qovin.log"), "a", encoding="utf-8")
        log.write(f"--- {page}\n")
        log.flush()
        return subprocess.Popen(command, env=self.env, stdout=log, stderr=log)

    def read_reports(self):
        with open(self.reports, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]

    def wait_report(self, kind, timeout=60, where=lambda report: True):
        def find():
            return next((r for r in self.read_reports() if r.get("kind") == kind and where(r)), None)
        return wait_until(find, timeout)

    def records_seen(self):
        result = []
        for name in sorted(os.listdir(self.records)):
            with open(os.path.join(self.records, name), encoding="utf-8") as source:
                result.append(source.read())
        return sorted(result)

    def wmctrl(self, *args):
        return subprocess.run(["wmctrl", *args], env=self.env).returncode == 0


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
        session.wmctrl("-c", "QOVIN")
        status = finish(program)
        assert status == 0, f"exit status {status} after the close request"
    finally:
        finish(program, 0)


def check_close_request_held_by_the_page(session):
    program = session.open("keepopen.html")
    try:
        assert session.wait_report("listening"), "the page never started listening"
        session.wmctrl("-c", "QOVIN")
        assert session.wait_report("released", 10), f"no close request reached the page: {session.read_reports()}"
        assert program.poll() is None, f"the window closed although the page held it (status {program.poll()})"
        session.wmctrl("-c", "QOVIN")
        status = finish(program)
        assert status == 0, f"exit status {status} after the released close request"
    finally:
        finish(program, 0)


def check_foreign_frame_cannot_reach_host(session):
    program = session.open("isolation.html")
    try:
        result = session.wait_report("isolation")
        assert result, "the isolation page never reported"
        assert result["frameTried"], f"the foreign frame did not run: {result}"
        assert result["reached"] == ["top"], f"texts that reached the host: {result}"
    finally:
        session.wmctrl("-c", "QOVIN")
        finish(program)


def check_page_closes_after_navigation(session):
    program = session.open("navigate.html")
    closing = session.wait_report("closing")
    assert closing and closing["historyLength"] == 2, closing
    status = finish(program)
    assert status == 0, f"exit status {status} after the page's own close"


def check_reload_ends_a_held_close(session):
    program = session.open("reload-held.html")
    try:
        assert session.wait_report("reloaded"), f"the page never reloaded: {session.read_reports()}"
        session.wmctrl("-c", "QOVIN")
        status = finish(program)
        assert status == 0, f"exit status {status}: the old document's close listener still held the window"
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
        # Nothing to wait for: look after a margin, and once more after it.
        for _ in range(2):
            time.sleep(1.5)
            leaked = [r for r in session.read_reports() if r.get("kind") == "leaked"]
            assert not leaked, f"window events reached the foreign document: {leaked}"
        assert session.records_seen() == [], f"the foreign page launched {session.records_seen()}"
        session.wmctrl("-c", "QOVIN")
        status = finish(program)
        assert status == 0, f"exit status {status} after the close request"
    finally:
        finish(program, 0)


def check_mail_and_phone_links_go_to_the_desktop(session):
    program = session.open("links.html")
    try:
        done = session.wait_report("links-done")
        assert done and done["stillHere"].endswith("/"), done
        seen = wait_until(lambda: len(session.records_seen()) >= 2 and session.records_seen(), 10)
        time.sleep(0.5)  # an ftp launch, which must not happen, would land by now
        assert session.records_seen() == ["mailto:someone@example.com", "tel:5550100"], seen
    finally:
        session.wmctrl("-c", "QOVIN")
        finish(program)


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
    finally:
        session.wmctrl("-c", "QOVIN")
        finish(program)


def check_blank_link_goes_to_the_desktop(session):
    program = session.open("blank-link.html")
    try:
        clicked = session.wait_report("blank-clicked")
        assert clicked, "the page never clicked its link"
        target = "https://example.com/qovin-blank?from=e2e"
        seen = wait_until(lambda: session.records_seen(), 10)
        assert seen == [target], f"the default handler got {seen}"
        here = session.wait_report("blank-still-here", 10, lambda r: r.get("documentId") == clicked["documentId"])
        assert here and here["href"] == clicked["url"], f"the view left the page: {session.read_reports()}"
        assert session.records_seen() == [target], f"the default handler got {session.records_seen()}"
    finally:
        session.wmctrl("-c", "QOVIN")
        finish(program)


def check_cookie_and_storage_survive_a_restart(session):
    tokens = []
    for run in range(2):
        program = session.open("persist.html")
        try:
            result = session.wait_report("persist")
            assert result, f"run {run + 1}: the page never reported"
            assert result["cookieNow"] == result["token"], f"run {run + 1}: the cookie was not set: {result}"
            tokens.append(result)
            session.wmctrl("-c", "QOVIN")
            status = finish(program)
            assert status == 0, f"run {run + 1}: exit status {status} after the close request"
        finally:
            finish(program, 0)
    first, second = tokens
    assert second["found"] == {"cookie": first["token"], "storage": first["token"]}, \
        f"after the restart the page found {second['found']}, expected {first['token']}"


def check_no_display_is_a_startup_failure(session):
    env = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([session.binary, "--ignored-argument"], env=env, capture_output=True, text=True,
                            timeout=30)
    assert result.returncode == 101, result
    assert result.stderr.startswith(FATAL_PREFIX), result.stderr


def check_uncreatable_data_folder_is_a_startup_failure(session):
    blocker = os.path.join(session.root, "not-a-folder")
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
    check_foreign_document_gets_no_window_events,
    check_blank_link_goes_to_the_desktop,
    check_other_origin_is_refused_but_may_signal_load,
    check_cookie_and_storage_survive_a_restart,
    check_no_display_is_a_startup_failure,
    check_uncreatable_data_folder_is_a_startup_failure,
]


def main(checks=CHECKS, description="Smoke checks of the Linux program"):
    """Runs `checks` (functions of one Session) against the program; the
    command-line arguments are the same for every check file."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--only", default="", help="run only the checks whose name contains this text")
    args = parser.parse_args()
    session = Session(os.path.abspath(args.binary), args.port)
    passed = failed = 0
    try:
        session.start()
        for check in (c for c in checks if args.only in c.__name__):
            try:
                check(session)
                passed += 1
                print(f"ok    {check.__name__}", flush=True)
            except Exception as error:  # noqa: BLE001 - every failure is reported the same way
                failed += 1
                print(f"FAIL  {check.__name__}: {error}", flush=True)
    finally:
        session.stop()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
