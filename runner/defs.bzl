"""What a Bazel workspace loads to build its suites on the runner.

    load("@golden_vesk//runner:defs.bzl", "runner_cc_test")

    runner_cc_test(
        name = "my_tests",
        srcs = ["my_tests.cpp"],
        shard_count = 2,
        deps = ["@golden_vesk//runner"],
    )
"""

# The C++ standard that the runner and its public headers need. Bazel's
# auto-configured GCC toolchain compiles with -std=c++0x, and a library's
# copts reach only its own sources: what includes the runner's headers takes
# the standard from here.
RUNNER_COPTS = ["-std=c++20"]

def runner_cc_test(name, copts = [], **kwargs):
    """A cc_test compiled with the standard the runner's headers need.

    Args:
      name: the test's name.
      copts: the test's own compiler options, after the standard (a later
        -std wins).
      **kwargs: any other attribute of cc_test.
    """
    native.cc_test(name = name, copts = RUNNER_COPTS + copts, **kwargs)

def runner_cc_library(name, copts = [], **kwargs):
    """A cc_library compiled with the standard the runner's headers need,
    for a suite's own code that includes them.

    Args:
      name: the library's name.
      copts: the library's own compiler options, after the standard.
      **kwargs: any other attribute of cc_library.
    """
    native.cc_library(name = name, copts = RUNNER_COPTS + copts, **kwargs)
