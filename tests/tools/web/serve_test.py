"""tools/web/serve.py: each file in the best coding the client takes, with headers that say so."""

import email.utils
import http.client
import importlib.util
import os
import sys
import tempfile
import threading
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
spec = importlib.util.spec_from_file_location("serve", os.path.join(ROOT, "tools", "web", "serve.py"))
serve = importlib.util.module_from_spec(spec)
spec.loader.exec_module(serve)

# A page folder: the wasm with both copies, the script with gzip's only, the page with none.
FILES = {
    "index.html": b"<!doctype html><title>page</title>",
    "game.wasm": b"\0asm plain",
    "game.wasm.br": b"brotli bytes",
    "game.wasm.gz": b"gzip bytes",
    "page.js": b"// plain",
    "page.js.gz": b"gzip of the script",
    "icons/icon.png": b"\x89PNG not really",
    "site.webmanifest": b"{}",
}


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The page folder and, beside it, a file which no address may reach: both in a folder of
        # this run's own, as other runs share the system's temporary folder.
        cls.work = tempfile.TemporaryDirectory()
        page = os.path.join(cls.work.name, "page")
        for name, data in FILES.items():
            path = os.path.join(page, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
        with open(os.path.join(cls.work.name, "secret-beside-page"), "wb") as out:
            out.write(b"secret")
        cls.server = serve.make_server(page)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.work.cleanup()

    def get(self, path, method="GET", **headers):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1])
        connection.request(method, path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_codings(self):
        cases = [
            # path, Accept-Encoding, body, Content-Encoding, Content-Type
            ("/game.wasm", "br", FILES["game.wasm.br"], "br", "application/wasm"),
            ("/game.wasm", "gzip, deflate, br", FILES["game.wasm.br"], "br", "application/wasm"),
            ("/game.wasm", "gzip", FILES["game.wasm.gz"], "gzip", "application/wasm"),
            ("/game.wasm", "br;q=0, gzip", FILES["game.wasm.gz"], "gzip", "application/wasm"),
            ("/game.wasm", "BR", FILES["game.wasm.br"], "br", "application/wasm"),
            ("/game.wasm", None, FILES["game.wasm"], None, "application/wasm"),
            ("/game.wasm", "identity", FILES["game.wasm"], None, "application/wasm"),
            ("/game.wasm", "br;q=x", FILES["game.wasm"], None, "application/wasm"),
            ("/page.js", "br", FILES["page.js"], None, "text/javascript; charset=utf-8"),
            ("/page.js", "br, gzip", FILES["page.js.gz"], "gzip", "text/javascript; charset=utf-8"),
            ("/page.js?v=2", "gzip", FILES["page.js.gz"], "gzip", "text/javascript; charset=utf-8"),
            ("/", "br", FILES["index.html"], None, "text/html; charset=utf-8"),
            ("/index.html?args=-x", None, FILES["index.html"], None, "text/html; charset=utf-8"),
            ("/icons/icon.png", "br", FILES["icons/icon.png"], None, "image/png"),
            ("/site.webmanifest", None, FILES["site.webmanifest"], None,
             "application/manifest+json"),
            # A compressed copy asked for by its own name is that file, as it is.
            ("/game.wasm.br", "br", FILES["game.wasm.br"], None, "application/octet-stream"),
        ]
        for path, accept, body, encoding, content_type in cases:
            with self.subTest(path=path, accept=accept):
                headers = {"Accept-Encoding": accept} if accept else {}
                response, got = self.get(path, **headers)
                self.assertEqual(response.status, 200)
                self.assertEqual(got, body)
                self.assertEqual(response.getheader("Content-Encoding"), encoding)
                self.assertEqual(response.getheader("Content-Type"), content_type)
                self.assertEqual(response.getheader("Content-Length"), str(len(body)))
                self.assertEqual(response.getheader("Vary"), "Accept-Encoding")

    def test_head_sends_headers_only(self):
        response, body = self.get("/game.wasm", method="HEAD", **{"Accept-Encoding": "br"})
        self.assertEqual((response.status, body), (200, b""))
        self.assertEqual(response.getheader("Content-Length"), str(len(FILES["game.wasm.br"])))

    def test_unchanged_file_is_not_sent_again(self):
        response, _ = self.get("/game.wasm")
        since = response.getheader("Last-Modified")
        response, body = self.get("/game.wasm", **{"If-Modified-Since": since})
        self.assertEqual((response.status, body), (304, b""))
        earlier = email.utils.formatdate(0, usegmt=True)
        response, body = self.get("/game.wasm", **{"If-Modified-Since": earlier})
        self.assertEqual((response.status, body), (200, FILES["game.wasm"]))

    def test_refusals(self):
        for path in ("/missing.js", "/../secret-beside-page", "/%2e%2e/secret-beside-page",
                     "/..%2fsecret-beside-page", "/icons/..%2F..%2Fsecret-beside-page",
                     "/icons/../../secret-beside-page", "//../secret-beside-page",
                     "/index.html%00"):
            with self.subTest(path=path):
                response, body = self.get(path)
                self.assertEqual(response.status, 404)
                self.assertNotIn(b"secret", body)

    def test_folder_without_slash_redirects(self):
        response, _ = self.get("/icons")
        self.assertEqual(response.status, 301)
        self.assertEqual(response.getheader("Location"), "/icons/")


if __name__ == "__main__":
    unittest.main()
