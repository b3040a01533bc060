#!/bin/sh
# Stands in for a coverage tool that this offline build does not have.
echo "$0: coverage tools are not available in this offline Bazel build" >&2
exit 1
