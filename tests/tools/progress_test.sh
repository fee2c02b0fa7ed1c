#!/usr/bin/env bash
# tools/progress.sh, the line at least every progress_every_s seconds that
# tools/test-all.sh, tools/bench.sh and the README's and main command's tests
# print, held here at 1 s: a quiet command gets a line each 1.25 s and a
# talking one none, its lines and its status pass through, and the waits on a
# command writing to a log (and on a server's serving line) say each second
# how long and its last line. Usage: progress_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
VINDREL_PROGRESS_SECONDS=1
. "$source_dir/tools/progress.sh"
. "$source_dir/tests/tools/serving.sh"
server_pid=
slack_s=0.7 # a notice may come this much late on a busy machine

# Each line as it reaches a reader through a pipe, with the seconds since the start.
stamped() {
  local t0 line
  t0=$(date +%s.%N)
  while IFS= read -r line; do printf '%s %s\n' "$(awk -v t="$(date +%s.%N)" -v t0="$t0" 'BEGIN { print t - t0 }')" "$line"; done
}
# The longest wait for a line, from the start to the last line.
longest_gap() { awk '{ gap = $1 - last; if (gap > max) max = gap; last = $1 } END { printf "%.2f\n", max }' "$1"; }
# at_most GAP LIMIT: whether GAP <= LIMIT + slack_s.
at_most() { awk -v gap="$1" -v limit="$2" -v slack="$slack_s" 'BEGIN { exit !(gap <= limit + slack) }'; }
lines() { cut -d' ' -f2- "$1"; }
notices() { grep -c "$1: still running" "$2"; }

# Rows: name, the command, its status, the lines it must show (notices apart),
# and at least how many notices (0: none allowed).
rows=(
  "quiet for 4 s|sleep 4; echo done|0|done|3"
  "a line every 0.3 s|for i in 1 2 3 4 5 6 7; do echo line \$i; sleep 0.3; done|0|line 1,line 2,line 3,line 4,line 5,line 6,line 7|0"
  "its errors and status|echo out; sleep 1.5; echo err >&2; exit 3|3|out,err|1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name command want_status want_lines want_notices <<<"$row"
  status=0
  progress_run "row" bash -c "$command" | stamped >"$work/out" || status=$?
  [ "$status" -eq "$want_status" ] || fail "$name: status $status, not $want_status"
  shown=$(lines "$work/out" | grep -v '^row: still running' | paste -sd,)
  [ "$shown" = "$want_lines" ] || fail "$name: showed '$shown', not '$want_lines'"
  count=$(notices row "$work/out")
  if [ "$want_notices" -eq 0 ]; then
    [ "$count" -eq 0 ] || fail "$name: $count notices while it talked"
  else
    [ "$count" -ge "$want_notices" ] || fail "$name: $count notices, not $want_notices or more:$(printf '\n'; cat "$work/out")"
    gap=$(longest_gap "$work/out")
    at_most "$gap" "$progress_quiet_s" || fail "$name: $gap s without a line:$(printf '\n'; cat "$work/out")"
  fi
done

# A command writing to a log: a notice a second with its last line, and its status.
sh -c 'echo step one; sleep 2.5; echo step two; exit 4' >"$work/log" 2>&1 &
status=0
# (The reader is a process substitution: the waits must run in this shell, the job's parent.)
progress_wait $! waiting "$work/log" > >(stamped >"$work/out") || status=$?
wait $!
[ "$status" -eq 4 ] || fail "progress_wait: status $status, not 4"
grep -q 'waiting: still running, [12] s; last: step one$' "$work/out" ||
  fail "progress_wait: no notice with the log's last line:$(printf '\n'; cat "$work/out")"
gap=$(longest_gap "$work/out")
at_most "$gap" "$progress_every_s" || fail "progress_wait: $gap s without a line"

# A server slow to start: the wait for its serving line says so each second.
start_serving "$work/serve.log" sh -c \
  'echo building; sleep 2.5; echo "vindrel-host: serving the radio stack at http://127.0.0.1:9/"; sleep 60'
wait_serving "$work/serve.log" 20 slow > >(stamped >"$work/out")
wait $!
grep -q 'slow: not serving yet, [12] s; last: building$' "$work/out" ||
  fail "wait_serving: no notice while it waited:$(printf '\n'; cat "$work/out")"
stop_serving_hard
server_pid=

[ "$failures" -eq 0 ] && echo "progress_test: every row held"
exit "$failures"
