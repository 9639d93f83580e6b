#!/usr/bin/env python3
"""Serves Veerbird's web page from this machine, with the pre-compressed copies the build wrote.

    python3 serve.py [FOLDER] [--port N] [--bind ADDRESS]

FOLDER is the page's folder: by default the one this script is in (it sits in the page's folder
of a build, build-web/web/, and in the web zip). Then open the address it prints. A request whose
Accept-Encoding takes br or gzip gets FILE.br or FILE.gz where the folder has one, with the
Content-Encoding that says so; everything else is served as it is. Python's standard library
only.
"""

import argparse
import email.utils
import functools
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".py": "text/plain; charset=utf-8",
    ".copyright": "text/plain; charset=utf-8",
    "": "text/plain; charset=utf-8",  # LICENSE
}
# Preferred first; each with the file name's ending of its copy.
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]


def accepted_encodings(header):
    """The content codings an Accept-Encoding header takes (those not refused with q=0)."""
    taken = set()
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name and quality > 0:
            taken.add(name.strip().lower())
    return taken


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """Files of the page folder, each in the best coding the client takes that exists."""

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        base, ending = os.path.splitext(path)
        content_type = TYPES.get(ending, "application/octet-stream")
        taken = accepted_encodings(self.headers.get("Accept-Encoding"))
        encoding, sent = None, path
        if ending not in (".br", ".gz"):
            for name, suffix in ENCODINGS:
                if name in taken and os.path.isfile(path + suffix):
                    encoding, sent = name, path + suffix
                    break
        try:
            body = open(sent, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(body.fileno())
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    body.close()
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        self.send_header("Vary", "Accept-Encoding")
        # Revalidated on every load, so that a new build shows at once.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return body

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


class PageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    verbose = True

    def handle_error(self, request, client_address):
        # A browser that stops a download it no longer needs is no fault of the server's.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def make_server(folder, bind="127.0.0.1", port=0, verbose=False):
    """A server of folder on bind:port (0: a free port), not yet serving."""
    handler = functools.partial(PageHandler, directory=folder)
    server = PageServer((bind, port), handler)
    server.verbose = verbose
    return server


def main(argv):
    parser = argparse.ArgumentParser(description="Serves Veerbird's web page.")
    parser.add_argument("folder", nargs="?", default=os.path.dirname(os.path.abspath(__file__)),
                        help="the page's folder (default: this script's)")
    parser.add_argument("--port", type=int, default=8000, help="the port (default 8000; 0: any)")
    parser.add_argument("--bind", default="127.0.0.1",
                        help="the address to listen on (default 127.0.0.1, this machine only)")
    options = parser.parse_args(argv)
    folder = os.path.abspath(options.folder)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print(f"serve.py: {folder} holds no index.html: give the page's folder "
              "(build-web/web, or the unpacked web zip)", file=sys.stderr)
        return 2
    try:
        server = make_server(folder, options.bind, options.port, verbose=True)
    except OSError as error:
        print(f"serve.py: cannot listen on {options.bind}:{options.port}: {error.strerror}",
              file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    print(f"Serving {folder} at http://{host}:{port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
