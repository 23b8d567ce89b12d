"""Serves a folder on 127.0.0.1 and prints its address once it listens.

    python3 serve.py FOLDER PORT     (PORT 0 picks a free one)

The first line on standard output is "Serving FOLDER at http://127.0.0.1:N/".

As a web host would serve the game's site: a file's Brotli or gzip copy
(NAME.br, NAME.gz beside it) goes to a browser that takes that coding,
Brotli first, files named with their content's hash may be cached for good,
and index.html is checked again at every visit.
"""
import functools
import http.server
import os
import re
import sys

HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.endswith("/"):
            path = os.path.join(path, "index.html")
        accepted = set()
        for item in self.headers.get("Accept-Encoding", "").split(","):
            coding, _, quality = item.partition(";")
            try:
                if not quality.strip().startswith("q=") or float(quality.strip()[2:]) > 0:
                    accepted.add(coding.strip())
            except ValueError:
                pass
        coded = None
        for encoding, suffix in (("br", ".br"), ("gzip", ".gz")):
            if encoding in accepted and os.path.isfile(path) and os.path.isfile(path + suffix):
                coded = (encoding, path + suffix)
                break
        if not coded:
            return super().send_head()
        f = open(coded[1], "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coded[0])
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f

    def end_headers(self):
        name = self.path.split("?", 1)[0]
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if HASHED.search(name) else "no-cache")
        super().end_headers()

    def log_message(self, format, *args):  # quiet: one line per request is noise here
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that closes a download early is no error of ours.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(Handler, directory=folder)
    with Server(("127.0.0.1", port), handler) as server:
        print(f"Serving {folder} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
