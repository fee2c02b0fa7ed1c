#!/usr/bin/env bash
# Runs stray.scn on the stand-in module through a host, as a user would, and
# checks the run: status 3, the trace byte for byte as stray.jsonl, and the
# breaches on standard error as stray.expected, the scenario named as the
# host was given it (a Windows path under Wine) and Windows' CRLF taken off.
# Usage: check_stray.sh HOST [HOST ARGS...]   (called as HOST [ARGS] run stray.scn)
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$here" && "$@" run stray.scn >"$work/trace" 2>"$work/errors")
status=$?
failures=0
if [ $status -ne 3 ]; then
  echo "host exited with status $status, not 3" >&2
  failures=$((failures + 1))
fi
if ! cmp -s "$here/stray.jsonl" "$work/trace"; then
  echo "the trace differs from stray.jsonl:" >&2
  diff -u "$here/stray.jsonl" "$work/trace" >&2
  failures=$((failures + 1))
fi
tr -d '\r' <"$work/errors" | sed 's|^.*[\\/]stray\.scn|stray.scn|' >"$work/reported"
if ! diff -u "$here/stray.expected" "$work/reported" >&2; then
  echo "the reported breaches differ from stray.expected" >&2
  failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "check_stray: status 3, the trace and the breaches as expected"
exit $failures
