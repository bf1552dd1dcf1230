"""A run of the real program with a catalogue of its own, its player traced (for the player's
tests that need other channels than test_playback's)."""

import os

import harness
from harness import Program
from test_playback import PlayerTrace, Session, TRACE_ENV, category_point, click_channel_until_taken, click


def rows_of(channels):
    """Category 0 holds channels [(title, address)], all kind M; the end mark follows."""
    rows = [("0", title, address, "M") for title, address in channels]
    return rows + [("1", "其他", os.environ["LUMORA_SERVER_URL"] + "/media/clip.mp4", "M"), ("2", "end", "", "F")]


class ChannelSession(Session):
    """Like test_playback.Session, over the given channels of category 0."""

    def __init__(self, folder, channels, extra_env=None):  # pylint: disable=super-init-not-called
        exe = harness.copy_player(folder, catalogue=harness.catalogue_bytes(rows_of(channels)))
        self.program = Program(exe, extra_env={**TRACE_ENV, **(extra_env or {})})
        self.trace = PlayerTrace(self.program)
        self.main = self.wait_main_window()

    def open_channel(self, k):
        click(self.main, category_point(0))
        return click_channel_until_taken(self.main, self.trace, k)


def live_ts():
    """The long MPEG-TS of the test media, as a local file address."""
    return "file://" + os.path.join(os.environ["LUMORA_MEDIA_DIR"], "live.ts")
