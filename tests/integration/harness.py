"""Helpers for driving the real Lumora program under X from unittest.

The tests run inside scripts/testenv/env.sh (Xvfb + openbox + the local HTTP
server); this module only talks to that environment through public tools:
xdotool, xwininfo, xprop, wmctrl and ImageMagick's import/convert.

Every wait polls with a bound; nothing here sleeps for a fixed time and hopes.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
MAIN_WINDOW_SIZE = (599, 481)
CAPTION = "Lumora"


def build_dir():
    return Path(os.environ.get("LUMORA_BUILD_DIR", REPO / "build")).resolve()


def bin_path(name):
    return build_dir() / "bin" / name


def artifacts_dir():
    path = Path(os.environ.get("LUMORA_TEST_ARTIFACTS", build_dir() / "test-artifacts"))
    path.mkdir(parents=True, exist_ok=True)
    return path


def require_environment():
    """Raises with a useful message when the test environment is not there."""
    missing = [name for name in ("DISPLAY", "LUMORA_SERVER_LOG") if not os.environ.get(name)]
    if missing:
        raise RuntimeError(
            f"{', '.join(missing)} not set: run the integration tests through "
            "scripts/testenv/env.sh (scripts/test.sh does)")


class WaitTimeout(AssertionError):
    pass


def wait_for(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise WaitTimeout(f"gave up after {timeout} s waiting for {what}")
        time.sleep(interval)


def ended_report(program, what):
    """Words for a program that ended when it should have run on: its exit status (a negative one is
    the signal that ended it) and the end of its standard error."""
    status = program.returncode
    how = f"signal {-status}" if status is not None and status < 0 else f"status {status}"
    return (f"{program.exe.name} (pid {program.pid}) ended with {how} {what}; its standard error ends:\n"
            f"{program.stderr()[-3000:]}")


# To see that a quiet watch fails when the program dies in it, set LUMORA_TEST_QUIET_FAULT to a signal
# number: the watch sends it to the program half-way through.
_QUIET_FAULT = int(os.environ.get("LUMORA_TEST_QUIET_FAULT", "0") or 0)


def expect_quiet(program, seen, seconds, what, interval=0.05):
    """Proves an absence: for seconds, seen() returns nothing true and the program runs on.

    seen: returns something true (shown in the failure) when the thing that must not happen did.
    A program that ended in the meantime fails the check with its exit status and last words: a
    crash is not quiet. Returns None."""
    started = time.monotonic()
    deadline = started + seconds
    faulted = False
    while True:
        if not program.running():
            raise AssertionError(ended_report(program, f"while {what} was watched for"))
        value = seen()
        if value and not program.running():  # a window gone with its program: say why
            raise AssertionError(ended_report(program, f"while {what} was watched for"))
        if value:
            raise AssertionError(f"{what} after {time.monotonic() - started:.2f} s of {seconds} s: {value!r}")
        now = time.monotonic()
        if now > deadline:
            break
        if _QUIET_FAULT and not faulted and now - started >= seconds / 2:
            faulted = True
            os.kill(program.pid, _QUIET_FAULT)
        time.sleep(interval)
    # seen() may have taken a while; the program must still be there at the end of the watch.
    if not program.running():
        raise AssertionError(ended_report(program, f"while {what} was watched for"))


def make_long_clip(folder, seconds, size):
    """Writes an H.264/AAC clip that outlasts a test into folder and returns its file URL:
    catalogue rows may be file addresses, and a local file never drops."""
    clip = Path(folder) / "long.mp4"
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=25:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "50",
                    "-c:a", "aac", "-b:a", "64k", "-shortest", str(clip)],
                   check=True, timeout=120)
    return clip.as_uri()


def run_tool(*args, timeout=10, check=False):
    """Runs an X tool; returns its stdout ('' when it failed and check is False)."""
    done = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout if done.returncode == 0 else ""


# --- windows -------------------------------------------------------------------------------------


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int
    viewable: bool

    @property
    def size(self):
        return (self.width, self.height)


def windows_of(pid, name=None, visible_only=True):
    """X window ids whose _NET_WM_PID is pid (optionally with this exact name)."""
    args = ["xdotool", "search", "--all", "--pid", str(pid)]
    if visible_only:
        args.append("--onlyvisible")
    if name is not None:
        args += ["--name", "^" + re.escape(name) + "$"]
    out = run_tool(*args)
    return [int(line) for line in out.split() if line.strip().isdigit()]


def geometry(wid):
    """Position (root coordinates), size and map state of a window, or None once it is gone."""
    out = run_tool("xwininfo", "-id", str(wid))
    if not out:
        return None

    def field(label):
        match = re.search(r"^\s*" + re.escape(label) + r":\s*(-?\d+)", out, re.M)
        return int(match.group(1)) if match else 0

    return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                    field("Height"), "Map State: IsViewable" in out)


def window_property(wid, prop):
    """The text xprop prints for one property ('' when unset)."""
    return run_tool("xprop", "-id", str(wid), prop).strip()


def window_name(wid):
    out = window_property(wid, "_NET_WM_NAME")
    match = re.search(r'=\s*"(.*)"$', out)
    return match.group(1) if match else run_tool("xdotool", "getwindowname", str(wid)).strip()


def window_types(wid):
    return re.findall(r"_NET_WM_WINDOW_TYPE_\w+", window_property(wid, "_NET_WM_WINDOW_TYPE"))


def activate_and_press(wid, *keys):
    """Gives the window the focus through the window manager, then types keys with XTEST."""
    run_tool("xdotool", "windowactivate", "--sync", str(wid), timeout=15)
    run_tool("xdotool", "key", "--clearmodifiers", *keys, check=True)


def close_window(wid):
    """Asks the window manager to close the window, as its close button would."""
    run_tool("wmctrl", "-i", "-c", hex(wid))


class MapWatch:
    """A window's maps and unmaps, in the X server's order, from the moment this is made: a count of
    them does not depend on sampling the window's state often enough. Use as a context manager."""

    MAP_NOTIFY, UNMAP_NOTIFY, STRUCTURE_NOTIFY_MASK = 19, 18, 1 << 17

    def __init__(self, wid):
        import ctypes
        import ctypes.util

        self._ctypes = ctypes
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XSelectInput", "XSync", "XPending", "XNextEvent", "XCloseDisplay"):
            getattr(self.xlib, name).argtypes = [ctypes.c_void_p] + {
                "XSelectInput": [ctypes.c_ulong, ctypes.c_long], "XSync": [ctypes.c_int],
                "XNextEvent": [ctypes.c_void_p]}.get(name, [])
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.xlib.XSelectInput(self.display, wid, self.STRUCTURE_NOTIFY_MASK)
        self.xlib.XSync(self.display, 0)  # selected before anything the test does next
        self.seen = []

    def events(self):
        """'map' and 'unmap', oldest first, of everything the server has sent so far."""
        self.xlib.XSync(self.display, 0)
        event = (self._ctypes.c_long * 24)()
        while self.xlib.XPending(self.display):
            self.xlib.XNextEvent(self.display, event)
            kind = self._ctypes.cast(event, self._ctypes.POINTER(self._ctypes.c_int))[0]
            if kind in (self.MAP_NOTIFY, self.UNMAP_NOTIFY):
                self.seen.append("map" if kind == self.MAP_NOTIFY else "unmap")
        return list(self.seen)

    def toggles(self, last, timeout=10):
        """Waits until the window's latest map or unmap is last ('map' or 'unmap'); returns them all.
        A key that toggles the window once per press shows as one of them per press."""
        wait_for(lambda: self.events()[-1:] == [last], timeout, f"the window's {last}")
        return self.events()

    def close(self):
        if self.display:
            self.xlib.XCloseDisplay(self.display)
            self.display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def captioned_windows(pid, size=None):
    """(window id, geometry) of the viewable windows captioned like the main window, of process pid
    (of any process when pid is None); the program's message boxes carry the caption too. size: an
    exact (width, height), a test on the Geometry, or None for any size."""
    if pid is None:
        out = run_tool("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(CAPTION) + "$")
        wids = [int(line) for line in out.split() if line.strip().isdigit()]
    else:
        wids = windows_of(pid, name=CAPTION)
    found = []
    for wid in wids:
        geo = geometry(wid)
        if geo is None or not geo.viewable:
            continue
        if size is None or (size(geo) if callable(size) else geo.size == tuple(size)):
            found.append((wid, geo))
    return found


def wait_main_window(program, size=MAIN_WINDOW_SIZE, timeout=30, what="the main window"):
    """Waits until the program shows its main window (see captioned_windows for size); returns its id.
    A program that ended meanwhile fails the wait at once, with its exit status and last words."""

    def shown():
        program.assert_running(f"before {what} showed")
        found = captioned_windows(program.pid, size)
        return found[0][0] if found else None

    return wait_for(shown, timeout, what)


def until_taken(program, act, answer, what, each=2, timeout=20):
    """Does act() (a click, a key press) again and again until answer(token) returns something true
    within each seconds of it, token being what act() returned (a trace mark, say); returns
    (token, answer) of the attempt that took.

    For an input that may arrive before its target is there: the channel labels appear one after
    another after a category click, and keys go nowhere before the window has the focus. A program
    that ended fails at once with its exit status and last words: a crash is no label still coming."""

    def attempt():
        token = act()
        deadline = time.monotonic() + each
        while True:
            value = answer(token)
            if value:
                return token, value
            program.assert_running(f"after an attempt at {what}")
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    return wait_for(attempt, timeout, what, interval=0)


# --- pictures ------------------------------------------------------------------------------------


def screenshot(wid, name):
    """Saves a PNG of the window (or 'root') into the artifacts folder; returns its path."""
    path = artifacts_dir() / f"{name}.png"
    run_tool("import", "-window", str(wid) if wid != "root" else "root", str(path), timeout=20, check=True)
    return path


def pixels(image, x, y, width=1, height=1):
    """{(x, y): (red, green, blue)} of a rectangle of an image file, in image coordinates."""
    out = run_tool("convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8",
                   "txt:-", check=True)
    found = {}
    for line in out.splitlines():
        match = re.match(r"(\d+),(\d+):.*#([0-9A-Fa-f]{6})", line)
        if match:
            value = int(match.group(3), 16)
            found[(x + int(match.group(1)), y + int(match.group(2)))] = (value >> 16, (value >> 8) & 0xFF,
                                                                          value & 0xFF)
    if len(found) != width * height:
        raise RuntimeError(f"{image} has no {width}x{height} area at {x},{y}")
    return found


def pixel(image, x, y):
    """(red, green, blue) of one pixel of an image file."""
    return pixels(image, x, y)[(x, y)]


def distinct_colours(image):
    return int(run_tool("identify", "-format", "%k", str(image), check=True).strip() or 0)


# --- the local server's request log --------------------------------------------------------------


class ServerLog:
    """The requests the test server received, one JSON object per line."""

    def __init__(self, path=None):
        self.path = Path(path or os.environ["LUMORA_SERVER_LOG"])

    def entries(self):
        try:
            text = self.path.read_text(encoding="utf-8")
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def mark(self):
        """A position: requests after it are the ones a test caused."""
        return len(self.entries())

    def wait_request(self, path, timeout, since=0):
        """Waits for a request of exactly this path (query ignored); returns its entry."""

        def find():
            for entry in self.entries()[since:]:
                if entry["path"].split("?", 1)[0] == path:
                    return entry
            return None

        return wait_for(find, timeout, f"a request for {path} at the test server")


# --- channel lists --------------------------------------------------------------------------------


def catalogue_bytes(rows):
    """The bytes of a channel list file as the program reads it beside itself: one line per row
    (category, title, address, kind), fields apart by the format's separators, CRLF, in GBK."""
    text = "".join(f"{cat};;;;{title};;{address};;{kind}\r\n" for cat, title, address, kind in rows)
    return text.encode("gbk")


def write_catalogue(path, rows):
    """Writes rows as a channel list file at path; returns the path."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(catalogue_bytes(rows))
    return path


def probe(catalogue, timeout=10):
    """Runs lumora-catalogue probe --json on a list file; returns (the finished run, {title: (verdict,
    reason)} of its channels)."""
    done = subprocess.run([str(bin_path("lumora-catalogue")), "probe", "--json", "--timeout", str(timeout),
                           str(catalogue)], capture_output=True, text=True, timeout=120)
    try:
        channels = json.loads(done.stdout)["channels"]
    except (ValueError, KeyError) as error:
        raise AssertionError(f"probe wrote no report ({error}): {done.stdout}{done.stderr}") from None
    return done, {c["title"]: (c["verdict"], c["reason"]) for c in channels}


# --- the program ---------------------------------------------------------------------------------


def copy_player(dest, exe_name="lumora-testsite", catalogue=None):
    """Copies the player and the files beside it (but no DEZUV.dll) into dest.

    The player reads its catalogue from its own folder, so a test that needs a
    different catalogue (or none) runs such a copy. catalogue: bytes to write
    as DEZUV.dll, or None for no catalogue at all.
    """
    source = bin_path(exe_name)
    dest = Path(dest)
    dest.mkdir(parents=True, exist_ok=True)
    shutil.copy2(source, dest / exe_name)
    for item in source.parent.iterdir():
        if item.name == "DEZUV.dll" or item == source:
            continue
        if item.is_dir():
            shutil.copytree(item, dest / item.name, dirs_exist_ok=True)
        elif not os.access(item, os.X_OK):
            shutil.copy2(item, dest / item.name)
    if catalogue is not None:
        (dest / "DEZUV.dll").write_bytes(catalogue)
    return dest / exe_name


class Program:
    """One run of a Lumora executable; use as a context manager so it never outlives the test."""

    def __init__(self, exe, args=(), extra_env=None):
        self.exe = Path(exe)
        if not self.exe.exists():
            raise AssertionError(f"{self.exe} does not exist: build it first (scripts/test.sh does)")
        self.logdir = Path(tempfile.mkdtemp(prefix="lumora-run-"))
        env = dict(os.environ)
        env.update(extra_env or {})
        self.stdout_path = self.logdir / "stdout.txt"
        self.stderr_path = self.logdir / "stderr.txt"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.started = time.monotonic()
            self.process = subprocess.Popen([str(self.exe), *args], cwd=self.logdir, env=env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=err)

    @property
    def pid(self):
        return self.process.pid

    @property
    def returncode(self):
        return self.process.poll()

    def running(self):
        return self.process.poll() is None

    def assert_running(self, what):
        """Fails, with the exit status and the last words, when the program has ended."""
        if not self.running():
            raise AssertionError(ended_report(self, what))

    def wait_exit(self, timeout):
        wait_for(lambda: not self.running(), timeout, f"{self.exe.name} to exit")
        return self.process.returncode

    def stderr(self):
        return self.stderr_path.read_text(encoding="utf-8", errors="replace")

    def stop(self):
        """Closes the program's windows, then terminates it if it is still there."""
        if self.running():
            for wid in windows_of(self.pid):
                close_window(wid)
            try:
                self.wait_exit(10)
            except WaitTimeout:
                self.process.terminate()
                try:
                    self.process.wait(10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        self.stop()
        if exc_type is not None:
            tail = self.stderr()[-4000:]
            print(f"\n--- standard error of {self.exe.name} (pid {self.pid}) ---\n{tail}--- end ---",
                  file=sys.stderr)
        shutil.rmtree(self.logdir, ignore_errors=True)
        return False


# --- a session bus of the test's own -------------------------------------------------------------


class PrivateBus:
    """A session bus (dbus-daemon) of the test's own, ended with the test. Services the desktop
    starts on demand (the accessibility bus) are started by it the same way."""

    def __init__(self, test):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                        start_new_session=True)
        test.addCleanup(self.stop)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise AssertionError("dbus-daemon printed no address")

    def call(self, dest, path, method, *args):
        """gdbus call on this bus; its output, '' when the call failed."""
        return run_tool("gdbus", "call", "--address", self.address, "--dest", dest, "--object-path", path,
                        "--method", method, *args)

    def owner_pid(self, name):
        """The process id of the name's owner, or None while nobody owns it."""
        out = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
        match = re.search(r"\(uint32 (\d+),\)", out)
        return int(match.group(1)) if match else None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            self.process.wait(10)

