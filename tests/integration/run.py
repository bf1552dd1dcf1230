#!/usr/bin/env python3
"""Runs the integration tests (test_*.py beside this file) and prints one summary line.

Run it inside scripts/testenv/env.sh; scripts/test.sh does. Arguments, if any,
are test name patterns (unittest -k), e.g.: run.py missing_catalogue
--shard K/N runs the K-th of N shares of the test files (K from 1), balanced by
the files' sizes, for N environments side by side; every file is in one share.
"""

import argparse
import sys
import time
import unittest
from collections import defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent

# Seconds each file took in a run of its own share (printed at the end of every run as
# "integration: seconds by file"); a file not named here counts by its size, a second per 1000
# bytes. Only the balance of the shares depends on these.
SECONDS = {
    "test_channel_lines": 89, "test_live_streams": 89, "test_playback": 37, "test_list_safety": 26,
    "test_portal_boss_key": 25, "test_notice_page": 17, "test_popup_menu": 17, "test_desktop": 16,
    "test_desktop_citizen": 14, "test_hot_key": 10, "test_full_screen": 8, "test_web_browser": 7,
    "test_screen_reader": 7, "test_one_copy": 7, "test_window": 5, "test_server": 5, "test_keyboard": 5,
    "test_channel_list": 3, "test_player_addresses": 3, "test_startup": 2, "test_certificates": 1,
    "test_sound_level": 1, "test_program_folder": 0,
}


def weight(path):
    return SECONDS.get(path.stem, path.stat().st_size / 1000)


def share(files, k, n):
    """The files of share k of n: the longest first, each to the share with the least time so far."""
    loads = [0.0] * n
    shares = [[] for _ in range(n)]
    for path in sorted(files, key=lambda p: (-weight(p), p.name)):
        lightest = loads.index(min(loads))
        loads[lightest] += weight(path)
        shares[lightest].append(path)
    return sorted(shares[k - 1])


class TimedResult(unittest.TextTestResult):
    """Adds up the time of each test file: its tests, and what came before each of them since the test
    before (its classes' set-up, which may make media, and the previous class's tear-down)."""

    seconds = defaultdict(float)
    _last = time.monotonic()

    def startTest(self, test):
        now = time.monotonic()
        self.seconds[type(test).__module__] += now - TimedResult._last
        TimedResult._last = now
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        now = time.monotonic()
        self.seconds[type(test).__module__] += now - TimedResult._last
        TimedResult._last = now


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shard", default="1/1", help="K/N: run the K-th of N shares of the files")
    parser.add_argument("patterns", nargs="*", help="test name patterns")
    args = parser.parse_args(argv)
    k, n = (int(x) for x in args.shard.split("/"))
    if not 1 <= k <= n:
        parser.error(f"no share {args.shard}")

    sys.path.insert(0, str(HERE))
    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = [f"*{pattern}*" for pattern in args.patterns]
    if n == 1:
        suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    else:
        files = share(HERE.glob("test_*.py"), k, n)
        print(f"integration: share {k}/{n}: {' '.join(p.stem for p in files)}", flush=True)
        suite = unittest.TestSuite(loader.loadTestsFromName(p.stem) for p in files)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout, resultclass=TimedResult).run(suite)
    print("integration: seconds by file: " +
          ", ".join(f"{name} {s:.0f}" for name, s in sorted(TimedResult.seconds.items(), key=lambda i: -i[1])))
    # A test with failing subtests is one failed test, however many of its subtests failed.
    failed = len({getattr(test, "test_case", test).id()
                  for test, _ in result.failures + result.errors} | {t.id() for t in result.unexpectedSuccesses})
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped
    print(f"integration: {passed} passed, {failed} failed, {skipped} skipped")
    if result.testsRun == 0:
        print("integration: no test ran", file=sys.stderr)
        return 1
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
