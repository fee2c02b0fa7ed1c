#!/usr/bin/env bash
# Runs a scenario through a host and compares its trace, byte for byte, with
# the expected one. Usage: check_trace.sh EXPECTED SCENARIO HOST [HOST ARGS...]
# The host is called as: HOST [HOST ARGS...] run SCENARIO
set -u
expected=$1 scenario=$2
shift 2
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$@" run "$scenario" >"$actual"
status=$?
if [ $status -ne 0 ]; then
  echo "host exited with status $status" >&2
  exit 1
fi
if ! cmp -s "$expected" "$actual"; then
  echo "trace differs from $expected:" >&2
  diff -u "$expected" "$actual" | head -60 >&2
  exit 1
fi
