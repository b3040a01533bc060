#!/usr/bin/env bash
# Records the golden files from a built tool: each scenario's main command is
# run in a fresh home, the way the suite runs it, and its exit code (and, for
# list_empty, its standard output) is written to tests/golden/vesk/.
#
#   tests/record_golden_files.sh [tool]    (default: target/debug/vesk)
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd)
tool=${1:-$project/target/debug/vesk}
golden=$project/tests/golden/vesk
mkdir -p "$golden"

# run <case> <stdin text or -> <arguments...>: one command in a fresh home.
run() {
  local case=$1 input=$2
  shift 2
  local home
  home=$(mktemp -d)
  mkdir -p "$home/.claude"
  export HOME=$home USERPROFILE=$home KIV_HOME=$home/.kiv VESK=$tool LIVE="$tool live"
  if [[ $case == deliver ]]; then "$tool" setup recvr </dev/null >/dev/null 2>&1 || true; fi
  local code=0
  if [[ $input == - ]]; then
    "$tool" "$@" </dev/null >"$home/stdout" 2>/dev/null || code=$?
  else
    echo "$input" | "$tool" "$@" >"$home/stdout" 2>/dev/null || code=$?
  fi
  echo "$code" >"$golden/$case.exitcode"
  if [[ $case == list_empty ]]; then cp "$home/stdout" "$golden/list_empty.stdout"; fi
  rm -rf "$home"
}

run list_empty - list
run unknown_cmd - foobar
run stop_nonexistent - stop nosuchid
run cleanup_session_empty - cleanup-session
run session_resume_empty - session-resume
run setup - setup testid
run deliver 'hello world' deliver recvr senderid
run deliver_no_target msg deliver nosuchid fromid
run stop_all - stop --all
