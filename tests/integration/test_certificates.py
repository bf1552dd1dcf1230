"""Certificates of https streams, on the real program and the real prober: a server on 127.0.0.1
whose certificate nobody vouches for (made for the run, signed by itself) never gets a request
from either, so the cookie a channel carries never reaches it. The player says "服务器证书不受信任";
`lumora-catalogue probe` reports "certificate not trusted"."""

import socket
import ssl
import subprocess
import tempfile
import threading
import unittest
from pathlib import Path

import harness
from player_session import ChannelSession

COOKIE = "session=secret"


class SelfSignedServer:
    """An https server with a self-signed certificate for 127.0.0.1. It counts the connections made
    to it and keeps whatever arrives once a TLS handshake succeeded (the request line, the cookie),
    answering it with a 404."""

    def __init__(self, folder):
        folder = Path(folder)
        cert, key = folder / "cert.pem", folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-keyout", str(key), "-out", str(cert), "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(str(cert), str(key))
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.accepted = 0
        self.finished = 0
        self.received = []
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://127.0.0.1:{self.port}{path}"

    def serve(self):
        while not self.stopping:
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self.lock:
                self.accepted += 1
            threading.Thread(target=self.handle, args=(conn,), daemon=True).start()

    def handle(self, conn):
        conn.settimeout(10)
        try:
            with self.context.wrap_socket(conn, server_side=True) as tls:
                data = b""
                while b"\r\n\r\n" not in data:
                    chunk = tls.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                if data:  # a client that refused the certificate closes without a byte
                    with self.lock:
                        self.received.append(data)
                tls.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        except (OSError, ssl.SSLError):
            pass  # the client gave up on the handshake: nothing was sent
        finally:
            conn.close()
            with self.lock:
                self.finished += 1

    def settled(self, timeout=10):
        """Waits until at least one connection came and every one has ended; returns what arrived."""
        def done():
            with self.lock:
                return self.accepted > 0 and self.finished == self.accepted
        harness.wait_for(done, timeout, "a connection to the https server, and its end")
        with self.lock:
            return list(self.received)

    def close(self):
        self.stopping = True
        self.thread.join(5)
        self.listener.close()


class CertificateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-certificates-")
        self.server = SelfSignedServer(self.folder.name)
        self.address = self.server.url("/live.ts") + "|Cookie=" + COOKIE.replace("=", "%3D")

    def tearDown(self):
        self.server.close()
        self.folder.cleanup()

    def test_player_refuses_a_self_signed_server_before_any_request_and_says_why(self):
        s = ChannelSession(Path(self.folder.name) / "app", [("自签", self.address)])
        try:
            since = s.open_channel(0)
            s.trace.wait(r"error .*", 30, since)
            errors = [w for w, _ in s.trace.lines()[since:] if w.startswith("error")]
            received = self.server.settled()
            self.assertEqual(received, [], "the server got a request from the player")
            self.assertEqual(errors[:1], ["error 服务器证书不受信任"])
        finally:
            s.close()

    def test_probe_reports_the_certificate_and_sends_no_request(self):
        listing = harness.write_catalogue(Path(self.folder.name) / "DEZUV.dll",
                                          [("0", "自签", self.address, "M"), ("1", "end", "", "F")])
        done, verdicts = harness.probe(listing)
        received = self.server.settled()
        self.assertEqual(received, [], "the server got a request from the prober")
        self.assertEqual(verdicts, {"自签": ("dead", "certificate not trusted")}, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
