#!/usr/bin/python3
"""Reads the runner's machine-readable reports the way their consumers do.

Usage:
  check_reports.py json  [--dump] FILE...
  check_reports.py junit [--dump] [--schema XSD] FILE...

A FILE of "-" is standard input.

json   Every line of the stream is one JSON object: the bytes are UTF-8, each
       line ends with a line feed and holds no carriage return, and a strict
       parser reads it (no NaN or Infinity, no repeated key, an object with a
       "type" text).
junit  The document is read by junitparser (run this with Debian's
       /usr/bin/python3, which sees the python3-junitparser package), its
       suites' failure counts match their failure elements, and xmllint
       validates it against the JUnit schema. The schema defaults to the
       project's own, junit.xsd beside this script.

--dump prints what the consumer read, one JSON object a line with sorted
keys and ASCII escapes: for json each object as parsed; for junit one line
per suite ({"suite": ...} with its counts) followed by one per test case
(classname, name, time, results, system_out; file and line where the case
has them, and each result's text where it has one).

Exit status: 0 when every file passes, 1 when one does not (the reasons on
standard error), 2 on a usage error.
"""

import json
import pathlib
import subprocess
import sys
import tempfile

DEFAULT_SCHEMA = pathlib.Path(__file__).resolve().parent / "junit.xsd"


class ReportError(Exception):
    pass


def read_bytes(name):
    if name == "-":
        return sys.stdin.buffer.read()
    return pathlib.Path(name).read_bytes()


def reject_constant(name):
    raise ValueError(f"{name} is not JSON")


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    repeated = sorted({key for key in keys if keys.count(key) > 1})
    if repeated:
        raise ValueError(f"repeated keys {repeated}")
    return dict(pairs)


def check_json(data):
    """Returns the parsed objects of a JSON lines stream."""
    if data and not data.endswith(b"\n"):
        raise ReportError("the stream does not end with a line feed")
    objects = []
    for number, raw in enumerate(data.split(b"\n")[:-1] if data else [], start=1):
        if b"\r" in raw:
            raise ReportError(f"line {number}: carriage return")
        try:
            text = raw.decode("utf-8")
            value = json.loads(text, parse_constant=reject_constant, object_pairs_hook=unique_keys)
        except ValueError as error:  # UnicodeDecodeError and JSONDecodeError included
            raise ReportError(f"line {number}: {error}: {raw[:200]!r}") from None
        if not isinstance(value, dict) or not isinstance(value.get("type"), str):
            raise ReportError(f"line {number}: not an object with a type: {raw[:200]!r}")
        objects.append(value)
    return objects


def check_junit(path, schema):
    """Returns the dump lines of a JUnit document that both consumers accept."""
    # Imported here so that a json check needs nothing beyond the standard library.
    from junitparser import Attr, IntAttr, JUnitXml, TestCase

    # The source position that CI servers read from a case: junitparser
    # reads such attributes once they are declared on its class.
    TestCase.file = Attr("file")
    TestCase.line = IntAttr("line")

    try:
        document = JUnitXml.fromfile(str(path))
        dump = []
        for suite in document:
            # Read first: junitparser recounts, overwriting the attributes, when
            # one of them is missing.
            declared_failures = suite.failures
            dump.append({"suite": suite.name, "tests": suite.tests, "failures": suite.failures,
                         "errors": suite.errors, "skipped": suite.skipped})
            failing = 0
            for case in suite:
                results = []
                for result in case.result:
                    read = {"tag": result._tag, "type": result.type, "message": result.message}
                    if result.text:
                        read["text"] = result.text
                    results.append(read)
                failing += any(result["tag"] == "failure" for result in results)
                read_case = {"classname": case.classname, "name": case.name, "time": case.time,
                             "results": results, "system_out": case.system_out}
                if case.file is not None:
                    read_case["file"] = case.file
                if case.line is not None:
                    read_case["line"] = case.line
                dump.append(read_case)
            if failing != declared_failures:
                raise ReportError(f"suite {suite.name!r} says failures={declared_failures} "
                                  f"but {failing} test cases failed")
    except ReportError:
        raise
    except Exception as error:  # whatever the reader raises on a bad document
        raise ReportError(f"junitparser: {type(error).__name__}: {error}") from None

    lint = subprocess.run(["xmllint", "--noout", "--schema", str(schema), str(path)],
                          capture_output=True, text=True, errors="replace")
    if lint.returncode != 0:
        raise ReportError(f"xmllint: {lint.stderr.strip()[:2000]}")
    return dump


def check_file(kind, name, schema, dump):
    data = read_bytes(name)
    if kind == "json":
        lines = check_json(data)
    elif name == "-":
        with tempfile.NamedTemporaryFile(suffix=".xml") as copy:
            copy.write(data)
            copy.flush()
            lines = check_junit(copy.name, schema)
    else:
        lines = check_junit(name, schema)
    if dump:
        for line in lines:
            print(json.dumps(line, sort_keys=True, ensure_ascii=True))


def main(argv):
    arguments = list(argv)
    if not arguments or arguments[0] not in ("json", "junit"):
        print(__doc__, file=sys.stderr)
        return 2
    kind = arguments.pop(0)
    dump = False
    schema = DEFAULT_SCHEMA
    files = []
    while arguments:
        argument = arguments.pop(0)
        if argument == "--dump":
            dump = True
        elif argument == "--schema" and arguments:
            schema = pathlib.Path(arguments.pop(0))
        elif argument.startswith("--"):
            print(f"unknown option {argument}\n{__doc__}", file=sys.stderr)
            return 2
        else:
            files.append(argument)
    if not files:
        print(__doc__, file=sys.stderr)
        return 2
    if kind == "junit" and not schema.is_file():
        print(f"no schema at {schema}", file=sys.stderr)
        return 2
    status = 0
    for name in files:
        try:
            check_file(kind, name, schema, dump)
        except (ReportError, OSError) as error:
            print(f"{name}: {error}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
