#!/usr/bin/env bash
# The README's main command, tools/main.sh, run twice as a user would: each
# run reaches its serving line (on a port the kernel picks, VINDREL_PORT=0),
# serves the page, a frame and a powered panel, and stops cleanly on Ctrl-C;
# the second run builds and links nothing; the sample trace it leaves is
# whole. A run that ends before serving fails, whatever its exit status.
# Usage: tests/tools/main_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. tests/tools/serving.sh
serving_scratch
run=
fail() { echo "FAILED: tools/main.sh, run $run: $*" >&2; failures=$((failures + 1)); }
# A first run builds what is missing: the bound is for a machine whose
# packages are installed; the builds of a fresh clone fit it several times.
first_run_seconds=1500 second_run_seconds=300

for run in 1 2; do
  log=$work/run$run.log
  start_serving "$log" env VINDREL_PORT=0 tools/main.sh
  bound=$first_run_seconds
  [ $run -eq 2 ] && bound=$second_run_seconds
  wait_serving "$log" "$bound" "main_test: run $run" || break
  echo "main_test: run $run serving at $server_url"
  if [ $run -eq 2 ]; then
    # Ninja's lines name every step it runs; the glob check is the only one allowed.
    built=$(grep -E '^\[[0-9]+/[0-9]+\] ' "$log" | grep -v 'Re-checking globbed directories')
    [ -z "$built" ] || fail "the second run was not up to date; ninja ran:$(printf '\n%s' "$built")"
    grep -c '^ninja: no work to do\.$' "$log" | grep -qx 2 ||
      fail "ninja did not say 'no work to do' for both builds:$(printf '\n'; grep -i ninja "$log")"
  fi
  # The sample trace: every line, the same as the Linux build's.
  if build/linux/vindrel-host run docs/sample.scn >"$work/linux.jsonl"; then
    lines=$(wc -l <"$work/linux.jsonl")
    [ "$lines" -gt 20 ] || fail "the Linux trace of docs/sample.scn has only $lines lines"
    cmp -s "$work/linux.jsonl" build/sample-wine.jsonl ||
      fail "build/sample-wine.jsonl is not the whole trace ($(wc -l <build/sample-wine.jsonl) of $lines lines)"
  else
    fail "build/linux/vindrel-host run docs/sample.scn failed"
  fi
  check_page
  stop_serving "$log"
  server_pid=
done

[ "$failures" -eq 0 ] && echo "main_test: both runs served and stopped cleanly; the second built nothing"
exit "$failures"
