#!/usr/bin/python3
"""Checks what the shards of a sharded Bazel test ran, from the files Bazel
kept: every shard reported its tests in a JUnit document of its own and
touched its status file, and the shards ran disjoint sets of tests that
together are the whole suite.

Usage: check_bazel_shards.py TESTLOGS SUITE

TESTLOGS is bazel-testlogs/<package>/<test>, which holds shard_K_of_N/ with
test.xml and test.shard in each; SUITE is the built suite, whose listing
names every test. Each test.xml is read by tests/e2e/check_reports.py, which
validates it against the project's JUnit schema.

Exit status: 0 when all holds, 1 otherwise (the reasons on standard error).
"""

import json
import pathlib
import re
import subprocess
import sys

CHECKER = pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e" / "check_reports.py"


def listed_tests(suite):
    listing = subprocess.run([suite, "--list", "--format", "terse"], check=True,
                             capture_output=True, text=True).stdout
    return sorted(line.removesuffix(": test") for line in listing.splitlines()
                  if line.endswith(": test"))


def shard_tests(document):
    """The test names in a shard's document, as the JUnit consumer reads them."""
    read = subprocess.run(["/usr/bin/python3", str(CHECKER), "junit", "--dump", str(document)],
                          capture_output=True, text=True)
    if read.returncode != 0:
        raise ValueError(f"{document} is not a valid JUnit document:\n{read.stderr}")
    cases = [json.loads(line) for line in read.stdout.splitlines()]
    return [case["name"] for case in cases if "suite" not in case]


def main(testlogs, suite):
    shard_dirs = sorted(path for path in pathlib.Path(testlogs).iterdir()
                        if re.fullmatch(r"shard_\d+_of_\d+", path.name))
    problems = []
    if len(shard_dirs) < 2:
        problems.append(f"{testlogs}: {len(shard_dirs)} shard(s), not a sharded run")
    ran = {}
    for shard in shard_dirs:
        if not (shard / "test.shard").exists():
            problems.append(f"{shard}: the status file was not touched")
        try:
            ran[shard.name] = shard_tests(shard / "test.xml")
        except (OSError, ValueError) as error:
            problems.append(str(error))
    everything = sorted(name for names in ran.values() for name in names)
    repeated = sorted({name for name in everything if everything.count(name) > 1})
    if repeated:
        problems.append(f"run by more than one shard: {', '.join(repeated)}")
    expected = listed_tests(suite)
    missing = sorted(set(expected) - set(everything))
    if missing:
        problems.append(f"run by no shard: {', '.join(missing)}")
    unknown = sorted(set(everything) - set(expected))
    if unknown:
        problems.append(f"not in the suite's listing: {', '.join(unknown)}")
    for problem in problems:
        print(f"check_bazel_shards: {problem}", file=sys.stderr)
    if problems:
        return 1
    for name, names in ran.items():
        print(f"{name}: {', '.join(names)}")
    print(f"{len(shard_dirs)} shards ran {len(everything)} tests, each once: the whole suite")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
