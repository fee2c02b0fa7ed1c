#!/usr/bin/env bash
# Instruction counts of the real 32-bit Vindrel.gau, which callgrind cannot
# run: single-stepped under Wine (tests/bench/step_counts.cpp), per gauge and
# per whole frame, in flight (docs/lively.scn) and with the avionics off
# (docs/off.scn), with the x87 instructions among them. Prints a Markdown table.
#   tools/step-counts.sh [WIN32_BUILD] [FRAMES] [MODULE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
frames=${2:-100}
module=${3:-$build/Vindrel.gau}
command -v wine >/dev/null || { echo "step-counts: wine is missing: run tools/setup.sh" >&2; exit 1; }
[ -f "$build/vindrel-step-counts.exe" ] || { echo "step-counts: no $build/vindrel-step-counts.exe: build the win32 preset" >&2; exit 1; }
# As tools/wine-host.sh runs Wine: quiet, and the build's own prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}

out=$(mktemp)
trap 'rm -f "$out"' EXIT
mapfile -t paths < <(winepath -w "$module" "$root/docs/lively.scn" "$root/docs/off.scn")
wine "$build/vindrel-step-counts.exe" "${paths[0]}" "$frames" "lively=${paths[1]}" "off=${paths[2]}" >"$out"
tr -d '\r' <"$out" | awk -v frames="$frames" '
  NF == 4 { count[$1 " " $2] = $3; x87[$1 " " $2] = $4; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
  END {
    if (n == 0) { print "step-counts: the program counted nothing" > "/dev/stderr"; exit 1 }
    printf "| Gauge | In flight | x87 | Avionics off | x87 |\n|---|---:|---:|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      g = order[i]
      if (!(("lively " g) in count) || !(("off " g) in count)) { print "step-counts: no count for " g > "/dev/stderr"; exit 1 }
      label = g == "frame" ? "**whole frame**" : g
      printf "| %s | %.0f | %.0f | %.0f | %.0f |\n", label, count["lively " g] / frames, x87["lively " g] / frames,
             count["off " g] / frames, x87["off " g] / frames
    }
    printf "\nThe real DLL'"'"'s instructions per frame (update, draw and every element callback), %d frames each,\n", frames
    printf "single-stepped under Wine; host services and calls into Windows are not counted.\n"
  }'
