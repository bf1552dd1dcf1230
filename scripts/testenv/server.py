#!/usr/bin/env python3
"""Local HTTP server for Lumora's integration tests (standard library only).

Serves on 127.0.0.1 only:
  /...                  the product's pages from site/
  /media/...            the generated test media (byte ranges supported)
  /media/missing.mp4    always 404
  /media/hang.mp4       accepted, then never answered
  /media/cut.mp4        headers for the whole clip, half of its bytes, then the
                        connection is closed
  /slow/NAME            media/NAME trickled: its length at once, then 64 bytes every
                        quarter of a second (a download that takes long)
  /live/NAME.ts?drop=S&down=D[&hold=H]
                        media/live.ts sent at its own pace, as a live stream
                        without length or end; the first connection of NAME
                        is cut after S seconds (with hold, it stalls instead:
                        kept open for H seconds without a byte), and for D
                        seconds after that every request for NAME gets 503;
                        later ones are served again. A large D is a server
                        that stays down.
  web-service paths     a small page naming the path that was asked for; the
                        paths are read from cmake/Settings.cmake so they follow
                        the build's link table

Every request is appended as one JSON object per line to --log (when given),
before any answer is sent, so a test can wait for "was this page asked for".
A refused connection needs no server: use a port where nothing listens.
"""

import argparse
import html
import json
import os
import re
import sys
import threading
import time
import urllib.parse
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

CONTENT_TYPES = {
    ".htm": "text/html; charset=utf-8",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".mp4": "video/mp4",
    ".mp3": "audio/mpeg",
    ".m3u8": "application/vnd.apple.mpegurl",
    ".ts": "video/mp2t",
}

# Used when Settings.cmake cannot be read; mirrors its link table.
FALLBACK_SERVICE_PATHS = [
    "/tvguide/index.shtml", "/year.htm", "/addresscode/index.asp", "/life/forecast/index.asp",
    "/antivirus/authuser/myv3ie.html", "/download/3/", "/jiemeng/", "/iq/logic.htm", "/history/",
]


def service_prefixes(settings_path):
    """Path prefixes answered with a stub page: the first segment of each link path."""
    try:
        with open(settings_path, encoding="utf-8") as f:
            text = f.read()
        paths = re.findall(r'"\w+\|[^|"]+\|(/[^"]*)"', text)
    except OSError:
        paths = []
    prefixes = set()
    for path in paths or FALLBACK_SERVICE_PATHS:
        segment = path.strip("/").split("/")[0]
        if not segment:
            continue  # "/" is the site's own index page
        prefixes.add("/" + segment + ("/" if "/" in path.strip("/") or path.endswith("/") else ""))
    return sorted(prefixes)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, site_dir, media_dir, log_path, prefixes):
        super().__init__(address, Handler)
        self.site_dir = os.path.realpath(site_dir)
        self.media_dir = os.path.realpath(media_dir)
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.prefixes = prefixes
        self.stopping = threading.Event()
        self.live_lock = threading.Lock()
        self.live_cut_at = {}  # NAME -> when its first connection was cut (None while it runs)


class Handler(BaseHTTPRequestHandler):
    server_version = "LumoraTestServer/1"

    def log_message(self, fmt, *args):  # the JSON log replaces the stderr log
        pass

    def record(self):
        if not self.server.log_path:
            return
        entry = {
            "time": time.time(),
            "method": self.command,
            "path": self.path,
            "user_agent": self.headers.get("User-Agent", ""),
            "referer": self.headers.get("Referer", ""),
            "range": self.headers.get("Range"),
            # Every header line as received, for the tests of what a client may not send.
            "headers": [[name, value] for name, value in self.headers.items()],
        }
        with self.server.log_lock, open(self.server.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")
            f.flush()

    def do_HEAD(self):
        self.handle_request(head=True)

    def do_GET(self):
        self.handle_request(head=False)

    def handle_request(self, head):
        self.record()
        parts = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(parts.path)
        if path.startswith("/live/") and path.endswith(".ts"):
            return self.send_live(path[len("/live/"):-len(".ts")], urllib.parse.parse_qs(parts.query), head)
        if path.startswith("/slow/"):
            return self.send_slowly(path[len("/slow/"):], head)
        if path.startswith("/media/"):
            name = path[len("/media/"):]
            if name == "missing.mp4":
                return self.send_error(HTTPStatus.NOT_FOUND)
            if name == "hang.mp4":
                # Hold the connection without a byte of answer until the server stops.
                self.server.stopping.wait(600)
                self.close_connection = True
                return None
            if name == "cut.mp4":
                return self.send_cut(os.path.join(self.server.media_dir, "clip.mp4"), head)
            return self.send_file(self.server.media_dir, name, head)
        local = self.resolve(self.server.site_dir, path.lstrip("/") or "index.htm")
        if local and os.path.isdir(local):
            local = os.path.join(local, "index.htm")
        if local and os.path.isfile(local):
            return self.send_file(self.server.site_dir, os.path.relpath(local, self.server.site_dir), head)
        if any(path == p.rstrip("/") or path.startswith(p) for p in self.server.prefixes):
            return self.send_service_page(path, head)
        return self.send_error(HTTPStatus.NOT_FOUND)

    def send_slowly(self, name, head):
        full = self.resolve(self.server.media_dir, name)
        if not full or not os.path.isfile(full):
            return self.send_error(HTTPStatus.NOT_FOUND)
        with open(full, "rb") as f:
            data = f.read()
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if head:
            return None
        try:
            for at in range(0, len(data), 64):
                if self.server.stopping.wait(0.25):
                    break
                self.wfile.write(data[at:at + 64])
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up: what a cancel does
        return None

    @staticmethod
    def resolve(root, relative):
        full = os.path.realpath(os.path.join(root, relative))
        return full if full == root or full.startswith(root + os.sep) else None

    def send_file(self, root, relative, head):
        full = self.resolve(root, relative)
        if not full or not os.path.isfile(full):
            return self.send_error(HTTPStatus.NOT_FOUND)
        size = os.path.getsize(full)
        ctype = CONTENT_TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream")
        start, end = 0, size - 1
        status = HTTPStatus.OK
        wanted = self.headers.get("Range", "")
        match = re.fullmatch(r"bytes=(\d*)-(\d*)", wanted.strip())
        if match and size > 0 and (match.group(1) or match.group(2)):
            if match.group(1):
                start = int(match.group(1))
                end = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
            else:  # the last N bytes
                start = max(0, size - int(match.group(2)))
            if start > end or start >= size:
                self.send_response(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE)
                self.send_header("Content-Range", f"bytes */{size}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            status = HTTPStatus.PARTIAL_CONTENT
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        if status == HTTPStatus.PARTIAL_CONTENT:
            self.send_header("Content-Range", f"bytes {start}-{end}/{size}")
        self.end_headers()
        if head:
            return None
        with open(full, "rb") as f:
            f.seek(start)
            remaining = end - start + 1
            try:
                while remaining > 0:
                    chunk = f.read(min(65536, remaining))
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    remaining -= len(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the player closed the connection: normal when it seeks or stops
        return None

    def send_cut(self, full, head):
        if not os.path.isfile(full):
            return self.send_error(HTTPStatus.NOT_FOUND)
        size = os.path.getsize(full)
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if not head:
            with open(full, "rb") as f:
                try:
                    self.wfile.write(f.read(size // 2))
                    self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    pass
        self.close_connection = True
        return None

    def send_live(self, name, query, head):
        drop = float(query.get("drop", ["0"])[0])
        down = float(query.get("down", ["0"])[0])
        hold = float(query.get("hold", ["0"])[0])
        now = time.monotonic()
        with self.server.live_lock:
            first = name not in self.server.live_cut_at
            if first:
                self.server.live_cut_at[name] = None
            cut_at = self.server.live_cut_at[name]
        if not first and (cut_at is None or now < cut_at + down):
            return self.send_error(HTTPStatus.SERVICE_UNAVAILABLE)
        full = os.path.join(self.server.media_dir, "live.ts")
        if not os.path.isfile(full):
            return self.send_error(HTTPStatus.NOT_FOUND)
        # No length and no ranges: the player can only read on, as from a broadcast.
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "video/mp2t")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.close_connection = True
        if head:
            return None
        rate = os.path.getsize(full) / 90.0  # bytes per second of the 90 s file
        lead = 2.0  # seconds sent ahead, as a broadcast's buffer
        started = time.monotonic()
        sent = 0
        try:
            with open(full, "rb") as f:
                while not self.server.stopping.is_set():
                    elapsed = time.monotonic() - started
                    if first and drop and elapsed >= drop:
                        with self.server.live_lock:
                            self.server.live_cut_at[name] = time.monotonic()
                        self.wfile.flush()
                        if hold:
                            self.server.stopping.wait(hold)
                        break
                    if sent > (elapsed + lead) * rate:
                        time.sleep(0.05)
                        continue
                    chunk = f.read(16 * 188)
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    sent += len(chunk)
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        if first:
            with self.server.live_lock:
                if self.server.live_cut_at[name] is None:  # ended before its drop
                    self.server.live_cut_at[name] = time.monotonic()
        return None

    def send_service_page(self, path, head):
        body = (
            "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<title>服务测试页</title></head><body>"
            f"<h1>服务测试页</h1><p>请求的路径：<code id=\"path\">{html.escape(self.path)}</code></p>"
            "</body></html>"
        ).encode("utf-8")
        self.send_response(HTTPStatus.OK)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body)
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--site", default=os.path.join(REPO, "site"))
    parser.add_argument("--media", default=os.path.join(REPO, "build", "testmedia"))
    parser.add_argument("--log", help="append one JSON line per request to this file")
    parser.add_argument("--ready-file", help="write the port here once listening")
    args = parser.parse_args()

    prefixes = service_prefixes(os.path.join(REPO, "cmake", "Settings.cmake"))
    try:
        server = Server(("127.0.0.1", args.port), args.site, args.media, args.log, prefixes)
    except OSError as e:
        print(f"server.py: cannot listen on 127.0.0.1:{args.port}: {e}", file=sys.stderr)
        return 1
    if args.ready_file:
        with open(args.ready_file + ".tmp", "w") as f:
            f.write(str(server.server_address[1]))
        os.replace(args.ready_file + ".tmp", args.ready_file)
    print(f"server.py: serving {args.site} and {args.media} on http://127.0.0.1:{server.server_address[1]}/",
          file=sys.stderr)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
