"""The local test server answers as the playback and link tests expect it to.

Those tests read a bad stream's status text as the player's reaction to a
404, a cut transfer or a silent server; if the server itself misbehaved they
would pass or fail for the wrong reason.
"""

import http.client
import os
import socket
import time
import unittest

import harness

HOST, PORT = "127.0.0.1", int(os.environ.get("LUMORA_SERVER_URL", "http://127.0.0.1:8765").rsplit(":", 1)[1])


def get(path, headers=None, timeout=10):
    """(status, body, headers) of one GET; the body is read to where the server stopped."""
    conn = http.client.HTTPConnection(HOST, PORT, timeout=timeout)
    try:
        conn.request("GET", path, headers=headers or {})
        response = conn.getresponse()
        try:
            body = response.read()
        except http.client.IncompleteRead as cut:
            body = cut.partial
        return response.status, body, dict(response.getheaders())
    finally:
        conn.close()


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        cls.media = os.environ["LUMORA_MEDIA_DIR"]
        cls.clip_size = os.path.getsize(os.path.join(cls.media, "clip.mp4"))

    def test_paths(self):
        cases = [
            # path, status, a text the body must contain (or None)
            ("/inform.htm", 200, "Lumora"),
            ("/", 200, "Lumora"),
            ("/media/hls/index.m3u8", 200, "#EXTM3U"),
            ("/media/missing.mp4", 404, None),
            ("/no-such-page.htm", 404, None),
            ("/../cmake/Settings.cmake", 404, None),
            ("/tvguide/index.shtml", 200, "/tvguide/index.shtml"),
            ("/iq/logic.htm?x=1", 200, "/iq/logic.htm?x=1"),
            ("/jiemeng/", 200, "/jiemeng/"),
        ]
        for path, status, text in cases:
            with self.subTest(path=path):
                got, body, _ = get(path)
                self.assertEqual(got, status)
                if text is not None:
                    self.assertIn(text, body.decode("utf-8"))

    def test_media_whole_and_by_range(self):
        status, body, headers = get("/media/clip.mp4")
        self.assertEqual((status, len(body)), (200, self.clip_size))
        self.assertEqual(headers["Content-Type"], "video/mp4")
        status, body, headers = get("/media/clip.mp4", {"Range": "bytes=100-199"})
        self.assertEqual((status, len(body)), (206, 100))
        self.assertEqual(headers["Content-Range"], f"bytes 100-199/{self.clip_size}")

    def test_cut_transfer_promises_the_whole_clip_and_sends_half(self):
        status, body, headers = get("/media/cut.mp4")
        self.assertEqual(status, 200)
        self.assertEqual(int(headers["Content-Length"]), self.clip_size)
        self.assertEqual(len(body), self.clip_size // 2)

    def test_live_stream_is_paced_cut_then_unavailable_then_served_again(self):
        name = f"/live/server-test-{os.getpid()}-{time.monotonic_ns()}.ts"
        drop, down = 1.5, 3
        log = harness.ServerLog()
        since = log.mark()
        started = time.monotonic()
        status, body, headers = get(f"{name}?drop={drop}&down={down}")
        took = time.monotonic() - started
        self.assertEqual(status, 200)
        self.assertNotIn("Content-Length", headers)  # a broadcast has no length
        self.assertGreaterEqual(took, drop - 0.1)
        live_size = os.path.getsize(os.path.join(self.media, "live.ts"))
        # Paced: about the 2 s sent ahead plus the 1.5 s it ran, of the 90 s file.
        self.assertGreater(len(body), live_size * 2 / 90)
        self.assertLess(len(body), live_size * 6 / 90)

        # Asked again and again from the cut on: refused while it is down, then served again.
        refused = []

        def served():
            conn = http.client.HTTPConnection(HOST, PORT, timeout=10)
            try:
                conn.request("GET", f"{name}?drop={drop}&down={down}")
                response = conn.getresponse()
                if response.status != 200:
                    refused.append(response.status)
                    response.read()
                    return None
                return len(response.read(188 * 100))
            finally:
                conn.close()

        self.assertEqual(harness.wait_for(served, down + 15, "the live stream to be served again", interval=0.1),
                         188 * 100)
        self.assertLessEqual(set(refused), {503})
        # Judged on the server's own clock, not the test's (which would race the machine's load): the
        # cut came at least drop seconds after the first request, so every request before drop + down
        # fell into the down time and was refused, and the stream was served again no sooner.
        asked = [e["time"] for e in log.entries()[since:] if e["path"].startswith(name)]
        self.assertEqual(len(asked), 2 + len(refused))
        within = [t for t in asked[1:] if t - asked[0] < drop + down - 0.01]
        self.assertGreaterEqual(len(refused), len(within), "served again while it was down")
        self.assertGreaterEqual(asked[-1] - asked[0], drop + down - 0.01)

    def test_silent_server_does_not_answer_nor_block_others(self):
        silent = socket.create_connection((HOST, PORT), timeout=5)
        try:
            silent.sendall(b"GET /media/hang.mp4 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
            # Answered while the silent request is still held: a server that served one request at a
            # time would never answer this one (the silent one is never answered), whatever the clock.
            status, _, _ = get("/inform.htm", timeout=5)
            self.assertEqual(status, 200)
            silent.settimeout(1.5)
            with self.assertRaises(socket.timeout):
                silent.recv(1)
        finally:
            silent.close()

    def test_refused_port_refuses(self):
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((HOST, 9), timeout=5).close()


if __name__ == "__main__":
    unittest.main()
