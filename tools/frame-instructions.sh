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

# The program's lines read "STATE WHAT STARTS"; each count loses what its
# starts of counting cost, as measured around nothing ("all counting").
awk -v frames="$frames" '
  FNR == NR {
    if (NF == 3) { starts[$1 " " $2] = $3; if ($1 != "all" && !($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
    next
  }
  { count[$1 " " $2] = $3 }
  END {
    if (!("all counting" in count) || starts["all counting"] == 0) { print "frame-instructions: no count for the counting" > "/dev/stderr"; exit 1 }
    per_start = count["all counting"] / starts["all counting"]
    printf "| Gauge | In flight | Avionics off |\n|---|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      g = order[i]
      for (s = 0; s < 2; ++s) {
        state = s == 0 ? "lively" : "off"
        key = state " " g
        if (!(key in count)) { print "frame-instructions: no count for " key > "/dev/stderr"; exit 1 }
        net[s] = (count[key] - starts[key] * per_start) / frames
      }
      if (g == "frame")
        printf "| sum of the gauges | %.0f | %.0f |\n| **whole frame** | %.0f | %.0f |\n", sum[0], sum[1], net[0], net[1]
      else {
        printf "| %s | %.0f | %.0f |\n", g, net[0], net[1]
        sum[0] += net[0]; sum[1] += net[1]
      }
    }
    printf "\nThe module'"'"'s own instructions per frame (update, draw and every element callback), %d frames each;\n", frames
    printf "host services are not counted, and the counting'"'"'s own cost (%.0f instructions a call) is taken away.\n", per_start
  }' "$out/order" "$out/totals"
