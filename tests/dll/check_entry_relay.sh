#!/usr/bin/env bash
# Loads and unloads Vindrel.gau under Wine with every call across a DLL
# boundary logged (WINEDEBUG=+relay) and fails if the module's own code made
# any call: its entry does nothing, so loading and unloading it call nothing
# and allocate nothing. The loader's calls of the entry must be in the log, or
# the log would prove nothing.
#   check_entry_relay.sh WIN32_BUILD_DIR DLL
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 dll=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

VINDREL_WINEDEBUG=+pid,+relay "$root/tools/wine-host.sh" "$build" --program vindrel-entry-check.exe "$dll" \
  >"$out/stdout" 2>"$out/relay"
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: vindrel-entry-check.exe exited with $status"
  head -20 "$out/stdout" "$out/relay"
  exit 1
fi
read -r base size pid < <(tr -d '\r' <"$out/stdout" | sed -n 's/^module=\([0-9a-f]*\) size=\([0-9a-f]*\) pid=\([0-9a-f]*\)$/\1 \2 \3/p')
if [ -z "${pid:-}" ]; then
  echo "FAIL: the check program did not say where the module lay"
  cat "$out/stdout"
  exit 1
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# This process's lines only ("PID:TID:..."), Wine's other processes aside.
ours=$(grep "^$pid:" "$out/relay")
for reason in PROCESS_ATTACH THREAD_ATTACH THREAD_DETACH PROCESS_DETACH; do
  grep -q "Ret  PE DLL (proc=[0-9a-f]*,module=$base [^)]*reason=$reason,[^)]*) retval=1" <<<"$ours" ||
    fail "the relay log shows no $reason call of the module's entry returning TRUE"
done
calls=$(grep -c ':Call ' <<<"$ours")
[ "$calls" -gt 100 ] || fail "the relay log holds only $calls calls: relay logging is not on"

# A call the module made returns into the module: its ret= lies in the image.
from_module=$(awk -v base=$((16#$base)) -v size=$((16#$size)) '
  /:Call / && match($0, /ret=[0-9a-f]+/) {
    ret = 0; digits = substr($0, RSTART + 4, RLENGTH - 4)
    for (i = 1; i <= length(digits); ++i) ret = ret * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
    if (ret >= base && ret < base + size) print
  }' <<<"$ours")
[ -z "$from_module" ] || fail "the module's code made calls while loaded:
$(head -20 <<<"$from_module")"

[ $failures -eq 0 ] || exit 1
echo "ok: the entry ran for every reason and the module called nothing ($calls calls logged, none from $base-$(printf %x $((16#$base + 16#$size))))"
