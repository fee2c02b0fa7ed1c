#!/usr/bin/env bash
# The cost of a panel frame, as docs/performance.md reports it: installs what
# is missing, builds the Linux preset, runs the benchmarks (five repetitions,
# interleaved, medians compared within the run), then counts instructions
# under callgrind: the readouts, and the module's own work per gauge; then the
# served panel in Debian's chromium (VINDREL_BENCH_BEFORE=OTHER_HOST measures
# another build of vindrel-host beside it, in the same run). Extra arguments
# go to vindrel-bench (Google Benchmark flags, such as --benchmark_filter=format).
# About two and a half minutes here, each stage printing a line at least
# every 25 s (tools/progress.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/progress.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# A step whose output is shown only when it fails; meanwhile a line a while.
quietly() {
  local label=$1
  shift
  "$@" >"$log" 2>&1 &
  progress_wait $! "$label" "$log" || { echo "bench: $label failed:" >&2; cat "$log" >&2; exit 1; }
}

quietly "setup" tools/setup.sh
quietly "configure" cmake --preset linux
quietly "build" cmake --build --preset linux --target vindrel-bench vindrel-instruction-counts vindrel_module vindrel-host -j "$(nproc)"

echo "== machine"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "compiler: $(c++ --version | head -1)"
echo
echo "== benchmarks (about a minute and a half)"
# A line a benchmark as each ends, also into a pipe or a file (stdbuf).
progress_run benchmarks stdbuf -oL build/linux/tests/bench/vindrel-bench --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true "$@"
echo
echo "== instruction counts (callgrind, a few seconds)"
progress_run "instruction counts" tools/instruction-counts.sh build/linux 1000
echo
echo "== the served panel (cycles of 1/18 s and shares of a core, one run; about a minute a host)"
progress_run "served panel" tests/bench/served_panel.sh build/linux/vindrel-host ${VINDREL_BENCH_BEFORE:-}
