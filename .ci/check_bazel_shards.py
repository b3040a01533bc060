#!/usr/bin/python3
"""Checks what the shards of a sharded Bazel test ran, from the files Bazel
kept: every shard reported its tests in a JUnit document of its own and
touched its status file, and the shards ran disjoint sets of tests that
together are the whole suite, its ignored tests counted as skipped.

Usage: check_bazel_shards.py TESTLOGS SUITE

TESTLOGS is bazel-testlogs/<package>/<test>, which holds shard_K_of_N/ with
test.xml and test.shard in each; SUITE is the built suite, whose listing
names every test and says which are ignored. Each test.xml is read by tests/e2e/check_reports.py, which
validates it against the project's JUnit schema.

Exit status: 0 when all holds, 1 otherwise (the reasons on standard error).
"""

import json
import os
import pathlib
import re
import subprocess
import sys

CHECKER = pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e" / "check_reports.py"


def listed_tests(suite):
    """The suite's tests by name, each with whether it is ignored."""
    listing = subprocess.run([suite, "-Zunstable-options", "--list", "--format", "json"],
                             env={**os.environ, "TEST_BOOTSTRAP": "1"}, check=True,
                             capture_output=True, text=True).stdout
    events = [json.loads(line) for line in listing.splitlines()]
    return {event["name"]: event["ignore"] for event in events
            if event.get("event") == "discovered" and event.get("type") == "test"}


# The class names that the JUnit report gives a test whose name it shows
# whole; any other class name is the part of the name before its last "::".
WHOLE_NAME_CLASSES = {"crate", "integration", "unknown"}


def full_name(case):
    if case["classname"] in WHOLE_NAME_CLASSES:
        return case["name"]
    return f"{case['classname']}::{case['name']}"


def shard_tests(document):
    """The names of the tests a shard's document shows, as the JUnit consumer
    reads them, and its count of skipped tests."""
    read = subprocess.run(["/usr/bin/python3", str(CHECKER), "junit", "--dump", str(document)],
                          capture_output=True, text=True)
    if read.returncode != 0:
        raise ValueError(f"{document} is not a valid JUnit document:\n{read.stderr}")
    lines = [json.loads(line) for line in read.stdout.splitlines()]
    skipped = sum(line["skipped"] for line in lines if "suite" in line)
    return [full_name(case) for case in lines if "suite" not in case], skipped


def main(testlogs, suite):
    shard_dirs = sorted(path for path in pathlib.Path(testlogs).iterdir()
                        if re.fullmatch(r"shard_\d+_of_\d+", path.name))
    problems = []
    if len(shard_dirs) < 2:
        problems.append(f"{testlogs}: {len(shard_dirs)} shard(s), not a sharded run")
    ran, skipped = {}, 0
    for shard in shard_dirs:
        if not (shard / "test.shard").exists():
            problems.append(f"{shard}: the status file was not touched")
        try:
            ran[shard.name], shard_skipped = shard_tests(shard / "test.xml")
            skipped += shard_skipped
        except (OSError, ValueError) as error:
            problems.append(str(error))
    everything = sorted(name for names in ran.values() for name in names)
    repeated = sorted({name for name in everything if everything.count(name) > 1})
    if repeated:
        problems.append(f"run by more than one shard: {', '.join(repeated)}")
    listed = listed_tests(suite)
    expected = sorted(name for name, ignored in listed.items() if not ignored)
    missing = sorted(set(expected) - set(everything))
    if missing:
        problems.append(f"run by no shard: {', '.join(missing)}")
    unknown = sorted(set(everything) - set(expected))
    if unknown:
        problems.append(f"not among the suite's tests that run: {', '.join(unknown)}")
    ignored = len(listed) - len(expected)
    if skipped != ignored:
        problems.append(f"the shards skipped {skipped} tests, the suite ignores {ignored}")
    for problem in problems:
        print(f"check_bazel_shards: {problem}", file=sys.stderr)
    if problems:
        return 1
    for name, names in ran.items():
        print(f"{name}: {', '.join(names)}")
    print(f"{len(shard_dirs)} shards ran {len(everything)} tests, each once, and skipped "
          f"{skipped}: the whole suite")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
