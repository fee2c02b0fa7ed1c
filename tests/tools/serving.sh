# Helpers for the tests that start a command serving the radio stack: wait for
# its serving line, fetch what a browser fetches first, stop it with Ctrl-C.
# Source it; each helper calls `fail` (defined by the caller) and returns 1.
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/progress.sh"
# serving_scratch: a scratch folder in $work, gone on exit with any server
# still running; failures counted from 0.
serving_scratch() {
  work=$(mktemp -d)
  server_pid=
  failures=0
  trap serving_cleanup EXIT
}
serving_cleanup() {
  [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null && stop_serving_hard
  rm -rf "$work"
}

serving_pattern='^vindrel-host: serving the radio stack at http://[^ ]*:[0-9]+/$'

# start_serving LOG COMMAND...: starts COMMAND with its output in LOG; sets server_pid.
start_serving() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  server_pid=$!
}

# wait_serving LOG SECONDS [LABEL]: waits for the serving line, saying every
# progress_every_s seconds how long it has waited and the command's last
# line; sets server_url to the address a client on this machine uses. Fails
# if the command ends first, whatever its exit status, or if the line does not
# come in time.
wait_serving() {
  local log=$1 seconds=$2 label=${3:-the server} line status last start=$SECONDS
  local deadline=$((SECONDS + seconds)) next=$((SECONDS + progress_every_s))
  while :; do
    line=$(grep -E "$serving_pattern" "$log" | head -1)
    if [ -n "$line" ]; then
      server_url=$(echo "$line" | sed -E 's|.* at (http://[^ ]*/)$|\1|; s|//0\.0\.0\.0:|//127.0.0.1:|')
      return 0
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
      status=0
      wait "$server_pid" || status=$?
      fail "it ended with status $status before serving; its output:$(printf '\n'; tail -40 "$log")"
      return 1
    fi
    if [ $SECONDS -ge $deadline ]; then
      fail "no serving line within $seconds s; its output:$(printf '\n'; tail -40 "$log")"
      stop_serving_hard
      return 1
    fi
    if [ $SECONDS -ge $next ]; then
      last=$(tail -n 1 "$log" | cut -c 1-160)
      echo "$label: not serving yet, $(progress_elapsed "$start")${last:+; last: $last}"
      next=$((SECONDS + progress_every_s))
    fi
    sleep 0.2
  done
}

# check_page: the page, a frame and the state, as a first visit fetches them.
check_page() {
  local page frame_head state
  page=$(curl -sS --fail --max-time 20 "$server_url") || { fail "GET / failed"; return 1; }
  case $page in
    *"<title>Vindrel radio stack</title>"*) ;;
    *) fail "GET / is not the page: $(echo "$page" | head -5)"; return 1 ;;
  esac
  frame_head=$(curl -sS --fail --max-time 20 "${server_url}frame.png?scale=1" | head -c 8 | od -An -tx1 | tr -d ' \n') ||
    { fail "GET /frame.png failed"; return 1; }
  [ "$frame_head" = 89504e470d0a1a0a ] || { fail "GET /frame.png is not a PNG (begins $frame_head)"; return 1; }
  state=$(curl -sS --fail --max-time 20 "${server_url}state") || { fail "GET /state failed"; return 1; }
  case $state in
    *'"avionics_power": true'*) ;;
    *) fail "the served panel does not start with the avionics power on: ${state:0:300}"; return 1 ;;
  esac
}

# stop_serving LOG: Ctrl-C, then a clean exit (status 0, "stopped") within 20 s.
stop_serving() {
  local log=$1 status=0 waited=0
  kill -INT "$server_pid" 2>/dev/null || { fail "it had already ended"; return 1; }
  while kill -0 "$server_pid" 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.2
    waited=$((waited + 1))
  done
  if kill -0 "$server_pid" 2>/dev/null; then
    fail "still running 20 s after Ctrl-C"
    stop_serving_hard
    return 1
  fi
  wait "$server_pid" || status=$?
  [ "$status" -eq 0 ] || { fail "exit status $status after Ctrl-C; its output:$(printf '\n'; tail -20 "$log")"; return 1; }
  tail -1 "$log" | grep -qx 'vindrel-host: stopped' || { fail "no clean stop line: $(tail -3 "$log")"; return 1; }
}

stop_serving_hard() {
  kill -KILL "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}
