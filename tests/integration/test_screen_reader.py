"""What a screen reader and a Chinese desktop see of the real program, read through AT-SPI (the
accessibility bus a desktop starts, here on a private session bus) by tests/integration/atspi_probe.py:

- the controls the program draws itself have names (their captions, or what a picture does) and
  roles: 13 category buttons, 21 channel labels named by their channels, the page and caption-bar
  buttons, the ticker, and the player's volume slider; pressing one through the accessibility
  interface does what a click does (a channel label opens its channel at the local server);
- Qt's own words follow the desktop's language: the failure box's button reads "确定" and the
  search field's menu is Chinese under LANG=zh_CN.UTF-8, and English under LANG=C.
"""

import json
import os
import subprocess
import tempfile
import unittest

import harness
from harness import MAIN_WINDOW_SIZE, Program
from test_desktop import CHANNELS, catalogue_bytes
from test_window import start

PROBE = harness.REPO / "tests" / "integration" / "atspi_probe.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with python3-pyatspi
CATEGORIES = ["推荐频道", "地方电视", "港台电视", "国外电视", "影视频道", "音乐电视", "时尚写真", "精彩片断",
              "国内广播", "港台广播", "海外广播", "经典flash", "小小游戏"]
BUTTON = "push button"


class Reader:
    """A session bus with the accessibility bus on it, and the probe that reads a program there."""

    def __init__(self, test):
        self.bus = harness.PrivateBus(test)
        # Started before the program, which joins the accessibility bus only if it is there at its start.
        out = self.bus.call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        if "unix:" not in out:
            raise AssertionError(f"no accessibility bus on the test's session bus: {out!r}")

    def program_env(self, **more):
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", **more}

    def probe(self, *args):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address)
        done = subprocess.run([SYSTEM_PYTHON, str(PROBE), *map(str, args)], capture_output=True, text=True,
                              timeout=60, env=env)
        if done.returncode != 0:
            raise AssertionError(f"atspi_probe {' '.join(map(str, args))} failed: {done.stderr.strip()}")
        return json.loads(done.stdout)

    def showing(self, pid, role=None):
        """(role, name, enabled) of every accessible of the program that is on the screen."""
        nodes = self.probe("walk", pid) or []
        return [(n["role"], n["name"], n["enabled"]) for n in nodes
                if n["showing"] and (role is None or n["role"] == role)]

    def wait_showing(self, pid, predicate, what, timeout=30):
        return harness.wait_for(lambda: (lambda found: found if predicate(found) else None)(self.showing(pid)),
                                timeout, what, interval=0.3)

    def press(self, pid, role, name):
        if self.probe("press", pid, role, name) != name:
            raise AssertionError(f"no {role} named {name!r} on the screen to press")


def names(found, role=BUTTON):
    return [name for r, name, _ in found if r == role]


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_a_reader_finds_the_controls_by_name_and_a_press_opens_a_channel(self):
        reader = Reader(self)
        with tempfile.TemporaryDirectory(prefix="lumora-reader-") as folder:
            exe = harness.copy_player(folder, catalogue=catalogue_bytes())
            window = start(self, exe=exe, extra_env=reader.program_env())
            pid = window.program.pid

            found = reader.wait_showing(pid, lambda f: set(CATEGORIES) <= set(names(f)), "the category buttons")
            buttons = names(found)
            for name in CATEGORIES:
                self.assertEqual(buttons.count(name), 1, name)
            # The caption bar's pictures and signs are named by what they do; the paging labels by
            # their captions, unavailable until a category has a second page.
            for name in ("菜单", "切换到外观模式", "最小化", "关闭", "必备工具", "使用帮助", "关闭实时信息"):
                self.assertIn(name, buttons)
            self.assertIn((BUTTON, "上一页", False), found)
            self.assertIn((BUTTON, "下一页", False), found)
            self.assertNotIn("", buttons, "a button without a name")
            self.assertIn("Lumora 1.13", names(found, "label"))
            self.assertTrue(any(name.startswith("谢谢您使用Lumora") for name in names(found, "label")), "the ticker")

            # Pressed through the reader, a category shows its first 21 channels, named by their titles.
            reader.press(pid, BUTTON, CATEGORIES[0])
            channels = [f"频道{k}" for k in range(21)]
            found = reader.wait_showing(pid, lambda f: set(channels) <= set(names(f)), "21 channel labels")
            self.assertIn((BUTTON, "下一页", True), found)
            self.assertNotIn(f"频道{21}", names(found))

            # ... and a channel label opens its channel, as a click does.
            log = harness.ServerLog()
            since = log.mark()
            reader.press(pid, BUTTON, "频道5")
            harness.wait_for(lambda: any(e["path"] == "/media/clip.mp4?channel=5" for e in log.entries()[since:]),
                             20, "channel 5 to be requested")
            self.assertEqual([e["path"] for e in log.entries()[since:] if "channel=" in e["path"]
                              and e["path"] != "/media/clip.mp4?channel=5"], [])
            # The player's bar: its buttons and the volume slider are named too.
            found = reader.wait_showing(pid, lambda f: ("slider", "音量", True) in f, "the volume slider")
            for name in ("播放", "停止", "静音"):
                self.assertIn(name, [n for _, n, _ in found])

            # The next page through the reader: the rest of the category.
            reader.press(pid, BUTTON, "下一页")
            rest = [f"频道{k}" for k in range(21, CHANNELS)]
            reader.wait_showing(pid, lambda f: set(rest) <= set(names(f)), "the second page's labels")

    def test_qt_words_follow_the_desktop_language(self):
        for lang, ok, undo in (("zh_CN.UTF-8", "确定", "撤消"), ("C", "OK", "Undo")):
            with self.subTest(lang):
                reader = Reader(self)
                env = reader.program_env(LANG=lang, LANGUAGE="", LC_ALL="", LC_MESSAGES="")
                # The failure box of a program without its channel list.
                with tempfile.TemporaryDirectory(prefix="lumora-nocat-") as folder:
                    exe = harness.copy_player(folder, catalogue=None)
                    with Program(exe, extra_env=env) as program:
                        found = reader.wait_showing(program.pid, lambda f: names(f), "the failure box's button")
                        self.assertEqual(names(found), [ok], found)
                        reader.press(program.pid, BUTTON, ok)
                        self.assertEqual(program.wait_exit(15), 1)

                # The search field's own menu.
                window = start(self, extra_env=env)
                harness.activate_and_press(window.wid, "ctrl+f")
                field = harness.wait_for(lambda: [n["box"] for n in reader.probe("walk", window.program.pid)
                                                  if n["role"] == "text" and n["showing"]], 30, "the search field")
                x, y, w, h = field[0]
                items = reader.probe("menu", window.program.pid, "xdotool", "mousemove", x + w // 2, y + h // 2,
                                     "click", "3")
                self.assertIsNotNone(items, "no menu reported for a right click on the search field")
                self.assertTrue(any(item.startswith(undo) for item in items), items)
                window.program.stop()


if __name__ == "__main__":
    unittest.main()
