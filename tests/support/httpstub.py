"""A tiny HTTP server for tests, bound to 127.0.0.1 on a free port.

Usage: httpstub.py ROUTES.json LOG.txt
ROUTES maps "METHOD /raw/path?query" (or "METHOD /raw/path", matching any query) to
{"status": 200, "body": "text", "headers": {...}}. Unknown paths answer 404.
Every request line is appended to LOG as "METHOD raw-path". The chosen port is printed on stdout.
"""
import json
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

routes_file, log_file = sys.argv[1], sys.argv[2]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        body_in = self.rfile.read(length) if length else b""
        with open(log_file, "a", encoding="utf-8") as log:
            log.write(f"{method} {self.path}\n")
        with open(routes_file, encoding="utf-8") as f:
            routes = json.load(f)
        route = routes.get(f"{method} {self.path}") or routes.get(f"{method} {self.path.split('?')[0]}")
        if route is None:
            route = {"status": 404, "body": "not found"}
        body = route.get("body", "")
        data = bytes.fromhex(route["hex"]) if "hex" in route else body.encode(route.get("encoding", "utf-8"))
        self.send_response(route.get("status", 200))
        for k, v in route.get("headers", {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
