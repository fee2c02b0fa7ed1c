#!/usr/bin/env bash
# serve --panel while the served panel.cfg, and then its window's bitmap, are
# replaced by named pipes (whose open would wait for a writer for ever): every
# request still answers within a second, the cycle goes on, the page is told
# what the path is, the fixed file is shown again, and Ctrl-C stops the host.
# Usage: panel_file_pipe_test.sh HOST FIXTURE_FOLDER
set -uo pipefail
host=$1
fixture=$2
. "$(dirname "$0")/../../tools/serving.sh"
serving_scratch
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# A request that takes longer than this is the server stopped.
answer_seconds=1
# How long a change may take to be seen: the host looks four times a second.
seen_seconds=10

state() {
  curl -sS --fail --max-time "$answer_seconds" "${server_url}state"
}

cycle_of() {
  sed -nE 's/.*"cycle": ([0-9]+).*/\1/p' <<<"$1"
}

# wait_said TEXT: polls /state until it holds TEXT; fails if a request goes
# unanswered or the text does not come within seen_seconds.
wait_said() {
  local text=$1 deadline=$((SECONDS + seen_seconds)) now
  while :; do
    now=$(state) || { fail "/state did not answer within $answer_seconds s while waiting for: $text"; return 1; }
    grep -qF -- "$text" <<<"$now" && return 0
    [ $SECONDS -lt $deadline ] || { fail "not said within $seen_seconds s: $text; /state: ${now: -600}"; return 1; }
    sleep 0.1
  done
}

# cycles_go_on: the cycle count moves on by a second's worth (18) within seen_seconds.
cycles_go_on() {
  local answer first now deadline=$((SECONDS + seen_seconds))
  answer=$(state) || { fail "/state did not answer within $answer_seconds s"; return 1; }
  first=$(cycle_of "$answer")
  while :; do
    answer=$(state) || { fail "/state did not answer within $answer_seconds s"; return 1; }
    now=$(cycle_of "$answer")
    [ "$now" -ge $((first + 18)) ] && return 0
    [ $SECONDS -lt $deadline ] || { fail "the cycle stood at $now (from $first) for $seen_seconds s"; return 1; }
    sleep 0.1
  done
}

panel=$work/panel
cp -r "$fixture" "$panel"
cp "$panel/panel.cfg" "$work/panel.cfg.good"
log=$work/serve.log
start_serving "$log" "$host" serve --panel "$panel/panel.cfg" --port 0
if wait_serving "$log" 20; then
  rm "$panel/panel.cfg" && mkfifo "$panel/panel.cfg"
  wait_said "panel.cfg is a named pipe (FIFO), not a panel.cfg" && cycles_go_on
  curl -sS --fail --max-time "$answer_seconds" -o /dev/null "${server_url}frame.png?scale=2" ||
    fail "/frame.png did not answer with panel.cfg a named pipe"

  rm "$panel/panel.cfg" && cp "$work/panel.cfg.good" "$panel/panel.cfg"
  wait_said '"shows_last_reading": true'

  rm "$panel/panel.bmp" && mkfifo "$panel/panel.bmp"
  wait_said "file=panel.bmp is not a BMP: it is a named pipe (FIFO), not a file" && cycles_go_on
  curl -sS --fail --max-time "$answer_seconds" -o /dev/null "${server_url}frame.png?scale=3" ||
    fail "/frame.png did not answer with the bitmap a named pipe"
  stop_serving "$log"
fi
[ "$failures" -eq 0 ] && echo "panel_file_pipe_test: served through both pipes and stopped on Ctrl-C"
exit "$failures"
