#!/usr/bin/env bash
# Runs every scenario and the readout sweep on the real DLL under Wine, with
# host options that change the module's surroundings (an x87 setting on every
# call, a relocated load), and compares: the traces with the expected ones,
# the sweep with the Linux build's, line for line.
#   check_host_options.sh WIN32_BUILD LINUX_SWEEP SCENARIO_DIR [HOST OPTION ...]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1 linux_sweep=$2 scenarios=$3
shift 3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -s "$linux_sweep" ] || { echo "FAIL: no Linux sweep in $linux_sweep (the readouts.linux test writes it)"; exit 1; }
mapfile -t files < <(ls "$scenarios"/*.scn)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no scenarios in $scenarios"; exit 1; }

# All scenarios in one run of the host, each on a fresh load; the expected
# traces one after another. A difference is reported by scenario.
for scn in "${files[@]}"; do cat "${scn%.scn}.jsonl"; done >"$out/expected"
if ! "$root/tools/wine-host.sh" "$build" "$@" run "${files[@]}" >"$out/actual" 2>"$out/errors"; then
  fail "the host failed under $*: $(head -5 "$out/errors")"
elif ! cmp -s "$out/expected" "$out/actual"; then
  from=1
  for scn in "${files[@]}"; do
    lines=$(wc -l <"${scn%.scn}.jsonl")
    if ! cmp -s "${scn%.scn}.jsonl" <(tail -n +"$from" "$out/actual" | head -n "$lines"); then
      fail "$(basename "$scn") traces differently under $*:"
      diff -u "${scn%.scn}.jsonl" <(tail -n +"$from" "$out/actual" | head -n "$lines") | head -20
      break  # later scenarios are out of step once one differs in length
    fi
    from=$((from + lines))
  done
  [ $failures -gt 0 ] || fail "the traces differ past the last scenario under $*"
fi

if ! "$root/tools/wine-host.sh" "$build" "$@" readouts >"$out/sweep" 2>"$out/errors"; then
  fail "the readout sweep failed under $*: $(head -5 "$out/errors")"
elif ! cmp -s "$linux_sweep" "$out/sweep"; then
  fail "readout families that differ from the Linux build's under $* (name inputs hash):"
  diff "$linux_sweep" "$out/sweep" | head -20
fi

[ $failures -eq 0 ] || exit 1
echo "ok under $*: ${#files[@]} scenarios trace as expected, and $(wc -l <"$out/sweep") readout families match the Linux build's"
