"""Serves the built page (ui/dist) over http://127.0.0.1 for Chromium, with
a stand-in for the bridge the desktop shell injects.

What differs from the shell: the page comes over loopback HTTP instead of
the in-memory app:// scheme; window.kinfolio is defined by a classic script
tag inserted in index.html before the page's module script, instead of a
user script injected at document start; the stand-in answers
check_has_master_password with false at once (the shell asks the core,
which looks for a database in a fresh HOME) and rejects every other command;
no Content-Security-Policy header is sent.

Prints the port on the first line of standard output, then serves until
killed.
"""
import http.server
import os
import sys

BRIDGE_PATH = "/bench-bridge.js"
BRIDGE = b"""window.kinfolio = Object.freeze({
  invoke(cmd, args) {
    if (cmd === "check_has_master_password") return Promise.resolve(false);
    return Promise.reject(new Error("not available in the benchmark: " + cmd));
  },
});
"""


def make_handler(root):
    index = open(os.path.join(root, "index.html"), "rb").read()
    tag = b'<script src="' + BRIDGE_PATH.encode() + b'"></script>\n    '
    at = index.find(b"<script")
    index = index[:at] + tag + index[at:] if at >= 0 else index.replace(b"</head>", tag + b"</head>")

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def _send(self, body, content_type):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path in ("/", "/index.html"):
                self._send(index, "text/html; charset=utf-8")
            elif path == BRIDGE_PATH:
                self._send(BRIDGE, "text/javascript")
            else:
                super().do_GET()

        do_HEAD = do_GET

        def log_message(self, *args):
            pass

    return Handler


def main():
    root = os.path.abspath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(root))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
