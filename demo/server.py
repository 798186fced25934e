#!/usr/bin/env python3
"""A small HTTPS server for the demo site (and for local test sites).

Serves the files of --site over HTTPS on localhost (both 127.0.0.1 and ::1,
so the engine's choice of address does not matter), and takes reports from
the page: every POST to /report is appended as one JSON line to --reports.
GET /reports answers with the lines collected so far.

For tests: with --log-requests every GET is appended to --reports as well
(kind "request", its path and the server's clock), and a GET of a path under
/unreachable/ is answered by closing the connection, as a server that cannot
be reached would.

Also for tests: a GET of /NAME?held answers with the headers of the site's
file NAME at once and with its body only once a file NAME.release appears
in --site (at most a minute later): an engine commits a document when its
first bytes arrive, so a test chooses that moment. The server reports
{"kind": "held"} when it sends the headers and {"kind": "released"} when
it sends the body.

Python standard library only. The certificate comes from
scripts/make-test-ca.sh; the program trusts its authority from outside.
"""

import argparse
import functools
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    reports_path = None
    log_requests = False
    lock = threading.Lock()

    def append_report(self, report):
        with self.lock, open(self.reports_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(report, ensure_ascii=False) + "\n")

    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(min(length, 1 << 20))
        try:
            report = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError):
            self.send_error(400, "a report is one JSON value")
            return
        self.append_report(report)
        self.send_response(204)
        self.end_headers()

    def do_GET(self):
        if self.log_requests:
            self.append_report({"kind": "request", "path": self.path, "time": time.monotonic()})
            if self.path.startswith("/unreachable/"):
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
        address = urllib.parse.urlsplit(self.path)
        if "held" in urllib.parse.parse_qs(address.query, keep_blank_values=True):
            self.send_held(address.path.lstrip("/"))
            return
        if self.path == "/reports":
            with self.lock:
                try:
                    with open(self.reports_path, "rb") as source:
                        data = source.read()
                except FileNotFoundError:
                    data = b""
            self.send_response(200)
            self.send_header("Content-Type", "application/x-ndjson")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        super().do_GET()

    def send_held(self, name):
        site = self.directory
        if "/" in name or name.startswith(".") or not os.path.isfile(os.path.join(site, name)):
            self.send_error(404)
            return
        with open(os.path.join(site, name), "rb") as source:
            body = source.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        # The declared type stands: nothing for the engine to sniff from
        # bytes it does not have yet.
        self.send_header("X-Content-Type-Options", "nosniff")
        self.end_headers()
        self.wfile.flush()
        self.append_report({"kind": "held", "path": self.path, "time": time.time()})
        release = os.path.join(site, name + ".release")
        deadline = time.monotonic() + 60
        while not os.path.exists(release) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.append_report({"kind": "released", "path": self.path, "time": time.time()})
        self.wfile.write(body)

    def end_headers(self):
        # Every start shows the current files. An address that asks to be
        # cacheable gets revalidation only: an engine keeps a page sent with
        # no-store out of its back/forward cache, and the remote application
        # does not send it.
        cacheable = "cacheable" in urllib.parse.urlsplit(self.path).query
        self.send_header("Cache-Control", "no-cache" if cacheable else "no-store")
        super().end_headers()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        if self.server.verbose:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    verbose = False


class Server6(Server):
    address_family = socket.AF_INET6


def serve(server_class, address, handler, context, verbose):
    server = server_class(address, handler)
    server.verbose = verbose
    server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--site", required=True, help="folder to serve")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--reports", required=True, help="file that collects the page's reports")
    parser.add_argument("--log-requests", action="store_true",
                        help="record every GET in --reports; fail paths under /unreachable/")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    handler = functools.partial(Handler, directory=args.site)
    Handler.reports_path = args.reports
    Handler.log_requests = args.log_requests

    servers = [serve(Server, ("127.0.0.1", args.port), handler, context, args.verbose)]
    try:
        servers.append(serve(Server6, ("::1", args.port), handler, context, args.verbose))
    except OSError:
        pass  # no IPv6 loopback here; 127.0.0.1 is enough
    print(f"serving {args.site} on https://localhost:{args.port}/", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    for server in servers:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
