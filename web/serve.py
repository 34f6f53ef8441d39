"""Serves the built web page on 127.0.0.1 and prints its address.

With the headers of cross-origin isolation (COOP and COEP), which the page needs to share memory
with the worker that runs the interpreter; with --plain, without them, as a static host that
cannot set headers serves it.
"""
import argparse
import functools
import http.server


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
    }

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--port", type=int, default=8000, help="0 takes any free port")
    parser.add_argument("--plain", action="store_true", help="no isolation headers")
    options = parser.parse_args()
    handler = functools.partial(PageHandler, directory=options.folder)
    PageHandler.isolated = not options.plain
    with http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler) as server:
        print(f"VELK is served at http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
