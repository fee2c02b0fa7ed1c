#!/usr/bin/env bash
# Instruction counts under callgrind, which repeat exactly whatever else the
# machine is doing: each readout routine beside its literal path, the C
# library's formulation and a digit copy, per input a unit shows; and the
# module's own instructions per panel frame, gauge by gauge, in flight
# (docs/lively.scn) and with the avionics off (docs/off.scn). Prints two
# Markdown tables.
#   tools/instruction-counts.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
frames=${2:-1000}
command -v valgrind >/dev/null || { echo "instruction-counts: valgrind is missing: run tools/setup.sh" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/callgrind.out" \
  "$build/tests/bench/vindrel-instruction-counts" "$build/Vindrel.so" "$frames" \
  lively="$root/docs/lively.scn" off="$root/docs/off.scn" >"$out/order" 2>"$out/valgrind.log" ||
  { cat "$out/valgrind.log" >&2; exit 1; }

# Each dump names its measurement in its trigger; print "NAME TOTAL".
for dump in "$out"/callgrind.out.*; do
  awk '/^desc: Trigger: Client Request: /{ sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
       /^totals: /{ if (name != "") print name, $2 }' "$dump"
done >"$out/totals"

# The program's lines (see tests/bench/instruction_counts.cpp) give each
# measurement's starts of counting, or a readout's number of inputs. Each
# count loses what its starts of counting cost, as measured around nothing.
awk -v frames="$frames" '
  function fail(what) { print "instruction-counts: no count for " what > "/dev/stderr"; failed = 1; exit 1 }
  FNR == NR {
    if ($1 == "readout" && NF == 4) {
      key = $2 " " $3; inputs[key] = $4
      if (!($2 in readout_seen)) { readout_seen[$2] = 1; readout_order[++readouts] = $2 }
    } else if (NF == 3) {
      starts[$1 " " $2] = $3
      if ($1 != "all" && !($2 in seen)) { seen[$2] = 1; order[++n] = $2 }
    }
    next
  }
  $1 == "readout" { count[$2 " " $3] = $4; next }
  { count[$1 " " $2] = $3 }
  END {
    if (failed) exit 1
    if (!("all counting" in count) || starts["all counting"] == 0) fail("the counting")
    per_start = count["all counting"] / starts["all counting"]

    printf "| Readout | Direct | Literal path | C library | Digit copy | Literal / direct | Direct / digit copy |\n"
    printf "|---|---:|---:|---:|---:|---:|---:|\n"
    split("direct literal libc digit_copy", variants, " ")
    for (i = 1; i <= readouts; ++i) {
      r = readout_order[i]
      for (v = 1; v <= 4; ++v) {
        key = r " " variants[v]
        if (!(key in count) || inputs[key] == 0) fail("readout " key)
        per[v] = (count[key] - per_start) / inputs[key]
      }
      printf "| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f |\n", r, per[1], per[2], per[3], per[4], per[2] / per[1], per[1] / per[4]
    }
    printf "\nInstructions per input, over every input a unit shows (groups 0 to 9; the ADF up to 1700.0 kHz), loop included.\n\n"

    printf "| Gauge | In flight | Avionics off |\n|---|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      g = order[i]
      for (s = 0; s < 2; ++s) {
        key = (s == 0 ? "lively" : "off") " " g
        if (!(key in count)) fail(key)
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
    printf "host services are not counted, and the counting'"'"'s own cost (%.0f instructions a start) is taken away.\n", per_start
  }' "$out/order" "$out/totals"
