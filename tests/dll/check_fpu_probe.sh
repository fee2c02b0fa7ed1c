#!/usr/bin/env bash
# The Windows host's --fpu option reaches the module: under every setting, the
# probe module shows the setting's control word in an element callback and
# after a host service has returned to it. (Vindrel's own readouts cannot show
# this: they do not depend on the word.)
#   check_fpu_probe.sh WIN32_BUILD
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
probe=$build/vindrel-fpu-probe.gau
[ -f "$probe" ] || { echo "FAIL: no $probe: build the win32 preset"; exit 1; }
failures=0
# Precision in bits 8-9, rounding in bits 10-11, every exception masked.
declare -A precision_field=([24]=0x000 [53]=0x200 [64]=0x300)
declare -A rounding_field=([nearest]=0x000 [down]=0x400 [up]=0x800 [zero]=0xC00)
for precision in 24 53 64; do
  for rounding in nearest down up zero; do
    word=$(printf '0x%04X' $((0x7F | precision_field[$precision] | rounding_field[$rounding])))
    expected=$(printf '{"gauge": "Probe", "element": 1, "text": "%s"}\n{"gauge": "Probe", "element": 2, "text": "%s"}' "$word" "$word")
    actual=$("$root/tools/wine-host.sh" "$build" --module "$probe" --fpu "$precision:$rounding" run "$root/tests/dll/fpu_probe.scn" 2>&1)
    if [ "$actual" != "$expected" ]; then
      echo "FAIL: --fpu $precision:$rounding: the module found [$actual], expected $word in both readouts"
      failures=$((failures + 1))
    fi
  done
done
[ $failures -eq 0 ] || exit 1
echo "ok: each of the 12 settings reached the module, in its callbacks and after a host service"
