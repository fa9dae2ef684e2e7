#!/usr/bin/env python3
"""A site on another loopback port, as any program of this machine may run
one: it serves the files beside it and records every request it receives
(method, path and headers, one JSON object a line) into the file named as
its argument, so that the test can replay what a learner's browser gave it.

    python3 foreign_server.py RECORD_FILE      prints "port N" once listening
"""
import functools
import http.server
import json
import os
import sys


class RecordingHandler(http.server.SimpleHTTPRequestHandler):
    def record(self):
        entry = {"method": self.command, "path": self.path, "headers": list(self.headers.items())}
        with open(sys.argv[1], "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def do_GET(self):
        self.record()
        super().do_GET()

    def do_POST(self):
        self.record()
        length = min(int(self.headers.get("Content-Length") or 0), 1 << 20)
        self.rfile.read(length)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    handler = functools.partial(RecordingHandler, directory=os.path.dirname(os.path.abspath(__file__)))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
