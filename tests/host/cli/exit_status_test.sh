#!/usr/bin/env bash
# vindrel-host's exit statuses and the first line of what it says on stderr,
# one row a case: 0 a good run, 1 a file it cannot open or load, 2 a bad
# scenario line (after the trace of the lines before it), 64 a bad command line.
# Usage: exit_status_test.sh HOST
set -uo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'set 773 1\ncycle\n' >"$work/good.scn"
printf 'set 773 1\ncycle\nset 5 +-1\ncycle\n' >"$work/bad.scn"
# panel.cfg fixtures: two windows that place NavCom1 twice, and one with faults.
fixtures=$(cd "$(dirname "$0")/../panel_cfg/fixtures" && pwd)
two=$fixtures/two_windows/panel.cfg
printf 'panel %s 7\n' "$two" >"$work/panel.scn"
printf 'panel %s 1\n' "$two" >"$work/replace.scn"
printf '[Window Titles]\nWindow00=Huge\n[Window00]\nsize_mm=90000,90000\ngauge00=Vindrel!ADF, 0, 0\n' >"$work/huge.cfg"
failures=0

#   expected status | stderr's first line (a grep -E pattern) | trace printed? | arguments
cases=(
  "0|^$|yes|run $work/good.scn"
  "2|^$work/bad.scn:3: bad value \"\\+-1\" \\(nan, inf, \\+inf, -inf or a decimal within the double range\\)$|yes|run $work/bad.scn"
  "1|^vindrel-host: cannot open scenario $work/missing.scn: it cannot be opened \\(No such file or directory\\)$|no|run $work/missing.scn"
  "1|^vindrel-host: cannot load module $work/good.scn: |no|--module $work/good.scn run $work/good.scn"
  "64|^usage: vindrel-host|no|"
  "64|^vindrel-host: unknown option --bogus$|no|--bogus run $work/good.scn"
  "64|^vindrel-host: --module needs a value$|no|--module"
  "0|^$|yes|--help --bogus"
  "64|^vindrel-host: --relocate applies to run, readouts and render, not check$|no|--relocate check $two"
  "64|^vindrel-host: unknown soak option --bogus$|no|soak --bogus 1"
  "64|^vindrel-host: --check-memory takes 0 to 1$|no|soak --check-memory 2"
  "64|^vindrel-host: render needs --out FILE.png$|no|render"
  "1|^vindrel-host: cannot write $work/no/folder/x.png: No such file or directory$|no|render --out $work/no/folder/x.png"
  "0|^$|no|render --panel $two --window 1 --out $work/window.png"
  "64|^vindrel-host: --window takes 0 to 99 \(WindowNN's number\)$|no|render --panel $two --window 100 --out $work/x.png"
  "64|^vindrel-host: --window picks a window of --panel PANEL.CFG$|no|render --window 1 --out $work/x.png"
  "64|^vindrel-host: --gauge draws a gauge of the stack|no|render --panel $two --gauge ADF --out $work/x.png"
  "1|^vindrel-host: $two: the window titles do not reach Window05 \(they reach Window00, Window01\)$|no|render --panel $two --window 5 --out $work/x.png"
  "1|^vindrel-host: cannot open $work/missing.cfg|no|render --panel $work/missing.cfg --out $work/x.png"
  "1|^vindrel-host: $fixtures/gauges.cfg:9: gauge00 Vindrel!NavCon1: Vindrel has no gauge \"NavCon1\"; the nearest is NavCom1$|no|render --panel $fixtures/gauges.cfg --out $work/x.png"
  "1|^vindrel-host: $work/huge.cfg:3: \\[Window00\\] at 90000x90000 would be 8100000000 pixels, more than the 67108864 a picture may have$|no|render --panel $work/huge.cfg --out $work/x.png"
  "1|^vindrel-host: $two: the scenario's panel command placed other instances than the panel.cfg does$|no|render --panel $two --scenario $work/replace.scn --out $work/x.png"
  "2|^$work/panel.scn:1: $two: the window titles do not reach Window07 \(they reach Window00, Window01\)$|no|run $work/panel.scn"
)
for row in "${cases[@]}"; do
  IFS='|' read -r want pattern traced args <<<"$row"
  read -r -a argv <<<"$args"
  status=0
  "$host" "${argv[@]}" >"$work/out" 2>"$work/err" || status=$?
  first=$(head -1 "$work/err")
  [ "$status" -eq "$want" ] || { echo "FAILED: '$args': status $status, not $want ($first)" >&2; failures=$((failures + 1)); }
  echo "$first" | grep -qE -- "$pattern" || { echo "FAILED: '$args': stderr '$first' does not match '$pattern'" >&2; failures=$((failures + 1)); }
  if [ "$traced" = yes ] && [ ! -s "$work/out" ]; then
    echo "FAILED: '$args': no trace on stdout" >&2; failures=$((failures + 1))
  elif [ "$traced" = no ] && [ -s "$work/out" ]; then
    echo "FAILED: '$args': printed on stdout: $(head -2 "$work/out")" >&2; failures=$((failures + 1))
  fi
done
# The bad run's trace is the good run's: every line before the bad one, and nothing after.
"$host" run "$work/good.scn" >"$work/good.jsonl"
"$host" run "$work/bad.scn" >"$work/bad.jsonl" 2>/dev/null
cmp -s "$work/good.jsonl" "$work/bad.jsonl" || { echo "FAILED: the bad run's trace is not that of the lines before the bad one" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "exit_status_test: ${#cases[@]} cases held"
exit "$failures"
