#!/usr/bin/env bash
# The module's own instructions per panel frame, gauge by gauge, counted by
# callgrind (repeatable whatever else the machine is doing), in flight
# (docs/lively.scn) and with the avionics off (docs/off.scn). Prints a
# Markdown table.
#   tools/frame-instructions.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
frames=${2:-1000}
command -v valgrind >/dev/null || { echo "frame-instructions: valgrind is missing: run tools/setup.sh" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/callgrind.out" \
  "$build/tests/bench/vindrel-frame-cost" "$build/Vindrel.so" "$frames" \
  lively="$root/docs/lively.scn" off="$root/docs/off.scn" >"$out/order" 2>"$out/valgrind.log" ||
  { cat "$out/valgrind.log" >&2; exit 1; }

# Each dump names its state and gauge in its trigger; its total is over all the frames.
for dump in "$out"/callgrind.out.*; do
  awk '/^desc: Trigger: Client Request: /{ sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
       /^totals: /{ if (name != "") print name, $2 }' "$dump"
done >"$out/totals"

awk -v frames="$frames" '
  FNR == NR { if (NR > 1) { state[$1] = 1; gauge = $2; if (!(gauge in seen)) { seen[gauge] = 1; order[++n] = gauge } } next }
  { count[$1 " " $2] = $3 }
  END {
    printf "| Gauge | In flight | Avionics off |\n|---|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      g = order[i]; label = g == "frame" ? "**whole frame**" : g
      if (g == "frame") {
        printf "| sum of the gauges | %d | %d |\n", sum["lively"], sum["off"]
      }
      printf "| %s | %d | %d |\n", label, count["lively " g] / frames, count["off " g] / frames
      if (g != "frame") { sum["lively"] += count["lively " g] / frames; sum["off"] += count["off " g] / frames }
      if (!(("lively " g) in count) || !(("off " g) in count)) missing = missing " " g
    }
    printf "\nModule instructions per frame (update, draw and every element callback), %d frames each, host services excluded.\n", frames
    if (missing != "") { print "frame-instructions: no count for" missing > "/dev/stderr"; exit 1 }
  }' "$out/order" "$out/totals"
