#!/usr/bin/python3
"""Small HTTP server for the update tests: serves the folder given as the first
argument on 127.0.0.1 at a free port and prints "Serving HTTP on 127.0.0.1 port N"
first. Some addresses answer as a broken or hostile server would, with bodies
made while they are sent (nothing large is stored):
  .../truncated.bin          announces 100000 bytes and sends 1000
  /huge/...                  announces 2 GiB and sends it
  /endless/...               sends bytes without announcing a length, until the client stops
  /slow/...                  sends one byte every half second, without end
  /bignews/...               update information whose news text has 150 MB"""
import functools
import http.server
import sys
import time

CHUNK = 64 * 1024


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def head(self, length=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.flush()

    def stream(self, pieces):
        try:
            for piece in pieces:
                self.wfile.write(piece)
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def do_GET(self):
        if self.path.endswith("/truncated.bin"):
            self.head(100000)
            self.stream([b"x" * 1000])
            return
        if self.path.startswith("/huge/"):
            total = 2 * 1024 ** 3
            self.head(total)
            self.stream(b"<" * CHUNK for _ in range(total // CHUNK))
            return
        if self.path.startswith("/endless/"):
            self.head()
            self.stream(b"<" * CHUNK for _ in iter(int, 1))
            return
        if self.path.startswith("/slow/"):
            self.head()

            def trickle():
                while True:
                    yield b"<"
                    time.sleep(0.5)
            self.stream(trickle())
            return
        if self.path.startswith("/bignews/"):
            head = b"<?xml version=\"1.0\"?><Webinfo><News><Message>"
            tail = b"</Message><FurtherInfoURL>x.example</FurtherInfoURL></News></Webinfo>"
            size = 150 * 1000 * 1000
            self.head(len(head) + size + len(tail))
            self.stream([head] + [b"a" * CHUNK] * (size // CHUNK) + [b"a" * (size % CHUNK), tail])
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print("Serving HTTP on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
