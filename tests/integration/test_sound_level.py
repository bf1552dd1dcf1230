"""The sound level of the real program: the player starts at volume 50, which must be no more than
6 dB below full level (libmpv's own scale would put it 18 dB down). The player writes its sound to
a file (LUMORA_MPV_SOUND_FILE, tests only), which is compared with the source tone."""

import array
import math
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from player_session import ChannelSession

RATE = 44100


def rms(samples):
    return math.sqrt(sum(v * v for v in samples) / len(samples)) if samples else 0.0


def s16(data):
    values = array.array("h")
    values.frombytes(data[: len(data) // 2 * 2])
    return values


class SoundLevelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_volume_50_is_at_most_6_db_below_full_level(self):
        tone = Path(os.environ["LUMORA_MEDIA_DIR"]) / "tone.mp3"
        reference = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", str(tone),
                                    "-f", "s16le", "-ac", "1", "-ar", str(RATE), "-"],
                                   capture_output=True, check=True, timeout=60).stdout
        # A second of the steady tone, clear of the encoder's start.
        full = rms(s16(reference)[RATE: 2 * RATE])
        self.assertGreater(full, 1000, "the reference tone is silent")

        with tempfile.TemporaryDirectory(prefix="lumora-sound-") as folder:
            sound = Path(folder) / "sound.raw"
            s = ChannelSession(Path(folder) / "run", [("广播", tone.as_uri())],
                               extra_env={"LUMORA_MPV_SOUND_FILE": str(sound)})
            try:
                s.play(0)
                harness.wait_for(lambda: sound.exists() and sound.stat().st_size >= 2 * 2 * RATE * 2, 20,
                                 "two seconds of sound written")
            finally:
                s.close()
            played = rms(s16(sound.read_bytes())[RATE: 2 * RATE])
        level = 20 * math.log10(played / full) if played > 0 else -math.inf
        print(f"sound level at volume 50: {level:.2f} dB", flush=True)
        self.assertLessEqual(level, 0.3, f"volume 50 is louder than full level ({level:.1f} dB)")
        self.assertGreaterEqual(level, -6.0, f"volume 50 is {level:.1f} dB below full level")


if __name__ == "__main__":
    unittest.main()
