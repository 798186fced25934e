#!/usr/bin/env python3
"""The network the setup program's tests download Microsoft's bootstrapper
from: an HTTPS server for runtime.qovin.test and download.qovin.test, names
that resolve nowhere, behind an HTTP proxy on loopback that maps them to it.
A setup that does not use the system's proxy cannot reach them.

Usage: download_server.py --state DIR

DIR holds tls.pem and tls.key (the server's certificate, for both names),
download-KIND.exe (what it hands out) and test.crl (the test root's
revocation list), each read when asked for. The server writes DIR/ports
("PROXY HTTPS") once it listens and appends one line per request to
DIR/requests.log:
  proxy CONNECT HOST:PORT        a tunnel through the proxy
  fetch GET PATH (HOST)          a request inside it
  crl GET PATH                   the revocation list, asked directly or through the proxy
DIR/mode (read at each request) says how the server answers:
  KIND           /fwlink redirects to download.qovin.test, which hands out download-KIND.exe
  http-redirect  /fwlink redirects to an http:// address
  not-found      /fwlink answers 404
  stall          /fwlink never answers
  huge           the download announces 200 MB
Runs until killed.
"""
import argparse
import http.server
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time

NAMES = ("runtime.qovin.test", "download.qovin.test")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    state = parser.parse_args().state
    log_lock = threading.Lock()

    def log(line):
        with log_lock, open(os.path.join(state, "requests.log"), "a") as f:
            f.write(line + "\n")

    def mode():
        try:
            with open(os.path.join(state, "mode")) as f:
                return f.read().strip() or "signed"
        except FileNotFoundError:
            return "signed"

    def send_crl(handler):
        log("crl GET " + handler.path.split("?")[0].rsplit("/", 1)[-1])
        with open(os.path.join(state, "test.crl"), "rb") as f:
            body = f.read()
        handler.send_response(200)
        handler.send_header("Content-Type", "application/pkix-crl")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)

    class Site(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            host = self.headers.get("Host", "").split(":")[0]
            # Wine's WinHTTP names the whole address inside a tunnel.
            if "://" in self.path:
                self.path = "/" + self.path.split("://", 1)[1].split("/", 1)[-1]
            log(f"fetch GET {self.path} ({host})")
            current = mode()
            if self.path == "/fwlink":
                if current == "stall":
                    time.sleep(60)
                    return
                if current == "not-found":
                    self.send_error(404)
                    return
                scheme = "http" if current == "http-redirect" else "https"
                self.send_response(302)
                self.send_header("Location", f"{scheme}://download.qovin.test/MicrosoftEdgeWebview2Setup.exe")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if self.path == "/MicrosoftEdgeWebview2Setup.exe":
                if current == "huge":
                    self.send_response(200)
                    self.send_header("Content-Length", str(200 * 1024 * 1024))
                    self.end_headers()
                    self.wfile.write(b"\0" * 65536)
                    return
                try:
                    with open(os.path.join(state, f"download-{current}.exe"), "rb") as f:
                        body = f.read()
                except FileNotFoundError:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            self.send_error(404)

    class TlsServer(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def get_request(self):
            sock, address = super().get_request()
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(os.path.join(state, "tls.pem"), os.path.join(state, "tls.key"))
            return context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    site = TlsServer(("127.0.0.1", 0), Site)
    site_port = site.server_address[1]

    class Proxy(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_CONNECT(self):
            log(f"proxy CONNECT {self.path}")
            host = self.path.rsplit(":", 1)[0]
            if host not in NAMES:
                self.send_error(502)
                return
            upstream = socket.create_connection(("127.0.0.1", site_port))
            self.send_response(200, "Connection established")
            self.end_headers()
            self.wfile.flush()
            sockets = [self.connection, upstream]
            try:
                while True:
                    readable, _, _ = select.select(sockets, [], [], 120)
                    if not readable:
                        break
                    for s in readable:
                        data = s.recv(65536)
                        if not data:
                            return
                        (upstream if s is self.connection else self.connection).sendall(data)
            except OSError:
                pass
            finally:
                upstream.close()
                self.close_connection = True

        def do_GET(self):
            # The revocation list, asked through the proxy (absolute address)
            # or directly at this port.
            if self.path.split("?")[0].endswith("/test.crl"):
                send_crl(self)
                return
            log(f"proxy GET {self.path}")
            self.send_error(502)

    class ProxyServer(http.server.ThreadingHTTPServer):
        daemon_threads = True

    proxy = ProxyServer(("127.0.0.1", 0), Proxy)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    with open(os.path.join(state, "ports.tmp"), "w") as f:
        f.write(f"{proxy.server_address[1]} {site_port}\n")
    os.replace(os.path.join(state, "ports.tmp"), os.path.join(state, "ports"))
    proxy.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
