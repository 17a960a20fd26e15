#!/usr/bin/env python3
"""Serves the built page (build-web/site/) on 127.0.0.1 with the precompressed copy of each file the
browser accepts (FILE.br, then FILE.gz, beside FILE), its own type and Vary: Accept-Encoding.

    serve.py SITE_DIR PORT
"""
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".webmanifest": "application/manifest+json", ".png": "image/png", ".ico": "image/x-icon"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        name = os.path.basename(path)
        if name.endswith((".br", ".gz")) or not os.path.isfile(path):
            self.send_error(404, "Not found")
            return None
        accepted = {part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")}
        encoding, body = None, path
        for enc, suffix in ENCODINGS:
            if enc in accepted and os.path.isfile(path + suffix):
                encoding, body = enc, path + suffix
                break
        f = open(body, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        # The page and its service worker are asked for again at every start (a new build is seen at once).
        if name in ("index.html", "sw.js"):
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    site, port = argv[1], int(argv[2])
    handler = lambda *a, **k: Handler(*a, directory=site, **k)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
