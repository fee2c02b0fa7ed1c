#!/usr/bin/env bash
# The usage holds to what the host does: each form of a command shows an
# option given before the command exactly when the command accepts it, and a
# command refuses one it does not show, naming the commands that take it.
# Usage: usage_test.sh HOST
set -uo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'set 773 1\n' >"$work/good.scn"
cfg=$(cd "$(dirname "$0")/../panel_cfg/fixtures" && pwd)/two_windows/panel.cfg
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Arguments after each command that end it at once whether or not the option
# before it was accepted: a bad value of its own, or a missing one.
#   command | its arguments
arguments=(
  "run|$work/good.scn"
  "readouts|"
  "soak|--cycles x"
  "render|"
  "check|$cfg"
  "serve|--port x"
)
# Options before the command that some commands take and others refuse, each
# with a value that is good where it is taken.
#   option | its value
host_options=(
  "--relocate|"
  "--resources|resources"
)

"$host" --help >"$work/usage" 2>&1 || fail "--help exits with $?"
grep -qE '^usage: vindrel-host ' "$work/usage" || fail "--help writes no usage: $(head -2 "$work/usage")"
forms=0
while IFS= read -r line; do
  command=$(echo "$line" | tr ' ' '\n' | grep -vE '^(|usage:|vindrel-host|\[.*|[A-Z].*|.*\])$' | head -1)
  row=$(printf '%s\n' "${arguments[@]}" | grep "^$command|") || { fail "no arguments for '$command': add its row"; continue; }
  read -r -a args <<<"${row#*|}"
  forms=$((forms + 1))
  for option_row in "${host_options[@]}"; do
    option=${option_row%%|*} value=${option_row#*|}
    given=("$option")
    [ -n "$value" ] && given+=("$value")
    timeout 60 "$host" "${given[@]}" "$command" "${args[@]}" >/dev/null 2>"$work/err"
    refused=no
    grep -q "^vindrel-host: $option applies to " "$work/err" && refused=yes
    shown=no
    [[ $line == *"[$option"* ]] && shown=yes
    if [ "$shown" = yes ] && [ "$refused" = yes ]; then
      fail "'$command' shows $option in '$line' but refuses it: $(head -1 "$work/err")"
    elif [ "$shown" = no ] && [ "$refused" = no ]; then
      fail "'$command' takes $option, which its form '$line' does not show: $(head -1 "$work/err")"
    elif [ "$refused" = yes ] && ! grep -q ", not $command\$" "$work/err"; then
      fail "'$command' refuses $option without saying it: $(head -1 "$work/err")"
    fi
  done
# A form's further lines, indented under it, joined to it.
done < <(awk 'index($0, "                    ") == 1 { form = form $0; next } form != "" { print form; form = "" }
              /^(usage: |       )vindrel-host / { form = $0 } END { if (form != "") print form }' "$work/usage")
[ "$forms" -gt 0 ] || fail "no forms in the usage"
exit "$failures"
