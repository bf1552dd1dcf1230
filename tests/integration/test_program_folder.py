"""Where the real program loads its plug-ins from when the kernel cannot tell it its own path (no
/proc, as in some containers and chroots): the installed package's program folder, never the
folder it was started from. Shown with /proc hidden in a mount namespace of its own and libraries
planted in the current folder, each of which leaves a mark when it is loaded at all.
"""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import MAIN_WINDOW_SIZE, Program

PLANTED = r"""
#include <stdio.h>
__attribute__((constructor)) static void planted(void) {
    FILE* mark = fopen(MARK, "a");
    if (mark) { fputs(NAME "\n", mark); fclose(mark); }
}
"""
PLUGINS = ("liblumora_mpv.so", "liblumora_web.so")
# The program folder this build falls back to (cmake/Settings.cmake, LUMORA_INSTALL_PREFIX).
INSTALLED = Path("/usr/lib/lumora")


class ProgramFolderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        if shutil.which("unshare") is None or shutil.which("cc") is None:
            raise AssertionError("unshare and cc are needed (util-linux, gcc)")
        if INSTALLED.exists():
            raise unittest.SkipTest(f"{INSTALLED} exists: an installed copy would answer instead of the box")

    def test_without_proc_no_library_in_the_current_folder_is_loaded(self):
        folder = Path(tempfile.mkdtemp(prefix="lumora-cwd-"))
        self.addCleanup(shutil.rmtree, folder, True)
        mark = folder / "loaded.txt"
        (folder / "plugins").mkdir()
        source = folder / "planted.c"
        source.write_text(PLANTED)
        for name in PLUGINS:
            subprocess.run(["cc", "-shared", "-fPIC", f'-DMARK="{mark}"', f'-DNAME="{name}"', "-o",
                            str(folder / "plugins" / name), str(source)], check=True)
        # The rest of a program folder too, so that nothing else stops the program before its plug-ins.
        shutil.copy(harness.bin_path("DEZUV.dll"), folder)
        shutil.copytree(harness.bin_path("site"), folder / "site")

        hidden = f'mount -t tmpfs none /proc && cd "{folder}" && exec "{harness.bin_path("lumora-testsite")}"'
        with Program("/usr/bin/unshare", ["--mount", "--propagation", "private", "sh", "-c", hidden]) as program:
            # Nothing to load: the box for a missing component, before the main window.
            main_windows_seen = set()

            def box():
                if not program.running():
                    raise AssertionError(f"the program ended ({program.returncode}): {program.stderr()}")
                found = None
                for wid, geo in harness.captioned_windows(program.pid):
                    if geo.size == MAIN_WINDOW_SIZE:
                        main_windows_seen.add(wid)
                    else:
                        found = wid
                return found

            wid = harness.wait_for(box, 30, "the message box for a missing component")
            self.assertFalse(mark.exists(), f"a planted library was loaded: {mark.read_text() if mark.exists() else ''}")
            self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", harness.window_types(wid))
            self.assertEqual(main_windows_seen, set(), "the main window was shown")
            harness.activate_and_press(wid, "Return")
            self.assertEqual(program.wait_exit(15), 1)
            self.assertFalse(mark.exists(), f"a planted library was loaded: {mark.read_text() if mark.exists() else ''}")
            self.assertNotIn("liblumora_", program.stderr())


if __name__ == "__main__":
    unittest.main()
