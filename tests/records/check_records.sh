#!/usr/bin/env bash
# Writes a module's records with vindrel-records and compares them, line for
# line, with the committed text. Usage: check_records.sh EXPECTED TOOL [ARGS...]
set -u
expected=$1
shift
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
"$@" >"$actual"
status=$?
if [ $status -ne 0 ]; then
  echo "vindrel-records exited with status $status" >&2
  exit 1
fi
if ! cmp -s "$expected" "$actual"; then
  echo "the records differ from $expected:" >&2
  diff -u -F '^[A-Za-z]' "$expected" "$actual" | head -80 >&2
  echo "If every change above is meant, write the text again from the Linux build:" >&2
  echo "  build/linux/tools/records/vindrel-records build/linux/Vindrel.so > tests/records/vindrel.records" >&2
  exit 1
fi
