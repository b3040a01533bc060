#!/usr/bin/env python3
"""Writes the rows of a generated suite of COUNT trivial passing tests: a
constant table of test names with the function each row runs.

Both the suite linked with the runner and the GoogleTest suite are built from
the same rows, so the two run the same test bodies. The rows share one empty
test function: a function per row makes the compiler take minutes at 100,000
rows, and the runners call a row's function through a pointer either way.

    gen_trivial_rows.py COUNT OUTPUT.cpp
"""
import sys


def main() -> None:
    count = int(sys.argv[1])
    out_path = sys.argv[2]
    lines = [
        f"// Written by bench/gen_trivial_rows.py: {count} trivial passing tests.",
        '#include "bench/trivial_rows.hpp"',
        "",
        "namespace bench {",
        "",
        f"const TrivialRow kTrivialRows[{count}] = {{",
    ]
    first_line = len(lines) + 1
    for i in range(count):
        lines.append(f'    {{"generated::case_{i:06d}", trivial_test, {first_line + i}}},')
    lines += [
        "};",
        f"const std::size_t kTrivialCount = {count};",
        "",
        "}  // namespace bench",
        "",
    ]
    text = "\n".join(lines)
    # Rewrite only on change, so that a fresh configure does not rebuild.
    try:
        with open(out_path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
