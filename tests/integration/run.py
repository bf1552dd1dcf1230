#!/usr/bin/env python3
"""Runs the integration tests (test_*.py beside this file) and prints one summary line.

Run it inside scripts/testenv/env.sh; scripts/test.sh does. Arguments, if any,
are test name patterns (unittest -k), e.g.: run.py missing_catalogue
--shard K/N runs the K-th of N shares of the test files (K from 1), balanced by
the files' sizes, for N environments side by side; every file is in one share.
"""

import argparse
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent


def share(files, k, n):
    """The files of share k of n: the largest first, each to the share with the fewest bytes so far."""
    loads = [0] * n
    shares = [[] for _ in range(n)]
    for path in sorted(files, key=lambda p: (-p.stat().st_size, p.name)):
        lightest = loads.index(min(loads))
        loads[lightest] += path.stat().st_size
        shares[lightest].append(path)
    return sorted(shares[k - 1])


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
