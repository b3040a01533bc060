#!/usr/bin/python3
"""Checks that a Bazel run took every test result from the remote cache.

Usage: check_bazel_cached.py FILLING CACHED

FILLING and CACHED are the build event files (--build_event_json_file) of two
`bazel test` runs against the same remote cache: the first filled it, the
second ran from another copy of the workspace at another path with an output
root of its own. The check holds when the second run has a result for every
test and shard of the first, each of them passed, and each came from the
remote cache; and when the second run's summary line ("N processes: …")
counts no process but remote cache hits and Bazel's internal ones, so that
nothing was compiled, linked or run again. Then no action was keyed by where
the workspace or the output root stands.

Exit status: 0 when all holds, 1 otherwise (the reasons on standard error).
"""

import json
import re
import sys


def events(path):
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            if line.strip():
                yield json.loads(line)


def test_results(path):
    """Each test attempt's result by label, shard, run and attempt."""
    results = {}
    for event in events(path):
        result = event.get("testResult")
        if result is None or "testResult" not in event.get("id", {}):
            continue
        key = event["id"]["testResult"]
        results[(key["label"], key.get("shard", 0), key.get("run", 0),
                 key.get("attempt", 0))] = result
    return results


def process_summary(path):
    """Bazel's "N processes: …" line of the run, or None."""
    for event in events(path):
        found = re.search(r"\d+ processes?: [^\n]*", event.get("progress", {}).get("stderr", ""))
        if found:
            return found.group(0)
    return None


# How a process of a run that rebuilt nothing may have run.
CACHED_KINDS = {"remote cache hit", "internal"}


def uncached_processes(summary):
    """The parts of a process summary that are neither cache hits nor
    internal, such as "12 linux-sandbox"."""
    parts = summary.split(": ", 1)[1].rstrip(".").split(", ")
    return [part for part in parts if part.split(" ", 1)[1] not in CACHED_KINDS]


def name(key):
    label, shard, run, attempt = key
    return f"{label} (shard {shard}, run {run}, attempt {attempt})"


def main(filling, cached):
    first, second = test_results(filling), test_results(cached)
    problems = []
    if not first:
        problems.append(f"{filling}: no test results")
    for key in sorted(first):
        if first[key].get("status") != "PASSED":
            problems.append(f"{name(key)} did not pass in the filling run")
    for key in sorted(set(first) - set(second)):
        problems.append(f"{name(key)}: no result in the cached run")
    for key in sorted(set(second) - set(first)):
        problems.append(f"{name(key)}: not in the filling run")
    for key in sorted(set(first) & set(second)):
        result = second[key]
        if result.get("status") != "PASSED":
            problems.append(f"{name(key)} did not pass in the cached run")
        if not result.get("executionInfo", {}).get("cachedRemotely", False):
            strategy = result.get("executionInfo", {}).get("strategy", "no strategy given")
            problems.append(f"{name(key)} was not taken from the remote cache ({strategy})")
    summary = process_summary(cached)
    if summary is None:
        problems.append(f"{cached}: no process summary")
    elif uncached_processes(summary):
        problems.append(f"the cached run ran processes itself: {summary}")
    for problem in problems:
        print(f"check_bazel_cached: {problem}", file=sys.stderr)
    if problems:
        return 1
    labels = {key[0] for key in second}
    print(f"cached run: {len(second)} test results of {len(labels)} tests, all from the "
          f"remote cache; {summary}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
