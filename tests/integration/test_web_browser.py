"""The embedded web browser treats pages as untrusted: a page reads no local file (only the
program's own pages may read the files they are made of), opens no window or dialog of its
own, and a link meant for a new window opens in the frame. When the web engine or the media
player is missing, the program says the component is missing, hands the download page to the
desktop and ends; when either, loaded after the window showed, does not come up, it says the
same and ends.
"""

import base64
import os
import shutil
import tempfile
import unittest
from pathlib import Path

import harness
from harness import CAPTION, MAIN_WINDOW_SIZE, Program
from test_window import MainWindow, click

SERVER = os.environ.get("LUMORA_SERVER_URL", "http://127.0.0.1:8765")
CATEGORY_0 = (42, 34)
CHANNEL = [(49, 416), (122, 416), (195, 416)]  # lblUrl(0) to lblUrl(2)
BROWSER_POINT = (300, 200)  # inside the player frame, where the browser shows

# Tries to read a file beside it and shows the outcome as its colour. (A local page cannot
# tell a server anything: it reaches no remote address at all.)
FILE_PROBE = """<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title></head><body><script>
var colour = "rgb(200, 0, 200)";
try {
  var request = new XMLHttpRequest();
  request.open("GET", "secret.txt", false);
  request.send();
  if (request.responseText.indexOf("SECRET") >= 0) colour = "rgb(0, 200, 0)";
} catch (e) {
  colour = "rgb(200, 0, 0)";
}
document.documentElement.style.background = colour;
</script></body></html>
"""
READ = (0, 200, 0)
NOT_READ = {(200, 0, 0), (200, 0, 200)}

# Shows a dialog and opens a window from its script, and is one big link meant for a new window.
WINDOW_PROBE = """<!doctype html>
<html><head><meta charset="utf-8"><title>windows</title></head><body style="margin:0">
<a href="{server}/jiemeng/?via=new-window" target="_blank"
   style="display:block;width:100%;height:100vh;background:#fc0">link</a>
<script>
alert("from the page");
window.open("{server}/history/?via=window-open");
new Image().src = "{server}/iq/logic.htm?probe=windows";
</script></body></html>
"""


def catalogue_bytes(rows):
    text = "".join(f"{cat};;;;{title};;{address};;{kind}\r\n" for cat, title, address, kind in rows)
    return text.encode("gbk")


def write_probe(folder):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "secret.txt").write_text("SECRET\n", encoding="utf-8")
    page = folder / "probe.htm"
    page.write_text(FILE_PROBE, encoding="utf-8")
    return page.as_uri()


def data_address(html):
    """The page as a data: address, which a channel list row can carry (no ";;" in base64)."""
    return "data:text/html;base64," + base64.b64encode(html.encode("utf-8")).decode("ascii")


class UntrustedPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="lumora-web-"))
        self.addCleanup(lambda: shutil.rmtree(self.folder, ignore_errors=True))

    def reports(self, log, since, query):
        return [e["path"] for e in log.entries()[since:] if query in e["path"]]

    def test_pages_read_no_files_but_their_own_and_open_no_windows(self):
        app = self.folder / "app"
        exe = harness.copy_player(app, catalogue=catalogue_bytes([
            ("0", "own", write_probe(app / "site" / "probe"), "F"),
            ("0", "outside", write_probe(self.folder / "elsewhere"), "F"),
            ("0", "windows", data_address(WINDOW_PROBE.format(server=SERVER)), "F"),
            ("1", "other", SERVER + "/index.htm", "F"),
            ("2", "end", "", "F"),
        ]))
        log = harness.ServerLog()
        since = log.mark()
        with Program(exe) as program:
            window = MainWindow(program)
            click(window.wid, CATEGORY_0)
            outcome = {}
            for index, name in enumerate(("own", "outside")):
                click(window.wid, CHANNEL[index])

                def probed():
                    shot = harness.screenshot(window.wid, f"web-probe-{name}")
                    colour = harness.pixel(shot, *BROWSER_POINT)
                    return colour if colour == READ or colour in NOT_READ else None

                outcome[name] = harness.wait_for(probed, 30, f"the {name} page to show its outcome")
            self.assertEqual(outcome["own"], READ, "the program's own page could not read its own file")
            self.assertIn(outcome["outside"], NOT_READ, "a page from elsewhere read a local file")

            click(window.wid, CHANNEL[2])
            harness.wait_for(lambda: self.reports(log, since, "probe=windows"), 30, "the window probe to run")
            # Its link for a new window opens in the frame.
            click(window.wid, BROWSER_POINT)
            harness.wait_for(lambda: self.reports(log, since, "via=new-window"), 30, "the link to open in the frame")
            self.assertEqual(harness.windows_of(program.pid), [window.wid], "a window besides the main one")
            self.assertEqual(self.reports(log, since, "via=window-open"), [], "a script opened a window")


class WebEngineMissingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_missing_engine_shows_the_message_opens_the_download_page_and_ends(self):
        # The web engine's helper process and the libraries of the engine and of the media player are
        # all looked for before the window shows.
        for missing in ("helper process", "liblumora_web.so", "liblumora_mpv.so"):
            with self.subTest(missing=missing):
                folder = Path(tempfile.mkdtemp(prefix="lumora-noweb-"))
                self.addCleanup(lambda f=folder: shutil.rmtree(f, ignore_errors=True))
                exe = harness.copy_player(folder / "app", catalogue=harness.bin_path("DEZUV.dll").read_bytes())
                env = {}
                if missing == "helper process":
                    env["QTWEBENGINEPROCESS_PATH"] = str(folder / "missing" / "QtWebEngineProcess")
                else:
                    (exe.parent / "plugins" / missing).unlink()
                self.check_message_and_end(folder, exe, env, main_window_first=False)

    def test_library_that_fails_to_load_after_the_window_shows_the_message_and_ends(self):
        for library in ("liblumora_web.so", "liblumora_mpv.so"):
            with self.subTest(library=library):
                folder = Path(tempfile.mkdtemp(prefix="lumora-badlib-"))
                self.addCleanup(lambda f=folder: shutil.rmtree(f, ignore_errors=True))
                exe = harness.copy_player(folder / "app", catalogue=harness.bin_path("DEZUV.dll").read_bytes())
                (exe.parent / "plugins" / library).write_bytes(b"not a library\n")
                self.check_message_and_end(folder, exe, {}, main_window_first=True)

    def check_message_and_end(self, folder, exe, env, main_window_first):
        # A desktop handler that only writes down what it was given: its arguments, one a line,
        # and whether it inherited the player's own choice of Qt Quick renderer.
        opened = folder / "opened.txt"
        inherited = folder / "environment.txt"
        handler = folder / "bin" / "xdg-open"
        handler.parent.mkdir()
        handler.write_text(f'#!/bin/sh\nprintf "%s\\n" "${{QT_QUICK_BACKEND-unset}}" > "{inherited}"\n'
                           f'for a in "$@"; do printf "%s\\n" "$a" >> "{opened}"; done\n')
        handler.chmod(0o755)
        self.assertNotIn("QT_QUICK_BACKEND", os.environ, "the test needs the variable unset")
        env = {**env, "PATH": f"{handler.parent}{os.pathsep}{os.environ['PATH']}"}

        with Program(exe, extra_env=env) as program:
            main_seen = []

            def message_box():
                found = None
                for wid in harness.windows_of(program.pid, name=CAPTION):
                    geo = harness.geometry(wid)
                    if geo and geo.size == MAIN_WINDOW_SIZE:
                        self.assertTrue(main_window_first, "the main window showed")
                        main_seen.append(wid)
                    elif geo and geo.viewable:
                        found = wid
                if found is not None:
                    return found
                if not program.running():
                    raise AssertionError(f"the program ended (status {program.returncode}) without a message")
                return None

            box = harness.wait_for(message_box, 30, "the component-missing message box")
            if main_window_first:
                self.assertTrue(main_seen, "the message came before the main window")
            self.assertFalse(opened.exists(), "the download page opened before the message was dismissed")
            harness.activate_and_press(box, "Return")
            self.assertEqual(program.wait_exit(15), 1)
            if main_window_first:
                # Once the window is up, the engine's failure ends the program from the backend,
                # which has no download address to hand over.
                self.assertFalse(opened.exists(), "a download page opened")
                return
            harness.wait_for(opened.exists, 10, "the desktop handler to be started")
            self.assertEqual(opened.read_text().splitlines(), [SERVER + "/soft/3336.htm"])
            self.assertEqual(inherited.read_text().strip(), "unset")


class SandboxNoticeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_the_sandbox_is_switched_off_only_as_root_and_said_once(self):
        with Program(harness.bin_path("lumora-testsite")) as program:
            MainWindow(program)
            harness.ServerLog().wait_request("/inform.htm", 30)
            stderr = program.stderr()
        ours = [line for line in stderr.splitlines() if line.startswith("lumora:") and "sandbox" in line]
        self.assertEqual(len(ours), 1 if os.geteuid() == 0 else 0, stderr[-2000:])


if __name__ == "__main__":
    unittest.main()
