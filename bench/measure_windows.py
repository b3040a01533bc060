#!/usr/bin/env python3
"""Times the Windows build's rows under Wine and prints their table.

The same per-test, golden-suite and capture rows as measure.py, with the
programs cross-built for Windows and run through Wine, against floors built
the same way: a bare loop of thread create, name and join, and a program that
does nothing started with CreateProcessW and pipes, two at a time, as often
as the golden suite starts processes (and, for reference, the scenarios'
commands themselves, the stand-in's work included, as the Linux spawn floor
runs them). Beside them, Wine's own cost: the same
floors on Linux and the start of one program under Wine, so that a reader can
tell the runner's share of a row from Wine's.

Wine runs in a prefix of its own inside the Windows build tree, made once,
warmed up before the timing, with a persistent server for the rows and the
server ended at the end.

    measure_windows.py WINDOWS_BUILD_DIR LINUX_BUILD_DIR [--quick] [--runs N] [--only GROUP ...]

Run through `bench/run --windows`, which builds both trees first; Wine
needs its standard input on /dev/null.
"""
from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from measure import CAPTURE_MIB, GNU_TIME, Bench, Row, Target, fmt, ratio

# The golden suite's process starts: its nine scenarios run eleven commands,
# and the two pipelines' shell starts the tool. spawn_floor.exe makes as many.
GOLDEN_STARTS = 13
TARGET_PER_TEST = 1.10
TARGET_GOLDEN = 1.10
# No debug messages from Wine in the outputs, and no .NET or HTML engine for
# it to offer to install.
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}

Layout = list[tuple[str, str, list[Row]]]


def quiet(argv: list[str]) -> None:
    subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def start_wine(windows_build: Path) -> None:
    """Makes the prefix the first time, then a persistent, warmed-up server."""
    prefix = windows_build / "wine"
    os.environ.update(WINE_ENV)
    os.environ["WINEPREFIX"] = str(prefix)
    # The suite's pipelines start bash: the double beside the build.
    os.environ["WINEPATH"] = "Z:" + str(windows_build / "test-bin")
    if not (prefix / "system.reg").exists():
        print("bench: making the Wine prefix", file=sys.stderr)
        quiet(["wineboot", "-i"])
        # The server that made the prefix goes first: a second one would not start.
        quiet(["wineserver", "-w"])
    # Without a persistent server, each run would start one that holds its
    # pipes; without the warm-up, Wine's services would inherit the first
    # run's outputs.
    quiet(["wineserver", "-p"])
    quiet(["wine", "wineboot"])


def stop_wine() -> None:
    quiet(["wineserver", "-k"])


class WindowsBench(Bench):
    def exe(self, name: str) -> str:
        return str(self.build / "bench" / f"{name}.exe")

    def wine(self, name: str, *args: str) -> list[str]:
        return ["wine", self.exe(name), *args]


def groups(bench: WindowsBench, linux: Path, quick: bool, runs: int) -> Layout:
    counts = [1000] if quick else [1000, 10_000]
    heavy_runs = max(2, runs)
    light_runs = max(3, runs * 3)
    result: Layout = []

    for n in counts:
        result.append((
            f"overhead-{n}",
            f"1. Per-test overhead under Wine, {n:,} trivial tests (ratio: wall / Windows thread floor)",
            [
                Row(f"floor-{n}", "Windows thread floor (2 at a time)", bench.wine("thread_floor", str(n)),
                    runs=light_runs),
                Row(f"ours-q-{n}", "ours -q", bench.wine(f"trivial_suite_{n}", "-q"), runs=light_runs),
                Row(f"ours-pretty-{n}", "ours, pretty", bench.wine(f"trivial_suite_{n}"), runs=light_runs),
                Row(f"gtest-{n}", "GoogleTest", bench.wine(f"trivial_gtest_{n}"), runs=light_runs),
            ],
        ))

    golden = ["wine", str(bench.build / "golden_vesk.exe")]
    result.append((
        "golden", "2. Golden suite under Wine against the stand-in (ratio: wall / Windows spawn floor)",
        [
            Row("golden-floor", f"Windows spawn floor ({GOLDEN_STARTS} starts, 2 at a time)",
                bench.wine("spawn_floor", str(GOLDEN_STARTS), "2"), runs=light_runs * 2),
            Row("golden-commands", "the scenarios' commands in homes, 2 at a time",
                bench.wine("spawn_floor", "commands", "2"), runs=light_runs * 2),
            Row("golden-ours", "golden_vesk.exe, default threads", golden, runs=light_runs * 2),
            Row("golden-floor-1", f"Windows spawn floor ({GOLDEN_STARTS} starts, 1 at a time)",
                bench.wine("spawn_floor", str(GOLDEN_STARTS), "1"), runs=light_runs * 2),
            Row("golden-commands-1", "the scenarios' commands in homes, 1 at a time",
                bench.wine("spawn_floor", "commands", "1"), runs=light_runs * 2),
            Row("golden-ours-1", "golden_vesk.exe --test-threads 1", golden + ["--test-threads", "1"],
                runs=light_runs * 2),
        ],
    ))

    mib = 16 if quick else CAPTURE_MIB
    size_env = {"CAPTURE_BENCH_MIB": str(mib)}
    machine = {**size_env, "TEST_BOOTSTRAP": "1"}
    capture = bench.wine("capture_suite")
    result.append((
        "capture", f"3. Capture and reports under Wine, one test printing {mib} MiB (ratio: wall / copy floor)",
        [
            Row("capture-floor", "copy floor (bytes to a file)", bench.wine("copy_floor"), env=size_env,
                runs=heavy_runs),
            Row("capture-quiet", "ours -q (captured, not shown)", capture + ["-q"], env=size_env,
                runs=heavy_runs),
            Row("capture-pretty", "ours, pretty --show-output", capture + ["--show-output"], env=size_env,
                runs=heavy_runs),
            Row("capture-json", "ours, json --show-output",
                capture + ["-Zunstable-options", "--format", "json", "--show-output"], env=machine,
                runs=heavy_runs),
            Row("capture-junit", "ours, junit --show-output",
                capture + ["-Zunstable-options", "--format", "junit", "--show-output"], env=machine,
                runs=heavy_runs),
        ],
    ))

    # Wine's own cost: the floors on Linux, and what starting one program
    # under Wine costs every row above.
    n = counts[-1]
    result.append((
        "wine", "4. Wine's own cost: one program started under Wine, the Linux floors (ratio: wall / Linux's)",
        [
            Row("linux-start", "spawn_child on Linux (one program)", [str(linux / "bench" / "spawn_child")],
                runs=light_runs * 2),
            Row("wine-start", "wine spawn_child.exe (one program)", bench.wine("spawn_child"),
                runs=light_runs * 2),
            Row("linux-thread-floor", f"Linux thread floor, {n:,}", [str(linux / "bench" / "thread_floor"), str(n)],
                runs=light_runs),
            Row("linux-spawn-floor", "Linux spawn floor (the suite's 11 commands)",
                [str(linux / "bench" / "spawn_floor")], runs=light_runs * 2),
        ],
    ))
    return result


def print_table(bench: WindowsBench, layout: Layout, capture_bytes: int) -> None:
    header = f"| {'row':<50} | {'wall s':>8} | {'CPU s':>8} | {'peak RSS MiB':>12} | {'ratio':>6} |"
    print(header)
    print("|" + "|".join("-" * len(cell) for cell in header.split("|")[1:-1]) + "|")
    # Each row's reference: the group's first row, unless named here (None:
    # no ratio; the Wine cost table sets the Linux floors beside Wine's).
    references: dict[str, str | None] = {"golden-commands-1": "golden-floor-1", "golden-ours-1": "golden-floor-1",
                                         "wine-start": "linux-start",
                                         "linux-thread-floor": None, "linux-spawn-floor": None}
    for key, title, rows in layout:
        print(f"| **{title}** |  |  |  |  |")
        for row in rows:
            figures = bench.figures.get(row.key)
            if figures is None:
                print(f"| {row.label:<50} | {'failed':>8} | {'':>8} | {'':>12} | {'':>6} |")
                continue
            reference = references.get(row.key, rows[0].key)
            value = None if reference is None else ratio(bench.wall(row.key), bench.wall(reference))
            extra = f" ({capture_bytes / figures.wall / 1e9:.2f} GB/s)" if key == "capture" else ""
            print(f"| {row.label + extra:<50} | {figures.wall:>8.3f} | {figures.cpu:>8.3f} | "
                  f"{figures.rss_mib:>12.1f} | {fmt(value, 2, 'x'):>6} |")


def less(a: float | None, b: float | None) -> float | None:
    return None if a is None or b is None else a - b


def per(value: float | None, count: int, scale: float) -> float | None:
    return None if value is None else value / count * scale


def print_wine_cost(bench: WindowsBench, quick: bool) -> None:
    """Wine's cost beside the runner's: each floor per thread or start, under
    Wine (less the start of the Windows program itself) and on Linux."""
    n = 1000 if quick else 10_000
    start = bench.wall("wine-start")
    rows = [
        ("thread create, name and join, per thread (µs)",
         per(less(bench.wall(f"floor-{n}"), start), n, 1e6), per(bench.wall("linux-thread-floor"), n, 1e6)),
        ("process start with pipes, 2 at a time, per start (ms; Linux: the suite's commands)",
         per(less(bench.wall("golden-floor"), start), GOLDEN_STARTS, 1e3),
         per(bench.wall("linux-spawn-floor"), GOLDEN_STARTS, 1e3)),
        ("one program started from Linux (ms)", per(start, 1, 1e3), per(bench.wall("linux-start"), 1, 1e3)),
        ("the runner above the thread floor, per test, ours -q (µs)",
         per(less(bench.wall(f"ours-q-{n}"), bench.wall(f"floor-{n}")), n, 1e6), None),
        ("the golden suite above the spawn floor, default threads (ms)",
         per(less(bench.wall("golden-ours"), bench.wall("golden-floor")), 1, 1e3), None),
    ]
    print(f"| Wine's own cost ({n:,} threads) | under Wine | on Linux | Wine / Linux |")
    print("|---|---|---|---|")
    for text, wine, native in rows:
        print(f"| {text} | {fmt(wine, 1)} | {fmt(native, 1)} | {fmt(ratio(wine, native), 1, 'x')} |")


def targets(bench: WindowsBench, quick: bool) -> list[Target]:
    n = 1000 if quick else 10_000
    found: list[Target] = []
    for form in ("q", "pretty"):
        value = ratio(bench.wall(f"ours-{form}-{n}"), bench.wall(f"floor-{n}"))
        found.append(Target(f"under Wine: per-test overhead, {n:,} tests, ours {'-q' if form == 'q' else 'pretty'}"
                            f" / Windows thread floor <= {TARGET_PER_TEST:.2f}x", value,
                            None if value is None else value <= TARGET_PER_TEST))
    value = ratio(bench.wall("golden-ours"), bench.wall("golden-floor"))
    found.append(Target(f"under Wine: golden suite, default threads / Windows spawn floor <= {TARGET_GOLDEN:.2f}x",
                        value, None if value is None else value <= TARGET_GOLDEN))
    # Not targets: the serial run against the serial floor, and both runs
    # against the floor that starts the stand-in's own commands, so that the
    # stand-in's work and the runner's share can be told apart.
    value = ratio(bench.wall("golden-ours-1"), bench.wall("golden-floor-1"))
    found.append(Target("under Wine: golden suite --test-threads 1 / serial spawn floor (for reference)", value, None))
    for suffix, form in (("", "default threads"), ("-1", "--test-threads 1")):
        value = ratio(bench.wall(f"golden-ours{suffix}"), bench.wall(f"golden-commands{suffix}"))
        found.append(Target(f"under Wine: golden suite, {form} / the scenarios' commands alone (for reference)",
                            value, None))
    return found


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path, help="the Windows build tree")
    parser.add_argument("linux_build", type=Path, help="the Linux build tree, for its floors")
    parser.add_argument("--quick", action="store_true", help="small sizes and few runs, to try the bench out")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of the heaviest rows (others run more)")
    parser.add_argument("--only", nargs="*", default=None, help="group keys to run (prefix match)")
    parser.add_argument("--no-micro", action="store_true", help="accepted for bench/run; there are none here")
    options = parser.parse_args()
    if options.quick:
        options.runs = min(options.runs, 2)
    for tool in ("wine", "wineserver", "wineboot"):
        if shutil.which(tool) is None:
            print(f"bench: {tool} not found (scripts/install-deps installs Wine)", file=sys.stderr)
            return 1
    if shutil.which(GNU_TIME) is None:
        print(f"bench: {GNU_TIME} not found (bench/run installs it)", file=sys.stderr)
        return 1

    build = options.build.resolve()
    out_dir = build / "bench-out"
    out_dir.mkdir(exist_ok=True)
    bench = WindowsBench(build, out_dir, verbose=True)
    layout = groups(bench, options.linux_build.resolve(), options.quick, options.runs)
    if options.only is not None:
        layout = [g for g in layout if any(g[0].startswith(prefix) for prefix in options.only)]
    capture_bytes = (16 if options.quick else CAPTURE_MIB) * 1024 * 1024

    start_wine(build)
    try:
        load_before = os.getloadavg()[0]
        started = time.monotonic()
        for _, title, rows in layout:
            print(title, end=" ", flush=True, file=sys.stderr)
            bench.measure_group(rows)
        load_after = os.getloadavg()[0]
    finally:
        stop_wine()

    version = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True, check=False).stdout.strip()
    print(f"Machine: {os.cpu_count()} logical processors; {version or 'Wine'}; load average {load_before:.2f} "
          f"before, {load_after:.2f} after; measured in {time.monotonic() - started:.0f} s.")
    print(f"Each figure is the median of {options.runs} or more timed runs in interleaved rounds, after a warm-up "
          "round; ratios come from this run. Wall times include starting the program under Wine; CPU counts the "
          "program's process, not Wine's server.")
    print()
    print_table(bench, layout, capture_bytes)
    print()
    print_wine_cost(bench, options.quick)
    print()
    print("| target | figure | met |")
    print("|---|---|---|")
    for target in targets(bench, options.quick):
        if target.value is None and options.only is not None:
            continue
        met = "n/a" if target.met is None else ("yes" if target.met else "NO")
        print(f"| {target.text} | {fmt(target.value, 2, 'x')} | {met} |")
    failed = [bench.labels[key] for key, figures in bench.figures.items() if figures is None]
    if failed:
        print(f"bench: {len(failed)} row(s) failed: {', '.join(failed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
