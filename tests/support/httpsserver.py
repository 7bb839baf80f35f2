#!/usr/bin/python3
"""A local HTTP(S) server for download tests.

Usage: httpsserver.py WORKDIR [--tls CERT KEY]

Listens on 127.0.0.1 with a port of the system's choosing and prints that port on its first
line. Routes are read from WORKDIR/routes.json before each request, so a test may change them
while the server runs; every request is appended to WORKDIR/requests.log (one JSON object a
line) before it is answered. The server ends when its standard input closes.
"""

import base64
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    workdir = "."

    def log_message(self, fmt, *args):  # the test reads requests.log, stderr stays quiet
        pass

    def _routes(self):
        try:
            with open(os.path.join(self.workdir, "routes.json"), "rb") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def _log(self):
        entry = {
            "method": self.command,
            "path": self.path,
            "authorization": self.headers.get("Authorization", ""),
        }
        with open(os.path.join(self.workdir, "requests.log"), "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")
            f.flush()

    def _serve(self, with_body):
        self._log()
        routes = self._routes()
        route = routes.get(self.path)
        if route is None:
            route = routes.get(self.path.split("?", 1)[0])
        if route is None:
            self._simple(404, b"not found", with_body)
            return
        auth = route.get("basicAuth", "")
        if auth:
            expected = "Basic " + base64.b64encode(auth.encode("utf-8")).decode("ascii")
            if self.headers.get("Authorization", "") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="test"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        body = base64.b64decode(route.get("body", ""))
        status = route.get("status", 200)
        location = route.get("location", "")
        if location and status == 200:
            status = 302
        self.send_response(status)
        if location:
            self.send_header("Location", location)
        self.send_header("Content-Type", route.get("contentType", "application/octet-stream"))
        no_length = route.get("noLength", False)
        if no_length:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not with_body:
            return
        cut = route.get("cutAfter", -1)
        if cut >= 0:
            body = body[:cut]
        chunk = route.get("chunkSize", 0) or len(body) or 1
        delay = route.get("chunkDelayMs", 0) / 1000.0
        try:
            for i in range(0, len(body), chunk):
                if i and delay:
                    time.sleep(delay)
                self.wfile.write(body[i:i + chunk])
                self.wfile.flush()
        except OSError:
            self.close_connection = True
            return
        if cut >= 0 or no_length:
            self._drop()

    def _drop(self):
        # A cut body or one that ends at the close: the peer sees the connection end here.
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _simple(self, status, body, with_body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def do_GET(self):
        self._serve(True)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length:
            self.rfile.read(length)
        self._serve(True)

    def do_HEAD(self):
        self._serve(False)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context):
        self.context = context
        super().__init__(address, handler)

    def get_request(self):
        sock, addr = super().get_request()
        if self.context is not None:
            sock.settimeout(10)
            try:
                sock = self.context.wrap_socket(sock, server_side=True)
            except (ssl.SSLError, OSError):
                # A client that refuses our certificate: drop it and keep serving.
                sock.close()
                raise
            sock.settimeout(None)
        return sock, addr

    def handle_error(self, request, client_address):
        pass


def main():
    workdir = sys.argv[1]
    context = None
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
    Handler.workdir = workdir
    server = Server(("127.0.0.1", 0), Handler, context)
    print(server.server_address[1], flush=True)
    # The closed standard input is the test's end, so no server outlives a crashed test.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
