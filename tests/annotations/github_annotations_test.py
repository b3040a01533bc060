"""Tests of scripts/github-annotations: a table of failed results and the
workflow command each must give, whole reports, and a real report of the
sample suite (whose path SAMPLE_SUITE names, as ctest sets it)."""

import json
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "github-annotations"
SAMPLE_SOURCE = "tests/samples/sample_suite.cpp"


def line(**members):
    """One line of the event stream, laid out as the runner writes it."""
    fields = ", ".join(f'"{key}": {json.dumps(value, ensure_ascii=False)}'
                       for key, value in members.items())
    return f"{{ {fields} }}\n"


def failed(name, **members):
    return line(type="test", name=name, event="failed", **members)


def report(thread, position, *lines):
    """A test's captured output holding one failure report."""
    return f"\nthread '{thread}' (4242) panicked at {position}:\n" + "".join(
        f"{text}\n" for text in lines)


def annotate(report_bytes):
    with tempfile.NamedTemporaryFile(suffix=".json") as file:
        file.write(report_bytes)
        file.flush()
        run = subprocess.run([str(SCRIPT), file.name], capture_output=True)
    return run.returncode, run.stdout.decode("utf-8"), run.stderr.decode("utf-8")


NOTE = "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace"

# What one failed result gives: its name, its members, the workflow command.
CASES = [
    ("position and message from the report",
     "math::adds_up",
     {"stdout": report("math::adds_up", "tests/math.cpp:12:5", "1 + 1 is not 3", "  left: 2",
                       NOTE)},
     "::error file=tests/math.cpp,line=12,col=5,title=math%3A%3Aadds_up::1 + 1 is not 3"),
    ("percent, comma and colon: only the percent escaped in the message",
     "percent",
     {"stdout": report("percent", "a.cpp:1:2", "100% sure: a, b", "second line")},
     "::error file=a.cpp,line=1,col=2,title=percent::100%25 sure: a, b"),
    ("an escape already in the text is escaped again",
     "escaped",
     {"stdout": report("escaped", "a.cpp:1:2", "already %0A and %25")},
     "::error file=a.cpp,line=1,col=2,title=escaped::already %250A and %2525"),
    ("a carriage return before the line feed",
     "crlf",
     {"stdout": report("crlf", "a.cpp:3:4", "first\r", "second")},
     "::error file=a.cpp,line=3,col=4,title=crlf::first%0D"),
    ("non-ASCII name, path and message",
     "größe::maß",
     {"stdout": report("größe::maß", "tests/äpfel.cpp:7:9", "Größe ≠ 3 — 🙂")},
     "::error file=tests/äpfel.cpp,line=7,col=9,title=größe%3A%3Amaß::Größe ≠ 3 — 🙂"),
    ("a path with a drive's colon and a comma",
     "windows",
     {"stdout": report("windows", "C:\\src\\a,b.cpp:10:11", "boom")},
     "::error file=C%3A\\src\\a%2Cb.cpp,line=10,col=11,title=windows::boom"),
    ("a name with percent, comma, colon, line feed and a heading of its own",
     "odd, 50%: x\nthread 'y' (1) panicked at fake.cpp:1:1:\nend",
     {"stdout": report("odd, 50%: x\nthread 'y' (1) panicked at fake.cpp:1:1:\nend",
                       "real.cpp:5:6", "the real one")},
     "::error file=real.cpp,line=5,col=6,title=odd%2C 50%25%3A x%0Athread 'y' (1) panicked "
     "at fake.cpp%3A1%3A1%3A%0Aend::the real one"),
    ("printed lines before the report",
     "prints",
     {"stdout": "starting\nthread 'other' says hello\n"
                + report("prints", "p.cpp:8:1", "stopped")},
     "::error file=p.cpp,line=8,col=1,title=prints::stopped"),
    ("a report by a thread the test started",
     "spawns",
     {"stdout": report("<unnamed>", "tests/t.cpp:9:3", "from a helper thread")},
     "::error file=tests/t.cpp,line=9,col=3,title=spawns::from a helper thread"),
    ("the test's own report before a helper's",
     "both",
     {"stdout": report("helper", "h.cpp:1:1", "helper's") + report("both", "b.cpp:2:2", "own")},
     "::error file=b.cpp,line=2,col=2,title=both::own"),
    ("a returned message without a report",
     "should_panic_returns",
     {"message": "test did not panic as expected at tests/x.cpp:3:5"},
     "::error title=should_panic_returns::test did not panic as expected at tests/x.cpp:3:5"),
    ("the result's message before the report's",
     "mismatch",
     {"stdout": report("mismatch", "m.cpp:87:27", "bang"),
      "message": "panic did not contain expected string\n      panic message: \"bang\""},
     "::error file=m.cpp,line=87,col=27,title=mismatch::panic did not contain expected string"),
    ("over the time limit",
     "slow",
     {"exec_time": 2.5, "reason": "time limit exceeded"},
     "::error title=slow::time limit exceeded"),
    ("no report and no message: a non-zero status",
     "status",
     {},
     "::error title=status::test failed"),
    ("an empty message line",
     "empty",
     {"stdout": report("empty", "e.cpp:1:1", "")},
     "::error file=e.cpp,line=1,col=1,title=empty::"),
    ("a line separator inside the message does not end it",
     "separator",
     {"stdout": report("separator", "s.cpp:1:1", "one\u2028two")},
     "::error file=s.cpp,line=1,col=1,title=separator::one\u2028two"),
]


class OneResult(unittest.TestCase):
    def test_cases(self):
        for what, name, members, expected in CASES:
            with self.subTest(what):
                status, out, err = annotate(failed(name, **members).encode("utf-8"))
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, expected + "\n")


class WholeReport(unittest.TestCase):
    def test_only_failed_results_in_report_order(self):
        stream = "".join([
            line(type="suite", event="started", test_count=5),
            line(type="test", event="started", name="b_fails"),
            "printed by a test with capture off\n",
            line(type="test", name="a_passes", event="ok", stdout="failed: no\n"),
            failed("b_fails", stdout=report("b_fails", "b.cpp:1:2", "first")),
            line(type="test", name="c_ignored", event="ignored", message="not yet"),
            line(type="bench", name="d_bench", median=1.5, deviation=0),
            line(type="test", event="timeout", name="a_fails"),
            failed("a_fails"),
            line(type="suite", event="failed", passed=1, failed=2, ignored=1, measured=1,
                 filtered_out=0, exec_time=0.01),
        ])
        status, out, _ = annotate(stream.encode("utf-8"))
        self.assertEqual(status, 0)
        self.assertEqual(out, "::error file=b.cpp,line=1,col=2,title=b_fails::first\n"
                              "::error title=a_fails::test failed\n")

    def test_nothing_for_a_passing_run(self):
        stream = line(type="test", name="a", event="ok") + line(
            type="suite", event="ok", passed=1, failed=0, ignored=0, measured=0, filtered_out=0)
        self.assertEqual(annotate(stream.encode("utf-8")), (0, "", ""))

    def test_a_name_that_is_not_utf8(self):
        stream = b'{ "type": "test", "name": "bad\xff::name", "event": "failed" }\n'
        self.assertEqual(annotate(stream),
                         (0, "::error title=bad\ufffd%3A%3Aname::test failed\n", ""))

    def test_a_missing_report_and_a_usage_error(self):
        missing = subprocess.run([str(SCRIPT), "/nonexistent/report.json"], capture_output=True,
                                 text=True)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("/nonexistent/report.json", missing.stderr)
        usage = subprocess.run([str(SCRIPT)], capture_output=True, text=True)
        self.assertEqual(usage.returncode, 2)
        self.assertIn("Usage: github-annotations JSON-FILE", usage.stderr)


def source_line(text):
    """The line number of the sample suite's source line that holds text."""
    lines = (ROOT / SAMPLE_SOURCE).read_text().splitlines()
    return next(number for number, source in enumerate(lines, 1) if text in source)


@unittest.skipUnless(os.environ.get("SAMPLE_SUITE"), "SAMPLE_SUITE names no built sample suite")
class SampleSuite(unittest.TestCase):
    def test_failures_of_a_real_run(self):
        run = subprocess.run(
            [os.environ["SAMPLE_SUITE"], "-Zunstable-options", "--format", "json", "--exact",
             "--test-threads", "1", "fail_message", "fail_status", "should_panic_text_mismatch"],
            env={**os.environ, "TEST_BOOTSTRAP": "1"}, capture_output=True)
        self.assertEqual(run.returncode, 101, run.stderr)
        status, out, err = annotate(run.stdout)
        self.assertEqual((status, err), (0, ""))
        position = re.escape(f"file={SAMPLE_SOURCE}".replace(":", "%3A")) + ",line={},col=\\d+,"
        expected = [
            position.format(source_line("void fail_message()"))
            + re.escape("title=fail_message::assertion `left == right` failed"),
            re.escape("title=fail_status::test failed"),
            position.format(source_line("void bang()"))
            + re.escape("title=should_panic_text_mismatch::panic did not contain expected string"),
        ]
        annotations = out.splitlines()
        self.assertEqual(len(annotations), len(expected), out)
        for annotation, pattern in zip(annotations, expected):
            self.assertRegex(annotation, "^::error " + pattern + "$")


if __name__ == "__main__":
    unittest.main()
