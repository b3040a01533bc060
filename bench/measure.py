#!/usr/bin/env python3
"""Times the benchmark rows and prints one table of whole-process figures.

Every run of a command goes through GNU time, which gives its CPU seconds
(user + system) and peak resident set size; its wall time is taken around
it. The rows of a group run in interleaved rounds (one warm-up round, then
the timed ones, each round in a rotated order), so that a change in the
machine's load falls on every row of the group alike and the ratios between
them, taken from this same run, stay fair. The table shows the medians. Then
the in-process micro-benchmarks (Google Benchmark) print their own table.

    measure.py BUILD_DIR [--quick] [--runs N] [--only GROUP ...] [--no-micro]

Run through bench/run, which builds BUILD_DIR first.
"""
from __future__ import annotations

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

CAPTURE_MIB = 256
FLOOD_MIB = 32
DIFF_FLOOD_MIB = 100
DIFF_FLOOD_MIB_QUICK = 8
DIFF_LINES = (("blank", 1), ("100-byte", 100))
GNU_TIME = "/usr/bin/time"


@dataclass
class Row:
    key: str
    label: str
    argv: list[str]
    env: dict[str, str] = field(default_factory=dict)
    runs: int = 5
    expect_status: int = 0


@dataclass
class Figures:
    wall: float  # median seconds
    cpu: float  # median user + system seconds
    rss_mib: float  # median peak resident set, MiB
    runs: int


@dataclass
class Target:
    text: str
    value: float | None
    met: bool | None


class Bench:
    def __init__(self, build: Path, out_dir: Path, verbose: bool) -> None:
        self.build = build
        self.out_dir = out_dir
        self.verbose = verbose
        self.figures: dict[str, Figures | None] = {}
        self.labels: dict[str, str] = {}

    def exe(self, name: str) -> str:
        return str(self.build / "bench" / name)

    def run_once(self, row: Row) -> tuple[float, float, float] | None:
        """One run: wall seconds, CPU seconds, peak RSS in KiB; None when it failed."""
        time_file = self.out_dir / "time.txt"
        output = self.out_dir / f"{row.key}.out"
        argv = [GNU_TIME, "-f", "%x %U %S %M", "-o", str(time_file)] + row.argv
        # The golden checks' modes would measure something else, and bless
        # mode would re-record the project's golden files from the flood:
        # only a row turns one on.
        env = {name: value for name, value in os.environ.items()
               if name not in ("GOLDEN_VESK_BLESS", "GOLDEN_VESK_DIFF")}
        env.update(row.env)
        # Each run starts with the earlier runs' outputs on disk: a few hundred
        # MiB still being written back would slow whichever run comes next.
        output.unlink(missing_ok=True)
        os.sync()
        with open(output, "wb") as out:
            started = time.perf_counter()
            subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, env=env, check=False)
            wall = time.perf_counter() - started
        # GNU time's last line holds the figures; a line before it may say how
        # the command ended.
        fields = time_file.read_text().splitlines()[-1].split()
        status, user, system, rss_kib = int(fields[0]), float(fields[1]), float(fields[2]), int(fields[3])
        if status != row.expect_status:
            print(f"\n  {row.label}: exit status {status}, expected {row.expect_status}", file=sys.stderr)
            return None
        return wall, user + system, float(rss_kib)

    def measure_group(self, rows: list[Row]) -> None:
        """Times the rows in interleaved rounds after one warm-up round."""
        rounds = max(row.runs for row in rows)
        samples: dict[str, list[tuple[float, float, float]]] = {row.key: [] for row in rows}
        failed: set[str] = set()
        for round_index in range(rounds + 1):
            shift = round_index % len(rows)
            for row in rows[shift:] + rows[:shift]:
                self.labels[row.key] = row.label
                if row.key in failed:
                    continue
                result = self.run_once(row)
                if result is None:
                    failed.add(row.key)
                elif round_index > 0:
                    samples[row.key].append(result)
            print(".", end="", flush=True, file=sys.stderr)
        print(file=sys.stderr)
        for row in rows:
            runs = samples[row.key]
            if row.key in failed or not runs:
                self.figures[row.key] = None
                continue
            self.figures[row.key] = Figures(
                wall=statistics.median(r[0] for r in runs),
                cpu=statistics.median(r[1] for r in runs),
                rss_mib=statistics.median(r[2] for r in runs) / 1024.0,
                runs=len(runs),
            )

    def wall(self, key: str) -> float | None:
        figures = self.figures.get(key)
        return figures.wall if figures else None

    def rss(self, key: str) -> float | None:
        figures = self.figures.get(key)
        return figures.rss_mib if figures else None


def ratio(a: float | None, b: float | None) -> float | None:
    if a is None or b is None or b == 0:
        return None
    return a / b


def fmt(value: float | None, digits: int = 3, suffix: str = "") -> str:
    return "n/a" if value is None else f"{value:.{digits}f}{suffix}"


def groups(bench: Bench, quick: bool, runs: int) -> list[tuple[str, str, list[Row]]]:
    """The rows, in the order of the table, each group with its reference."""
    counts = [1000] if quick else [1000, 10_000, 100_000]
    heavy_runs = max(2, runs)
    light_runs = max(3, runs * 3)
    result: list[tuple[str, str, list[Row]]] = []

    for n in counts:
        r = light_runs if n < 100_000 else heavy_runs
        suite, gtest = bench.exe(f"trivial_suite_{n}"), bench.exe(f"trivial_gtest_{n}")
        result.append((
            f"overhead-{n}", f"1. Per-test overhead, {n:,} trivial tests (ratio: wall / thread floor)",
            [
                Row(f"floor-{n}", "thread floor (2 at a time)", [bench.exe("thread_floor"), str(n)], runs=r),
                Row(f"floor-handoff-{n}", "thread floor, handed over, a write per test",
                    [bench.exe("thread_floor"), str(n), "handoff"], runs=r),
                Row(f"ours-q-{n}", "ours -q", [suite, "-q"], runs=r),
                Row(f"ours-pretty-{n}", "ours, pretty", [suite], runs=r),
                Row(f"gtest-{n}", "GoogleTest", [gtest], runs=r),
                Row(f"gtest-brief-{n}", "GoogleTest --gtest_brief=1", [gtest, "--gtest_brief=1"], runs=r),
            ],
        ))

    # Rows that carry data: the same table with each row's body a capturing
    # lambda instead of a function pointer.
    n = 1000 if quick else 10_000
    result.append((
        f"data-rows-{n}", f"1b. Rows that carry data, {n:,} trivial tests (ratio: wall / function pointers)",
        [
            Row(f"rows-fn-{n}", "function-pointer rows, ours -q", [bench.exe(f"trivial_suite_{n}"), "-q"],
                runs=light_runs),
            Row(f"rows-lambda-{n}", "capturing-lambda rows, ours -q", [bench.exe(f"data_rows_suite_{n}"), "-q"],
                runs=light_runs),
        ],
    ))

    result.append((
        "work", "2. Work-bound, 200 tests each starting the stand-in (ratio: wall / GoogleTest)",
        [
            Row("work-gtest", "GoogleTest (serial)", [bench.exe("work_gtest")], runs=heavy_runs),
            Row("work-floor", "work floor (same bodies, 2 plain threads)", [bench.exe("work_floor")],
                runs=heavy_runs),
            Row("work-handoff", "hand-off floor (a thread per body, started and joined by one thread)",
                [bench.exe("work_handoff_floor")], runs=heavy_runs),
            Row("work-ours", "ours, default threads", [bench.exe("work_suite")], runs=heavy_runs),
            Row("work-ours-1", "ours, --test-threads 1", [bench.exe("work_suite"), "--test-threads", "1"],
                runs=heavy_runs),
        ],
    ))

    rows = []
    for n in counts:
        rows.append(Row(f"list-gtest-{n}", f"GoogleTest --gtest_list_tests, {n:,}",
                        [bench.exe(f"trivial_gtest_{n}"), "--gtest_list_tests"], runs=light_runs))
        rows.append(Row(f"list-ours-{n}", f"ours --list, {n:,}",
                        [bench.exe(f"trivial_suite_{n}"), "--list"], runs=light_runs))
    result.append(("list", "3. Listing (ratio: wall / GoogleTest's at the same N)", rows))

    golden = str(bench.build / "golden_vesk")
    result.append((
        "golden", "4. Golden suite against the stand-in (ratio: wall / spawn floor, serial rows / serial floor)",
        [
            Row("golden-floor", "spawn floor (2 at a time)", [bench.exe("spawn_floor")], runs=light_runs * 2),
            Row("golden-handoff", "spawn floor, handed over (2 at a time)",
                [bench.exe("spawn_floor"), "1", "2", "handoff"], runs=light_runs * 2),
            Row("golden-ours", "golden_vesk, default threads", [golden], runs=light_runs * 2),
            Row("golden-floor-1", "spawn floor (1 at a time)", [bench.exe("spawn_floor"), "1", "1"],
                runs=light_runs * 2),
            Row("golden-handoff-1", "spawn floor, handed over (1 at a time)",
                [bench.exe("spawn_floor"), "1", "1", "handoff"], runs=light_runs * 2),
            Row("golden-ours-1", "golden_vesk --test-threads 1", [golden, "--test-threads", "1"],
                runs=light_runs * 2),
        ],
    ))

    capture = bench.exe("capture_suite")
    unstable = {"TEST_BOOTSTRAP": "1"}
    mib = 16 if quick else CAPTURE_MIB
    size_env = {"CAPTURE_BENCH_MIB": str(mib)}
    result.append((
        "capture", f"5. Capture and reports, one test printing {mib} MiB (ratio: wall / copy floor)",
        [
            Row("capture-floor", "copy floor (bytes to a file)", [bench.exe("copy_floor")], env=size_env,
                runs=heavy_runs),
            Row("capture-quiet", "ours -q (captured, not shown)", [capture, "-q"], env=size_env,
                runs=heavy_runs),
            Row("capture-pretty", "ours, pretty --show-output", [capture, "--show-output"], env=size_env,
                runs=heavy_runs),
            Row("capture-json", "ours, json --show-output",
                [capture, "-Zunstable-options", "--format", "json", "--show-output"],
                env={**unstable, **size_env}, runs=heavy_runs),
            Row("capture-junit", "ours, junit --show-output",
                [capture, "-Zunstable-options", "--format", "junit", "--show-output"],
                env={**unstable, **size_env}, runs=heavy_runs),
        ],
    ))

    # The golden suite's list_empty scenario against a tool that writes 32 MiB
    # where nothing is expected: the failure message lists every byte in
    # decimal, five times the output's size.
    flood = {"VESK_BINARY": bench.exe("stdout_flood"), "STDOUT_FLOOD_MIB": str(FLOOD_MIB)}
    failing = [golden, "golden_list_empty"]
    result.append((
        "stdout-check", f"6. Failing standard-output check, {FLOOD_MIB} MiB of output (ratio: peak RSS / output)",
        [
            Row("stdout-check-pretty", "golden_vesk golden_list_empty, pretty", failing, env=flood,
                runs=heavy_runs, expect_status=101),
            Row("stdout-check-terse", "the same, -q", failing + ["-q"], env=flood, runs=heavy_runs,
                expect_status=101),
            Row("stdout-check-json", "the same, json", failing + ["-Zunstable-options", "--format", "json"],
                env={**unstable, **flood}, runs=heavy_runs, expect_status=101),
            Row("stdout-check-junit", "the same, junit", failing + ["-Zunstable-options", "--format", "junit"],
                env={**unstable, **flood}, runs=heavy_runs, expect_status=101),
        ],
    ))

    # The same failing check with the line diff on (GOLDEN_VESK_DIFF=1, as CI
    # runs the suite) and off, over 100 MiB of blank lines and of 100-byte
    # lines: the diff must stay a small part of the run's memory.
    diff_mib = DIFF_FLOOD_MIB_QUICK if quick else DIFF_FLOOD_MIB
    rows = []
    for name, line_bytes in DIFF_LINES:
        lines = {**flood, "STDOUT_FLOOD_MIB": str(diff_mib), "STDOUT_FLOOD_LINE_BYTES": str(line_bytes)}
        rows.append(Row(f"diff-off-{name}", f"{name} lines, no diff", failing, env=lines, runs=heavy_runs,
                        expect_status=101))
        rows.append(Row(f"diff-on-{name}", f"{name} lines, GOLDEN_VESK_DIFF=1", failing,
                        env={**lines, "GOLDEN_VESK_DIFF": "1"}, runs=heavy_runs, expect_status=101))
    result.append((
        "diff", f"7. The same check's line diff, {diff_mib} MiB of output (ratio: peak RSS / no diff)", rows,
    ))

    # What a test's writing to std::cout costs against the runner's own printing,
    # both captured.
    result.append((
        "streams", "8. Standard streams, 10,000 tests each writing a line (ratio: wall / print_out)",
        [
            Row("streams-print", "ours -q, runner::print_out", [bench.exe("stream_lines_print"), "-q"],
                runs=light_runs),
            Row("streams-cout", "ours -q, std::cout", [bench.exe("stream_lines_cout"), "-q"],
                runs=light_runs),
        ],
    ))
    return result


def print_table(bench: Bench, layout: list[tuple[str, str, list[Row]]], capture_bytes: int) -> None:
    header = f"| {'row':<44} | {'wall s':>8} | {'CPU s':>8} | {'peak RSS MiB':>12} | {'ratio':>6} |"
    rule = "|" + "|".join("-" * (len(cell) + 0) for cell in header.split("|")[1:-1]) + "|"
    print(header)
    print(rule)
    for key, title, rows in layout:
        print(f"| **{title}** |  |  |  |  |")
        reference = rows[0].key
        for row in rows:
            figures = bench.figures.get(row.key)
            if key == "list":
                n = row.key.rsplit("-", 1)[1]
                reference = f"list-gtest-{n}"
            if key == "golden":
                # The serial rows against the serial floor.
                reference = "golden-floor-1" if row.key.endswith("-1") else rows[0].key
            if key == "stdout-check":
                value = ratio(bench.rss(row.key), FLOOD_MIB)
            elif key == "diff":
                value = ratio(bench.rss(row.key), bench.rss(row.key.replace("diff-on-", "diff-off-")))
            else:
                value = ratio(bench.wall(row.key), bench.wall(reference))
            if key == "capture" and figures:
                rate = capture_bytes / figures.wall / 1e9
                extra = f" ({rate:.2f} GB/s)"
            else:
                extra = ""
            if figures is None:
                print(f"| {row.label:<44} | {'failed':>8} | {'':>8} | {'':>12} | {'':>6} |")
                continue
            print(f"| {row.label + extra:<44} | {figures.wall:>8.3f} | {figures.cpu:>8.3f} | "
                  f"{figures.rss_mib:>12.1f} | {fmt(value, 2, 'x'):>6} |")


def targets(bench: Bench, quick: bool, capture_bytes: int) -> list[Target]:
    found: list[Target] = []
    counts = [1000] if quick else [10_000, 100_000]
    for n in counts:
        for form in ("q", "pretty"):
            value = ratio(bench.wall(f"ours-{form}-{n}"), bench.wall(f"floor-{n}"))
            found.append(Target(f"per-test overhead, {n:,} tests, ours {'-q' if form == 'q' else 'pretty'}"
                                f" / thread floor <= 1.05x", value, None if value is None else value <= 1.05))
        # Not targets: the runner's own share, against threads handed over as
        # the runner hands its tests over, with the write per result that a
        # console report must make, and what those two cost on this machine.
        value = ratio(bench.wall(f"ours-q-{n}"), bench.wall(f"floor-handoff-{n}"))
        found.append(Target(f"per-test overhead, {n:,} tests, ours -q / handed-over thread floor (for reference)",
                            value, None))
        value = ratio(bench.wall(f"floor-handoff-{n}"), bench.wall(f"floor-{n}"))
        found.append(Target(f"per-test, {n:,}: handed-over / plain thread floor, the hand-over and a write per test"
                            f" here (for reference)", value, None))
    n = 1000 if quick else 10_000
    value = ratio(bench.wall(f"rows-lambda-{n}"), bench.wall(f"rows-fn-{n}"))
    found.append(Target(f"per-test overhead, {n:,} tests: capturing-lambda rows / function-pointer rows <= 1.05x",
                        value, None if value is None else value <= 1.05))
    value = ratio(bench.wall("work-ours"), bench.wall("work-floor"))
    found.append(Target("work-bound: ours, default threads / work floor <= 1.03x", value,
                        None if value is None else value <= 1.03))
    # Not a target: the runner's own share, against bodies handed over between
    # threads as the runner's structure hands them over.
    value = ratio(bench.wall("work-ours"), bench.wall("work-handoff"))
    found.append(Target("work-bound: ours / hand-off floor (for reference)", value, None))
    value = ratio(bench.wall("work-handoff"), bench.wall("work-floor"))
    found.append(Target("work-bound: hand-off floor / work floor, the hand-over's cost here (for reference)",
                        value, None))
    value = ratio(bench.wall("work-gtest"), bench.wall("work-ours"))
    found.append(Target("work-bound: GoogleTest / ours >= 1.6x", value, None if value is None else value >= 1.6))
    # Not a target: what two plain threads gain over GoogleTest on this machine,
    # the ceiling for the row above.
    value = ratio(bench.wall("work-gtest"), bench.wall("work-floor"))
    found.append(Target("work-bound ceiling here: GoogleTest / work floor (for reference)", value, None))
    for n in ([1000] if quick else [1000, 10_000, 100_000]):
        value = ratio(bench.wall(f"list-ours-{n}"), bench.wall(f"list-gtest-{n}"))
        found.append(Target(f"listing {n:,}: ours / GoogleTest wall <= 1x", value,
                            None if value is None else value <= 1.0))
        value = ratio(bench.rss(f"list-ours-{n}"), bench.rss(f"list-gtest-{n}"))
        found.append(Target(f"listing {n:,}: ours / GoogleTest peak RSS <= 1x", value,
                            None if value is None else value <= 1.0))
    for n in ([1000] if quick else [1000, 10_000, 100_000]):
        for form in ("q", "pretty"):
            value = ratio(bench.rss(f"ours-{form}-{n}"), bench.rss(f"gtest-{n}"))
            found.append(Target(f"run {n:,}: ours {'-q' if form == 'q' else 'pretty'} / GoogleTest peak RSS <= 1x",
                                value, None if value is None else value <= 1.0))
    value = ratio(bench.wall("golden-ours"), bench.wall("golden-floor"))
    found.append(Target("golden suite, default threads / spawn floor <= 1.05x", value,
                        None if value is None else value <= 1.05))
    value = ratio(bench.wall("golden-ours-1"), bench.wall("golden-floor-1"))
    found.append(Target("golden suite, --test-threads 1 / serial spawn floor <= 1.05x", value,
                        None if value is None else value <= 1.05))
    for suffix, what in (("", "default threads"), ("-1", "--test-threads 1")):
        value = ratio(bench.wall(f"golden-ours{suffix}"), bench.wall(f"golden-handoff{suffix}"))
        found.append(Target(f"golden suite, {what} / handed-over spawn floor (for reference)", value, None))
    for form in ("json", "junit"):
        figures = bench.figures.get(f"capture-{form}")
        rate = capture_bytes / figures.wall / 1e9 if figures else None
        found.append(Target(f"{form} report of the captured output, whole process >= 0.5 GB/s", rate,
                            None if rate is None else rate >= 0.5))
        quiet = bench.wall("capture-quiet")
        writing = figures.wall - quiet if figures and quiet is not None else None
        rate = capture_bytes / writing / 1e9 if writing and writing > 0 else None
        found.append(Target(f"{form} writing alone (wall - ours -q) >= 0.5 GB/s", rate,
                            None if rate is None else rate >= 0.5))
    mib = 16 if quick else CAPTURE_MIB
    for key, label, limit in (("capture-quiet", "-q", 1.5), ("capture-pretty", "pretty --show-output", 2.0),
                              ("capture-json", "json --show-output", 3.0),
                              ("capture-junit", "junit --show-output", 3.0)):
        value = ratio(bench.wall(key), bench.wall("capture-floor"))
        found.append(Target(f"one test printing {mib} MiB, ours {label} / copy floor <= {limit}x", value,
                            None if value is None else value <= limit))
    for form in ("json", "junit"):
        value = ratio(bench.rss(f"capture-{form}"), capture_bytes / (1 << 20))
        found.append(Target(f"one test printing {mib} MiB, {form} --show-output: peak RSS / bytes printed <= 1.3x",
                            value, None if value is None else value <= 1.3))
    value = ratio(bench.wall("streams-cout"), bench.wall("streams-print"))
    found.append(Target("10,000 tests writing a line: std::cout / runner::print_out <= 1.2x", value,
                        None if value is None else value <= 1.2))
    for form, limit in (("pretty", 5.0), ("json", 6.0), ("junit", 6.0)):
        value = ratio(bench.rss(f"stdout-check-{form}"), FLOOD_MIB)
        found.append(Target(f"failing standard-output check, {form}: peak RSS / {FLOOD_MIB} MiB output <= {limit:g}x",
                            value, None if value is None else value <= limit))
    diff_mib = DIFF_FLOOD_MIB_QUICK if quick else DIFF_FLOOD_MIB
    for name, _ in DIFF_LINES:
        value = ratio(bench.rss(f"diff-on-{name}"), bench.rss(f"diff-off-{name}"))
        found.append(Target(f"line diff, {diff_mib} MiB of {name} lines: peak RSS with / without <= 1.5x", value,
                            None if value is None else value <= 1.5))
    return found


def run_micro(build: Path, quick: bool) -> bool:
    """The in-process micro-benchmarks, one table of their own; False when one failed."""
    programs = sorted(p for p in (build / "bench").glob("*_bench") if os.access(p, os.X_OK))
    if not programs:
        return True
    all_ran = True
    print()
    print(f"| {'micro-benchmark (Google Benchmark)':<52} | {'time per iteration':>20} | {'rate':>14} |")
    print(f"|{'-' * 54}|{'-' * 22}|{'-' * 16}|")
    for program in programs:
        args = [str(program), "--benchmark_format=json"]
        if quick:
            args.append("--benchmark_min_time=0.05")
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if done.returncode != 0:
            print(f"| {program.name + ' failed':<52} | {'':>20} | {'':>14} |")
            all_ran = False
            continue
        for entry in json.loads(done.stdout)["benchmarks"]:
            unit = entry.get("time_unit", "ns")
            per = f"{entry['real_time']:.1f} {unit}"
            if "bytes_per_second" in entry:
                rate = f"{entry['bytes_per_second'] / 1e9:.2f} GB/s"
            elif "items_per_second" in entry:
                rate = f"{entry['items_per_second'] / 1e3:.1f} k/s"
            else:
                rate = ""
            print(f"| {program.name + ': ' + entry['name']:<52} | {per:>20} | {rate:>14} |")
    return all_ran


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path)
    parser.add_argument("--quick", action="store_true", help="small sizes and few runs, to try the bench out")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of the heaviest rows (others run more)")
    parser.add_argument("--only", nargs="*", default=None, help="group keys to run (prefix match)")
    parser.add_argument("--no-micro", action="store_true", help="skip the Google Benchmark micro-benchmarks")
    options = parser.parse_args()
    if options.quick:
        options.runs = min(options.runs, 2)

    if shutil.which(GNU_TIME) is None:
        print(f"bench: {GNU_TIME} not found (bench/run installs it)", file=sys.stderr)
        return 1

    build = options.build.resolve()
    out_dir = build / "bench-out"
    out_dir.mkdir(exist_ok=True)
    bench = Bench(build, out_dir, verbose=True)
    layout = groups(bench, options.quick, options.runs)
    if options.only is not None:
        layout = [g for g in layout if any(g[0].startswith(prefix) for prefix in options.only)]
    capture_bytes = (16 if options.quick else CAPTURE_MIB) * 1024 * 1024

    load_before = os.getloadavg()[0]
    started = time.monotonic()
    for _, title, rows in layout:
        print(title, end=" ", flush=True, file=sys.stderr)
        bench.measure_group(rows)
    load_after = os.getloadavg()[0]

    cpus = os.cpu_count()
    print(f"Machine: {cpus} logical processors; load average {load_before:.2f} before, "
          f"{load_after:.2f} after; measured in {time.monotonic() - started:.0f} s.")
    print(f"Each figure is the median of {options.runs} or more timed runs in interleaved rounds, after a warm-up "
          "round; ratios come from this run.")
    print()
    print_table(bench, layout, capture_bytes)
    print()
    print("| target | figure | met |")
    print("|---|---|---|")
    for target in targets(bench, options.quick, capture_bytes):
        keys_present = target.value is not None
        if not keys_present and options.only is not None:
            continue
        met = "n/a" if target.met is None else ("yes" if target.met else "NO")
        suffix = " GB/s" if "GB/s" in target.text else "x"
        print(f"| {target.text} | {fmt(target.value, 2, suffix)} | {met} |")
    # A row that did not run as it should fails the command (CI runs it to
    # keep the benchmarks working); a target missed on a busy machine does not.
    status = 0
    failed = [bench.labels[key] for key, figures in bench.figures.items() if figures is None]
    if failed:
        print(f"bench: {len(failed)} row(s) failed: {', '.join(failed)}", file=sys.stderr)
        status = 1
    if not options.no_micro and not run_micro(build, options.quick):
        print("bench: a micro-benchmark failed", file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
