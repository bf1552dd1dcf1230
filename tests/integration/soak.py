#!/usr/bin/env python3
"""Soak run of the real program: one run of the test build under Xvfb + openbox that
switches channels over local streams good and bad, presses the boss key, switches
display modes and opens service pages, in a seeded random order.

After every action the program must still be there; every channel click must be
answered (the player takes the address, or reports the channel's error or a page)
within ANSWER_LIMIT; the ticker strip must keep moving; the memory of the program
and its web engine helpers, summed, must grow by less than GROWTH_LIMIT_MB from the
end of the warm-up to the end; the screen must be kept awake by exactly one idle
inhibition while the last channel plays, and by none once the program is closed (a
stand-in inhibit portal on a private session bus counts them); and once the program
is closed, Alt+1 must be free for another program to grab.

Prints a table and exits non-zero when a promise was broken. Run it inside
scripts/testenv/env.sh (scripts/test.sh runs the short form, scripts/bench.sh the
full one):

  soak.py [--switches 300] [--boss 100] [--modes 100] [--services 50] [--seed N] [--json FILE]
"""

import argparse
import atexit
import ctypes
import ctypes.util
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import harness  # noqa: E402
from harness import MAIN_WINDOW_SIZE  # noqa: E402
from test_desktop_citizen import DesktopBus  # noqa: E402
from test_playback import PlayerTrace, category_point, channel_point, click  # noqa: E402
from test_popup_menu import TOOLS  # noqa: E402
from test_window import CLOSE, MODE_SWITCH, compact_mode_switch  # noqa: E402

ANSWER_LIMIT = 1.0  # seconds from a click to the program's answer
GROWTH_LIMIT_MB = 20
SETTLE_SECONDS = 4  # the player trims its heap 3 s after a stream ends
SETTLE_CHANNEL = 1  # the MP4
DOUBLE_CLICK_SECONDS = 0.6  # past the toolkit's double-click time (400 ms by default)
TICKER_STRIP = (140, 382, 440, 14)  # x, y, width, height in the full window


def channels(server):
    """Category 0 of the soak's channel list: what a user meets on the internet, good and bad."""
    media = server + "/media/"
    return [
        ("HLS", media + "hls/index.m3u8", "M", "good"),
        ("MP4", media + "clip.mp4", "M", "good"),
        ("广播", media + "tone.mp3", "M", "good"),
        ("断流", media + "cut.mp4", "M", "ends mid-stream"),
        ("缺失", media + "missing.mp4", "M", "404"),
        ("拒绝", "http://127.0.0.1:9/refused.mp4", "M", "refused"),
        ("乱码", media + "garbage.mp4", "M", "garbage"),
        ("不答", media + "hang.mp4", "M", "never answers"),
        ("网页", server + "/index.htm", "F", "page"),
    ]


def family(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def memory_mb(pid):
    """(RSS, PSS) in MB summed over the program and its helpers."""
    return memory_of(family(pid))


def memory_of(pids):
    """(RSS, PSS) in MB summed over these processes."""
    rss = pss = 0
    for p in pids:
        try:
            for line in Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith("Rss:"):
                    rss += int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss += int(line.split()[1])
        except OSError:
            pass  # a helper that just ended
    return rss / 1024, pss / 1024


def alt_1_grab_error():
    """Grabs Alt+1 on the root window as another program would; returns the X error code (0: free)."""
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_int]
    xlib.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ErrorEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                    ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                    ("minor_code", ctypes.c_ubyte)]

    seen = []
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
    handler = handler_type(lambda _display, event: seen.append(event.contents.error_code) or 0)
    xlib.XSetErrorHandler.argtypes = [handler_type]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    previous = xlib.XSetErrorHandler(handler)
    try:
        root = xlib.XDefaultRootWindow(display)
        keycode = xlib.XKeysymToKeycode(display, ord("1"))
        mod1 = 1 << 3
        xlib.XGrabKey(display, keycode, mod1, root, 1, 1, 1)  # owner events, both grab modes async
        xlib.XSync(display, 0)
        if not seen:
            xlib.XUngrabKey(display, keycode, mod1, root)
            xlib.XSync(display, 0)
    finally:
        xlib.XSetErrorHandler(ctypes.cast(previous, handler_type) if previous else handler_type())
        xlib.XCloseDisplay(display)
    return seen[0] if seen else 0


class Soak:
    def __init__(self, folder, seed, bus):
        server = os.environ["LUMORA_SERVER_URL"]
        self.channels = channels(server)
        rows = [("0", title, address, kind) for title, address, kind, _ in self.channels]
        rows += [("1", "其他", server + "/media/clip.mp4", "M"), ("2", "end", "", "F")]
        exe = harness.copy_player(folder, catalogue=harness.catalogue_bytes(rows))
        self.program = harness.Program(exe, extra_env={"LUMORA_PLAYER_TRACE": "1",
                                                       "DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.trace = PlayerTrace(self.program)
        self.log = harness.ServerLog()
        self.random = random.Random(seed)
        self.last_click = None  # (channel label, when)
        self.last_tools_click = None  # when the tools picture was last clicked
        self.answers = []  # (what, seconds from the click to the answer)
        self.outcomes = {}  # channel kind -> what the player said last
        self.main = self.wait_main(MAIN_WINDOW_SIZE, 30)
        self.log.wait_request("/inform.htm", 30)
        self.shown_category = False

    # --- the main window --------------------------------------------------------------------

    def alive(self):
        if not self.program.running():
            raise AssertionError(f"the program ended (status {self.program.returncode})")

    def visible_main(self):
        self.alive()
        found = harness.captioned_windows(self.program.pid)
        return found[0] if found else None

    def wait_main(self, size, timeout=10, other_than=None):
        def fits(geo):
            return (size is None or geo.size == size) and (other_than is None or geo.size != other_than)

        return harness.wait_main_window(self.program, fits, timeout, f"the main window ({size or 'any size'})")

    def ticker_strip(self):
        x, y, w, h = TICKER_STRIP
        done = subprocess.run(["import", "-window", str(self.main), "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                               "-depth", "8", "rgb:-"], capture_output=True, timeout=20)
        return done.stdout if done.returncode == 0 else None

    def ticker_moves(self):
        # The text spends up to about 3 s behind the box at the strip's left end before it
        # comes round again on the right, so a still picture means more only after longer.
        first = self.ticker_strip()
        for _ in range(50):
            time.sleep(0.1)
            later = self.ticker_strip()
            if first and later and later != first:
                return True
        return False

    # --- the actions ------------------------------------------------------------------------

    def click_channel(self, k):
        """Clicks channel label k; returns when. A second click on the same label within the
        double-click time would be a double-click, which opens the channel only once: that time
        passes first."""
        if self.last_click and self.last_click[0] == k:
            time.sleep(max(0.0, self.last_click[1] + DOUBLE_CLICK_SECONDS - time.monotonic()))
        clicked = time.monotonic()
        click(self.main, channel_point(k))
        self.last_click = (k, clicked)
        return clicked

    def switch_channel(self):
        if not self.shown_category:
            # The labels appear one by one after this click; a click that meets one still on its
            # way is made again below.
            click(self.main, category_point(0))
            self.shown_category = True
        k = self.random.randrange(len(self.channels))
        title, _, _, kind = self.channels[k]
        since = self.trace.mark()
        requests = self.log.mark()
        clicked = self.click_channel(k)
        try:
            if kind == "page":
                # Over a stopped player a page only shows in the browser: the answer is its request.
                harness.wait_for(lambda: self.alive() or any(e["path"] == "/index.htm"
                                                             for e in self.log.entries()[requests:]),
                                 5, "the page channel's request")
                answered = time.monotonic()
            else:
                _, answered = self.trace.wait(r"load .*|error .*|stopped", 5, since)
        except (AssertionError, harness.WaitTimeout):
            # The first clicks after the category click may meet a label still on its way.
            if len(self.answers) < 3:
                click(self.main, category_point(0))
                time.sleep(0.5)
                return self.switch_channel()
            raise
        self.answers.append((f"channel {title}", answered - clicked))
        if kind in ("good", "404", "refused", "garbage", "ends mid-stream") and self.random.random() < 0.3:
            # Now and then see the channel through to what the player makes of it.
            match, _ = self.trace.wait(r"playing|error .*", 20, since)
            self.outcomes[kind] = match.group(0)
        time.sleep(self.random.uniform(0.05, 1.0))

    def boss_key(self):
        harness.run_tool("xdotool", "key", "--clearmodifiers", "alt+1", check=True)
        harness.wait_for(lambda: self.visible_main() is None, 10, "Alt+1 to hide the window")
        harness.run_tool("xdotool", "key", "--clearmodifiers", "alt+1", check=True)
        self.main = self.wait_main(None, 10)

    def switch_mode(self):
        """Into the floating window and back. Each switch is timed, as a channel click is, from the
        click to the program's own trace of the window taking its new size (the test's polling for
        the window would add its own wait); the window is then waited for before the next action."""
        for where, size, other_than in ((MODE_SWITCH, None, MAIN_WINDOW_SIZE), (None, MAIN_WINDOW_SIZE, None)):
            since = self.trace.mark()
            clicked = time.monotonic()
            click(self.main, where or compact_mode_switch(harness.geometry(self.main)))
            _, answered = self.trace.wait(r"form frmMain \d+x\d+", 5, since)
            self.answers.append(("mode switch", answered - clicked))
            self.main = self.wait_main(size, 10, other_than=other_than)

    def open_service_page(self):
        since = self.log.mark()
        before = set(harness.windows_of(self.program.pid))
        # A second press on the tools picture within the double-click time is its double-click,
        # which opens no menu: that time passes first, as it does for the channel labels.
        if self.last_tools_click is not None:
            time.sleep(max(0.0, self.last_tools_click + DOUBLE_CLICK_SECONDS - time.monotonic()))
        self.last_tools_click = time.monotonic()
        click(self.main, TOOLS)

        def menu():
            self.alive()
            for wid in set(harness.windows_of(self.program.pid)) - before:
                geo = harness.geometry(wid)
                if geo and geo.viewable:
                    return wid
            return None

        harness.wait_for(menu, 10, "the tools menu")
        # "便民服务" and one of its first three pages.
        downs = ["Down"] * self.random.randrange(3)
        harness.run_tool("xdotool", "key", "Down", "Down", "Right", *downs, "Return", check=True)

        def page_requested():
            return any(not e["path"].startswith("/media/") for e in self.log.entries()[since:])

        harness.wait_for(page_requested, 15, "the service page to be requested")

    def settle(self):
        """Puts the program in the same state for each memory figure that is compared: playing
        the MP4 channel, for long enough that the player has given back what the channel
        before it freed."""
        if not self.shown_category:
            click(self.main, category_point(0))
            self.shown_category = True
            time.sleep(1)
        since = self.trace.mark()
        self.click_channel(SETTLE_CHANNEL)
        self.trace.wait(r"playing", 20, since)
        time.sleep(SETTLE_SECONDS)

    def close(self):
        click(self.main, CLOSE)
        status = self.program.wait_exit(20)
        helpers = [p for p in family(self.program.pid) if p != self.program.pid]
        return status, helpers


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--switches", type=int, default=300)
    parser.add_argument("--boss", type=int, default=100, help="boss-key presses (two per hide and show)")
    parser.add_argument("--modes", type=int, default=100, help="mode switches (two per round trip)")
    parser.add_argument("--services", type=int, default=50)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("LUMORA_SOAK_SEED", time.time_ns() % 100000)))
    parser.add_argument("--json", help="also write the figures here")
    args = parser.parse_args(argv)
    harness.require_environment()

    actions = (["switch"] * args.switches + ["boss"] * (args.boss // 2) + ["mode"] * (args.modes // 2) +
               ["service"] * args.services)
    chooser = random.Random(args.seed)
    chooser.shuffle(actions)
    # Long enough for every kind of action and channel to have come round a few times: what
    # the first plays of each kind allocate is kept for the next, and is no leak.
    warm_up = min(len(actions), max(40, len(actions) // 10))
    print(f"soak: seed {args.seed} (LUMORA_SOAK_SEED={args.seed} replays it), {len(actions)} actions, "
          f"the first {warm_up} as warm-up", flush=True)

    failures = []
    figures = {"seed": args.seed}
    started = time.monotonic()
    bus = DesktopBus()
    atexit.register(bus.close)  # also when the run ends early
    with tempfile.TemporaryDirectory(prefix="lumora-soak-") as folder:
        soak = Soak(folder, args.seed, bus)
        with soak.program:
            run = {"switch": soak.switch_channel, "boss": soak.boss_key, "mode": soak.switch_mode,
                   "service": soak.open_service_page}
            done = {name: 0 for name in run}
            memory = []  # (action index, RSS MB, PSS MB)
            ticker_checks = ticker_stalls = 0
            try:
                for i, action in enumerate(actions):
                    run[action]()
                    done[action] += 1
                    soak.alive()
                    if i + 1 in (warm_up, len(actions)):
                        soak.settle()
                        try:  # the channel plays in sight: the screen is kept awake, once
                            bus.wait_held(1, "the settling channel plays")
                        except harness.WaitTimeout:
                            failures.append(f"{bus.held()[0]} idle inhibitions held while a video played "
                                            f"after action {i + 1}")
                    if i + 1 in (warm_up, len(actions)) or (i + 1) % 25 == 0:
                        memory.append((i + 1, *memory_mb(soak.program.pid), memory_of([soak.program.pid])[0]))
                    if (i + 1) % 40 == 0 or i + 1 == len(actions):
                        ticker_checks += 1
                        if not soak.ticker_moves():
                            ticker_stalls += 1
                            shot = harness.screenshot(soak.main, f"soak-ticker-{i + 1}")
                            failures.append(f"the ticker stood still after action {i + 1} ({action}); see {shot}")
                    if (i + 1) % 50 == 0:
                        print(f"soak: {i + 1}/{len(actions)} actions, {time.monotonic() - started:.0f} s, "
                              f"memory {memory[-1][1]:.0f} MB", flush=True)
            except (AssertionError, harness.WaitTimeout, RuntimeError) as error:
                failures.append(f"action {sum(done.values()) + 1} ({actions[sum(done.values())]}): {error}")
                recent = "\n".join(f"  {what}" for what, _ in soak.trace.lines()[-10:])
                print(f"soak: the player's last lines:\n{recent}", file=sys.stderr)

            if not failures or soak.program.running():
                try:
                    status, helpers = soak.close()
                    figures["exit status"] = status
                    if status != 0:
                        failures.append(f"the program ended with status {status}")
                    if helpers:
                        failures.append(f"helper processes outlived the program: {helpers}")
                except (AssertionError, harness.WaitTimeout, RuntimeError) as error:
                    failures.append(f"closing: {error}")
            held, most = bus.held()
            figures["inhibitions held at the end"] = held
            figures["inhibitions held at once, most"] = most
            if held != 0 or most > 1:
                failures.append(f"idle inhibitions: {held} still held after the program ended, "
                                f"{most} at most at once")
            dropped = [e for e in bus.events() if e["event"] in ("dropped", "refused")]
            if dropped:
                failures.append(f"idle inhibitions not given back by the program: {dropped[:3]}")
            bus.close()
            grab = alt_1_grab_error()
            if grab:
                failures.append(f"Alt+1 is not free after the program ended (X error {grab})")

    channel_answers = [s for what, s in soak.answers if what.startswith("channel")]
    mode_answers = [s for what, s in soak.answers if what == "mode switch"]
    late = [(what, round(s, 3)) for what, s in soak.answers if s > ANSWER_LIMIT]
    if late:
        failures.append(f"{len(late)} clicks answered later than {ANSWER_LIMIT} s: {late[:5]}")
    baseline = next((m for m in memory if m[0] == warm_up), None)
    growth = memory[-1][3] - baseline[3] if baseline and memory else None
    total_growth = memory[-1][1] - baseline[1] if baseline and memory else None
    if total_growth is not None and total_growth >= GROWTH_LIMIT_MB:
        failures.append(f"the program and its helpers grew by {total_growth:.1f} MB after the warm-up "
                        f"(limit {GROWTH_LIMIT_MB} MB)")

    def row(name, value):
        print(f"  {name:46} {value}")

    print(f"\nsoak of {soak.program.exe.name}, seed {args.seed}, {time.monotonic() - started:.0f} s")
    row("channel switches", done["switch"])
    row("boss-key presses", done["boss"] * 2)
    row("mode switches", done["mode"] * 2)
    row("service pages opened", done["service"])
    for name, values in (("channel click to answer", channel_answers), ("mode click to the new size", mode_answers)):
        if values:
            row(f"{name} (median / 95th / max)", f"{statistics.median(values) * 1000:.0f} / "
                f"{percentile(values, 0.95) * 1000:.0f} / {max(values) * 1000:.0f} ms")
    row("outcomes seen", ", ".join(f"{k}: {v}" for k, v in sorted(soak.outcomes.items())))
    row("ticker moving", f"{ticker_checks - ticker_stalls} of {ticker_checks} checks")
    if baseline:
        row("memory RSS after warm-up / end / max", f"{baseline[1]:.1f} / {memory[-1][1]:.1f} / "
            f"{max(m[1] for m in memory):.1f} MB")
        row("memory PSS after warm-up / end", f"{baseline[2]:.1f} / {memory[-1][2]:.1f} MB")
        row("RSS growth after warm-up, with web helpers", f"{total_growth:+.1f} MB (limit {GROWTH_LIMIT_MB} MB)")
        row("  of which the program's own process", f"{growth:+.1f} MB")
    row("idle inhibitions at the end / most at once",
        f"{figures.get('inhibitions held at the end')} / {figures.get('inhibitions held at once, most')}")
    row("Alt+1 free afterwards", "yes" if not grab else f"no (X error {grab})")
    figures.update({
        "actions": {k: v for k, v in done.items()},
        "channel_answer_ms": [round(s * 1000, 1) for s in channel_answers],
        "mode_answer_ms": [round(s * 1000, 1) for s in mode_answers],
        "memory": memory, "ticker_checks": ticker_checks, "ticker_stalls": ticker_stalls,
        "alt_1_free": not grab, "failures": failures, "seconds": time.monotonic() - started,
    })
    if args.json:
        Path(args.json).write_text(json.dumps(figures, indent=1))
    for failure in failures:
        print(f"soak: FAILED: {failure}", file=sys.stderr)
    print("soak: passed" if not failures else f"soak: {len(failures)} failure(s); seed {args.seed}")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
