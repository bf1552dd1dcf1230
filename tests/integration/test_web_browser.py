"""The embedded web browser treats pages as untrusted: a page reads no local file (only the
program's own pages, served from the program's own scheme, read the files they are made of),
opens no window or dialog of its own, and a link meant for a new window opens in the frame. The
browser opens pages of the web and the program's own pages and nothing else: no address makes
the desktop start a program, runs a script or shows a file from elsewhere. When the web engine or the media
player is missing, the program says the component is missing, hands the download page to the
desktop and ends; when either, loaded after the window showed, does not come up, it says the
same and ends.
"""

import os
import shutil
import tempfile
import threading
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import harness
from harness import MAIN_WINDOW_SIZE, Program
from test_window import MainWindow, click

SERVER = os.environ.get("LUMORA_SERVER_URL", "http://127.0.0.1:8765")
CATEGORY_0 = (42, 34)
CHANNEL = [(49, 416), (122, 416), (195, 416)]  # lblUrl(0) to lblUrl(2)
BROWSER_POINT = (300, 200)  # inside the player frame, where the browser shows
HELP = (553, 60)  # lblCaption(15) "使用帮助"

# Shows by its colour whether the style sheet beside it was loaded: the program's own pages are
# made of several files.
FILE_PROBE = """<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title><link rel="stylesheet" href="probe.css">
</head><body><script>
var styled = getComputedStyle(document.documentElement).color == "rgb(1, 2, 3)";
document.documentElement.style.background = styled ? "rgb(0, 200, 0)" : "rgb(200, 0, 200)";
</script></body></html>
"""
READ = (0, 200, 0)
NOT_READ = {(200, 0, 200)}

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


def write_probe(folder):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "probe.css").write_text("html { color: rgb(1, 2, 3); }\n", encoding="utf-8")
    page = folder / "probe.htm"
    page.write_text(FILE_PROBE, encoding="utf-8")
    return page.as_uri()


class PageServer:
    """Pages of the web that only one test knows, on a port of its own; it notes every path asked for."""

    def __init__(self, pages):
        self.pages = pages
        self.asked = []
        owner = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, fmt, *args):
                pass

            def do_GET(self):
                owner.asked.append(self.path)
                body = owner.pages.get(self.path.split("?", 1)[0])
                if body is None:
                    self.send_error(404)
                    return
                data = body.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}{path}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def fake_desktop_handler(folder):
    """An xdg-open that only notes what it was asked to open; returns (PATH value, its note)."""
    opened = folder / "xdg-open-ran.txt"
    handler = folder / "bin" / "xdg-open"
    handler.parent.mkdir(parents=True, exist_ok=True)
    handler.write_text(f'#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a" >> "{opened}"; done\n')
    handler.chmod(0o755)
    return f"{handler.parent}{os.pathsep}{os.environ['PATH']}", opened


def trace_lines(program, prefix):
    return [line for line in program.stderr().splitlines() if line.startswith(prefix)]


def wait_colour(window, colour, what, timeout=30):
    def shown():
        return harness.pixel(harness.screenshot(window.wid, "web-colour"), *BROWSER_POINT) == colour

    harness.wait_for(shown, timeout, what)


def wait_loaded(program, url, timeout=30):
    harness.wait_for(lambda: f"browser: loaded {url}" in trace_lines(program, "browser: loaded"), timeout,
                     f"{url} to be shown")


class UntrustedPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="lumora-web-"))
        self.addCleanup(lambda: shutil.rmtree(self.folder, ignore_errors=True))

    def reports(self, log, since, query):
        return [e["path"] for e in log.entries()[since:] if query in e["path"]]

    def test_pages_load_no_files_but_their_own_and_open_no_windows(self):
        app = self.folder / "app"
        pages = PageServer({"/windows.htm": WINDOW_PROBE.format(server=SERVER)})
        self.addCleanup(pages.close)
        outside = write_probe(self.folder / "elsewhere")
        exe = harness.copy_player(app, catalogue=harness.catalogue_bytes([
            ("0", "outside", outside, "F"),
            ("0", "own", write_probe(app / "site" / "probe"), "F"),
            ("0", "windows", pages.url("/windows.htm"), "F"),
            ("1", "other", SERVER + "/index.htm", "F"),
            ("2", "end", "", "F"),
        ]))
        log = harness.ServerLog()
        since = log.mark()
        with Program(exe, extra_env={"LUMORA_PLAYER_TRACE": "1"}) as program:
            window = MainWindow(program)
            click(window.wid, CATEGORY_0)

            def probed(name):
                shot = harness.screenshot(window.wid, f"web-probe-{name}")
                colour = harness.pixel(shot, *BROWSER_POINT)
                return colour if colour == READ or colour in NOT_READ else None

            # A file outside the program's site is not shown at all.
            click(window.wid, CHANNEL[0])
            harness.wait_for(lambda: trace_lines(program, "browser: refused file:"), 30,
                             "the file from elsewhere to be refused")
            self.assertIsNone(probed("outside"), "a page from elsewhere was shown")
            click(window.wid, CHANNEL[1])
            own = harness.wait_for(lambda: probed("own"), 30, "the own page to show its outcome")
            self.assertEqual(own, READ, "the program's own page could not load its own file")

            click(window.wid, CHANNEL[2])
            harness.wait_for(lambda: self.reports(log, since, "probe=windows"), 30, "the window probe to run")
            # Its link for a new window opens in the frame.
            click(window.wid, BROWSER_POINT)
            harness.wait_for(lambda: self.reports(log, since, "via=new-window"), 30, "the link to open in the frame")
            self.assertEqual(harness.windows_of(program.pid), [window.wid], "a window besides the main one")
            self.assertEqual(self.reports(log, since, "via=window-open"), [], "a script opened a window")


# One big link of a scheme that only the desktop knows.
LINK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>link</title></head><body style="margin:0">
<a href="lumoratest:clicked" style="display:block;width:100%;height:100vh;background:rgb(0,200,0)">link</a>
</body></html>
"""

# The same for a new window, and an inline frame of that scheme.
WINDOW_LINK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>window link</title></head><body style="margin:0">
<iframe src="lumoratest:frame" style="position:absolute;width:20px;height:20px;border:0"></iframe>
<a href="lumoratest:window" target="_blank"
   style="display:block;width:100%;height:100vh;background:rgb(200,200,0)">link</a>
</body></html>
"""

# A page of one colour, to see whether it is still there.
COLOUR_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>colour</title></head>
<body style="margin:0;background:rgb(0,0,200)"></body></html>
"""
COLOUR = (0, 0, 200)
LINK_COLOUR = (0, 200, 0)
WINDOW_LINK_COLOUR = (200, 200, 0)

# An own page that is one big relative link to another own page.
OWN_LINK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>own link</title></head><body style="margin:0">
<a href="../inform.htm#list" style="display:block;width:100%;height:100vh;background:#c0c">link</a>
</body></html>
"""
GAME_BAR = (0, 0, 128)  # the games' title bar in site/demo/demo.css
GAME_BAR_POINT = (300, 88)


class NoProgramsFromPagesTest(unittest.TestCase):
    """Whatever a page or a channel list names, the desktop's handler (xdg-open) never runs: only the
    menus hand their own links to it."""

    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="lumora-schemes-"))
        self.addCleanup(lambda: shutil.rmtree(self.folder, ignore_errors=True))
        self.pages = PageServer({"/link.htm": LINK_PAGE, "/window-link.htm": WINDOW_LINK_PAGE,
                                 "/colour.htm": COLOUR_PAGE})
        self.addCleanup(self.pages.close)
        self.path, self.opened = fake_desktop_handler(self.folder)

    def start(self, rows, exe_name="lumora-testsite"):
        # A row of the next category ends the first one.
        exe = harness.copy_player(self.folder / "app", exe_name=exe_name,
                                  catalogue=harness.catalogue_bytes(rows + [("1", "end", "", "F")]))
        return Program(exe, extra_env={"PATH": self.path, "LUMORA_PLAYER_TRACE": "1"})

    def wait_refused_or_opened(self, program, url, what, since=None):
        """Waits until the browser refused url, or the desktop's handler was started for it. With
        since (a count of the browser's lines), an engine that gave up the page's navigation on its
        own (a failed load after that line) counts as a refusal too."""

        def settled():
            if self.opened.exists() or f"browser: refused {url}" in trace_lines(program, "browser: refused"):
                return True
            return since is not None and any(line.startswith("browser: failed")
                                             for line in trace_lines(program, "browser: ")[since:])

        harness.wait_for(settled, 30, what)
        self.assertFalse(self.opened.exists(),
                         f"xdg-open ran for {self.opened.read_text().split() if self.opened.exists() else ''}")

    def test_a_link_of_an_unknown_scheme_in_a_page_starts_no_program(self):
        with self.start([("0", "link", self.pages.url("/link.htm"), "F"),
                         ("0", "window", self.pages.url("/window-link.htm"), "F")]) as program:
            window = MainWindow(program)
            click(window.wid, CATEGORY_0)
            click(window.wid, CHANNEL[0])
            wait_colour(window, LINK_COLOUR, "the page with the link")
            since = len(trace_lines(program, "browser: "))
            click(window.wid, BROWSER_POINT)
            self.wait_refused_or_opened(program, "lumoratest:clicked", "the link to be followed or refused", since)

            click(window.wid, CHANNEL[1])
            wait_colour(window, WINDOW_LINK_COLOUR, "the page with the new-window link")
            # The engine drops the inline frame's address without a word; whether it was handed to the
            # desktop shows at the end.
            since = len(trace_lines(program, "browser: "))
            click(window.wid, BROWSER_POINT)
            self.wait_refused_or_opened(program, "lumoratest:window",
                                        "the new-window link to be followed or refused", since)
            self.assertEqual(harness.windows_of(program.pid), [window.wid], "a window besides the main one")
        self.assertFalse(self.opened.exists(), "xdg-open ran")

    def test_a_channel_of_an_unknown_scheme_starts_no_program(self):
        with self.start([("0", "scheme", "lumoratest:abc", "F"),
                         ("0", "colour", self.pages.url("/colour.htm"), "F")]) as program:
            window = MainWindow(program)
            click(window.wid, CATEGORY_0)
            click(window.wid, CHANNEL[0])
            self.wait_refused_or_opened(program, "lumoratest:abc", "the channel to be opened or refused")
            # The browser goes on as before.
            click(window.wid, CHANNEL[1])
            wait_colour(window, COLOUR, "the next channel's page")
        self.assertFalse(self.opened.exists(), "xdg-open ran")

    def test_a_javascript_channel_changes_nothing(self):
        script = ("javascript:document.documentElement.style.background='rgb(200,0,0)';"
                  f"location.href='{self.pages.url('/script-ran')}'")
        with self.start([("0", "colour", self.pages.url("/colour.htm"), "F"),
                         ("0", "script", script, "F")]) as program:
            window = MainWindow(program)
            click(window.wid, CATEGORY_0)
            click(window.wid, CHANNEL[0])
            wait_colour(window, COLOUR, "the page shown before")
            click(window.wid, CHANNEL[1])
            harness.wait_for(lambda: "/script-ran" in self.pages.asked or
                             trace_lines(program, "browser: refused javascript:"), 30,
                             "the script channel to run or be refused")
            self.assertNotIn("/script-ran", self.pages.asked, "the channel's script ran")
            shot = harness.screenshot(window.wid, "web-javascript-channel")
            self.assertEqual(harness.pixel(shot, *BROWSER_POINT), COLOUR, "the page shown before changed")

    def test_the_help_menu_still_hands_its_mail_link_to_the_desktop(self):
        with self.start([("0", "colour", self.pages.url("/colour.htm"), "F")]) as program:
            window = MainWindow(program)
            before = set(harness.windows_of(program.pid))
            click(window.wid, HELP)
            harness.wait_for(lambda: set(harness.windows_of(program.pid)) - before, 10, "the help menu")
            # "用户通知区", "帮助", then past the separator "主页" and "给我来信".
            harness.run_tool("xdotool", "key", "Down", "Down", "Down", "Down", "Return", check=True)
            harness.wait_for(lambda: self.opened.exists() and self.opened.read_text().strip(), 10,
                             "the desktop's handler to get the mail link")
        self.assertTrue(self.opened.read_text().startswith("mailto:"), self.opened.read_text())

    def test_the_programs_own_pages_still_show_with_their_files_and_links(self):
        app = self.folder / "app"
        (app / "site" / "probe").mkdir(parents=True)
        (app / "site" / "probe" / "link.htm").write_text(OWN_LINK_PAGE, encoding="utf-8")
        with self.start([("0", "game", "@SITE@/demo/snake.htm", "F"),
                         ("0", "own link", "@SITE@/probe/link.htm", "F")], exe_name="lumora") as program:
            window = MainWindow(program)
            # The notice page at the start, from the site beside the program.
            wait_loaded(program, "lumora://site/inform.htm")
            click(window.wid, CATEGORY_0)
            click(window.wid, CHANNEL[0])
            wait_loaded(program, "lumora://site/demo/snake.htm")

            def game_styled():
                shot = harness.screenshot(window.wid, "web-own-game")
                return harness.pixel(shot, *GAME_BAR_POINT) == GAME_BAR

            harness.wait_for(game_styled, 30, "the game to show with its style sheet")
            click(window.wid, CHANNEL[1])
            wait_loaded(program, "lumora://site/probe/link.htm")
            click(window.wid, BROWSER_POINT)
            wait_loaded(program, "lumora://site/inform.htm#list")
            self.assertEqual(trace_lines(program, "browser: refused"), [])
            self.assertEqual(trace_lines(program, "browser: failed"), [])
        self.assertFalse(self.opened.exists(), "xdg-open ran")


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
                for wid, geo in harness.captioned_windows(program.pid):
                    if geo.size == MAIN_WINDOW_SIZE:
                        self.assertTrue(main_window_first, "the main window showed")
                        main_seen.append(wid)
                    else:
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
