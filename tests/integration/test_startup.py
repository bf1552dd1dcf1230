"""Start-up of the real program: the main window, the notification page, the missing catalogue."""

import tempfile
import unittest

import harness
from harness import CAPTION, MAIN_WINDOW_SIZE, Program


NOTICE_HEADER = (0, 0, 128)


class StartupTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_normal_start_maps_main_window_and_loads_notice_page(self):
        log = harness.ServerLog()
        since = log.mark()
        with Program(harness.bin_path("lumora-testsite")) as program:
            wid, geo = wait_first(program, "the main window to be mapped")
            self.assertEqual(geo.size, MAIN_WINDOW_SIZE, "size of the first window mapped")
            self.assertEqual(harness.window_name(wid), CAPTION)

            request = log.wait_request("/inform.htm", 30, since)
            # The page must be fetched by the embedded browser, not by anything else.
            self.assertIn("QtWebEngine", request["user_agent"])
            self.assertTrue(program.running(), "the program ended after loading the page")

            # The page is drawn in the player frame: its navy header band (site/style.css)
            # appears below the category grid, where the window itself paints no navy fill.
            def page_drawn():
                shot = harness.screenshot(wid, "startup-normal")
                column = harness.pixels(shot, 300, 80, 1, 40).values()
                return NOTICE_HEADER in column

            harness.wait_for(page_drawn, 30, "the notification page to be drawn in the window", interval=0.2)

    def test_the_window_class_is_the_desktop_id_that_the_desktop_entry_names(self):
        entry = (harness.REPO / "data" / "linux" / "org.lumora.Lumora.desktop").read_text(encoding="utf-8")
        self.assertIn("\nStartupWMClass=org.lumora.Lumora\n", entry)
        with Program(harness.bin_path("lumora-testsite")) as program:
            wid, _ = wait_first(program, "the main window to be mapped")
            self.assertEqual(harness.window_property(wid, "WM_CLASS"),
                             'WM_CLASS(STRING) = "org.lumora.Lumora", "org.lumora.Lumora"')

    def test_missing_catalogue_shows_message_box_and_never_shows_main_window(self):
        with tempfile.TemporaryDirectory(prefix="lumora-nocat-") as folder:
            exe = harness.copy_player(folder, catalogue=None)
            with Program(exe) as program:
                main_windows_seen = set()

                def message_box():
                    box = None
                    for wid, geo in harness.captioned_windows(program.pid):
                        if geo.size == MAIN_WINDOW_SIZE:
                            main_windows_seen.add(wid)
                        else:
                            box = wid
                    return box

                box = harness.wait_for(message_box, 30, 'a message box captioned "Lumora"')
                self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", harness.window_types(box))

                def drawn():  # a box mapped but not yet painted is one flat colour
                    shot = harness.screenshot(box, "startup-missing-catalogue")
                    return shot if harness.distinct_colours(shot) > 2 else None

                harness.wait_for(drawn, 10, "the message box to show its text and button", interval=0.2)
                self.assertTrue(program.running(), "the program must wait for the message to be dismissed")

                harness.activate_and_press(box, "Return")

                def ended():
                    message_box()  # keep watching for a main window until the very end
                    return not program.running()

                harness.wait_for(ended, 15, "the program to end after the message box was dismissed")
                self.assertEqual(main_windows_seen, set(), "the main window was shown")


def wait_first(program, what):
    def first():
        if not program.running():
            raise AssertionError(f"the program ended (status {program.returncode}) before {what}")
        found = harness.captioned_windows(program.pid)
        return found[0] if found else None

    return harness.wait_for(first, 30, what)


if __name__ == "__main__":
    unittest.main()
