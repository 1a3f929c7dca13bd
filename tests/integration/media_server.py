#!/usr/bin/env python3
"""A small HTTP server on loopback for the web media tests, serving files of one folder with
HEAD and Range, and faults chosen by the first path part:
  /ok/NAME   the file as it is
  /cut/NAME  the first GET of a file stops half-way (the length announced in full); later
             requests are served whole
  /bad/NAME  the file with its bytes changed (same length)
  /stall/NAME  every GET sends half of the file (the length announced in full), then nothing
             more for two minutes before the connection closes
  /endless/NAME  HEAD announces 1,000 bytes; GET sends a body without a length that goes on
             until the client stops reading (at most ENDLESS_LIMIT bytes, or until a write has
             waited five seconds), then logs "SENT PATH BYTES"
  /notfound/NAME  404 with an empty body, also for a file that is there
  /badrange/NAME  206 whose Content-Range starts 1,024 bytes after the byte asked for (the
             start of the file without a Range header), with the body from there
Every request is logged as "METHOD PATH RANGE" to the log file. With a certificate and its key
(PEM files) the server speaks HTTPS only.
Usage: media_server.py FOLDER PORT LOG [CERT KEY]"""
import http.server
import os
import socket
import ssl
import sys
import threading
import time

root, port, log_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
cut_done = set()
lock = threading.Lock()
ENDLESS_LIMIT = 256 * 1024 * 1024
MODES = ("ok", "cut", "bad", "stall", "endless", "notfound", "badrange")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def body(self):
        parts = self.path.lstrip("/").split("/", 1)
        if len(parts) != 2 or parts[0] not in MODES or parts[0] == "notfound":
            return None, None
        path = os.path.join(root, os.path.basename(parts[1]))
        if not os.path.isfile(path):
            return None, None
        with open(path, "rb") as f:
            data = f.read()
        if parts[0] == "bad":
            data = bytes(b ^ 0x5A for b in data)
        return parts[0], data

    def log(self, line):
        with lock, open(log_file, "a") as log:
            log.write(line + "\n")

    def endless(self, with_body):
        self.send_response(200)
        if not with_body:
            self.send_header("Content-Length", "1000")
        self.send_header("Connection", "close")
        self.end_headers()
        if not with_body:
            return
        self.connection.settimeout(5)
        chunk = os.urandom(64 * 1024)
        sent = 0
        try:
            while sent < ENDLESS_LIMIT:
                self.wfile.write(chunk)
                sent += len(chunk)
            self.wfile.flush()
        except (OSError, socket.timeout):
            pass
        self.log("SENT %s %d" % (self.path, sent))
        self.close_connection = True

    def answer(self, with_body):
        self.log("%s %s %s" % (self.command, self.path, self.headers.get("Range", "-")))
        mode, data = self.body()
        if mode == "endless":
            self.endless(with_body)
            return
        if data is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        start = 0
        status = 200
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-"):
            start = int(wanted[6:-1])
            status = 206
        if mode == "badrange":
            start = min(start + 1024, len(data))
            status = 206
        part = data[start:]
        self.send_response(status)
        self.send_header("Content-Length", str(len(part)))
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        if not with_body:
            return
        if mode == "cut":
            with lock:
                first = self.path not in cut_done
                cut_done.add(self.path)
            if first:
                self.wfile.write(part[: len(part) // 2])
                self.wfile.flush()
                self.connection.shutdown(2)
                return
        if mode == "stall":
            self.wfile.write(part[: len(part) // 2])
            self.wfile.flush()
            time.sleep(120)
            return
        self.wfile.write(part)

    def do_HEAD(self):
        self.answer(False)

    def do_GET(self):
        self.answer(True)


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
server.handle_error = lambda request, address: None   # refused handshakes, closed connections
if len(sys.argv) == 6:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    # The handshake runs in the request's thread, so a client that refuses the certificate
    # holds up no one else.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
server.serve_forever()
