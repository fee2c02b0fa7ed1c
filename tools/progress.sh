# Keeps long work from looking stalled: a line at least every
# progress_every_s seconds (VINDREL_PROGRESS_SECONDS, 20 by default, inside
# the half minute after which a person starts to wonder). Source it; bash.
#   progress_run LABEL COMMAND...       its output passed on, a line when it is quiet
#   progress_wait PID LABEL LOG         a line while PID runs, with LOG's last line
progress_every_s=${VINDREL_PROGRESS_SECONDS:-20}
# progress_run speaks after a quarter longer, so a command that itself waits
# with progress_wait (a stage running a test script) is not reported twice.
progress_quiet_s=$(awk -v s="$progress_every_s" 'BEGIN { print s * 1.25 }')

# "45 s" or "3 min 05 s" since SECONDS was START.
progress_elapsed() {
  local s=$((SECONDS - $1))
  if [ "$s" -lt 60 ]; then echo "$s s"; else printf '%d min %02d s\n' $((s / 60)) $((s % 60)); fi
}

# progress_run LABEL COMMAND...: runs COMMAND, its standard output and error
# passed on a line at a time as they come; after each progress_quiet_s
# seconds without a line, says "LABEL: still running, 1 min 05 s". Returns
# COMMAND's status.
progress_run() {
  local label=$1 start=$SECONDS
  shift
  "$@" 2>&1 | progress_relay "$label" "$start"
  return "${PIPESTATUS[0]}"
}

progress_relay() {
  local label=$1 start=$2 line status
  while :; do
    status=0
    IFS= read -r -t "$progress_quiet_s" line || status=$?
    if [ "$status" -eq 0 ]; then
      printf '%s\n' "$line"
      continue
    fi
    # A time-out keeps what came of a line so far: shown before the notice.
    [ -n "$line" ] && printf '%s\n' "$line"
    [ "$status" -gt 128 ] || return 0
    echo "$label: still running, $(progress_elapsed "$start")"
  done
}

# progress_wait PID LABEL LOG: waits for PID (a child of this shell) with its
# output going to LOG, saying every progress_every_s seconds
# "LABEL: still running, 45 s; last: LINE". Returns its status.
progress_wait() {
  local pid=$1 label=$2 log=$3 start=$SECONDS status=0 last
  local next=$((SECONDS + progress_every_s))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$next" ]; then
      last=$(tail -n 1 "$log" 2>/dev/null | cut -c 1-160)
      echo "$label: still running, $(progress_elapsed "$start")${last:+; last: $last}"
      next=$((SECONDS + progress_every_s))
    fi
    sleep 0.2
  done
  wait "$pid" || status=$?
  return "$status"
}
