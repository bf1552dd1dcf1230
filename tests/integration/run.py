#!/usr/bin/env python3
"""Runs the integration tests (test_*.py beside this file) and prints one summary line.

Run it inside scripts/testenv/env.sh; scripts/test.sh does. Arguments, if any,
are test name patterns (unittest -k), e.g.: run.py missing_catalogue
"""

import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main(argv):
    sys.path.insert(0, str(HERE))
    loader = unittest.TestLoader()
    if argv:
        loader.testNamePatterns = [f"*{pattern}*" for pattern in argv]
    suite = loader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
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
