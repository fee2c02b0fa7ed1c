#!/usr/bin/env bash
# Runs, exactly as the README writes them and from the source folder, its
# commands for the real DLL's conditions, the sweep, several scenarios in one
# run and the real DLL's step counts; and checks what they print against each
# other: the traces under an x87 setting and relocated are the Linux host's,
# the real DLL's sweep is the Linux build's, several scenarios trace as each
# alone. (tests/package/check_package.sh runs the package command.)
#   readme_dll_commands_test.sh SOURCE_DIR
set -u
cd "$1" || exit 1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

. tests/tools/readme_commands.sh
commands=$(readme_commands README.md)
# Runs the README's line that starts with `prefix`; its output lands in $out/NAME.
run() {
  local name=$1 prefix=$2 line
  line=$(awk -v p="$prefix" 'index($0, p) == 1 {print; exit}' <<<"$commands")
  if [ -z "$line" ]; then
    fail "the README no longer gives a command starting '$prefix'"
    return 1
  fi
  if ! bash -c "$line" >"$out/$name" 2>"$out/$name.err"; then
    fail "'$line' failed: $(head -5 "$out/$name.err")"
    return 1
  fi
}

run linux_sample "build/linux/vindrel-host run docs/sample.scn"
run fpu_sample "tools/wine-host.sh build/win32 --fpu "
run relocated_sample "tools/wine-host.sh build/win32 --relocate run "
run linux_sweep "build/linux/vindrel-host readouts"
run wine_sweep "tools/wine-host.sh build/win32 --fpu 64:down readouts"
run several "build/linux/vindrel-host run docs/off.scn docs/lively.scn"
run step_counts "tools/step-counts.sh"

[ -s "$out/linux_sample" ] || fail "the sample scenario traced nothing"
for name in fpu_sample relocated_sample; do
  cmp -s "$out/linux_sample" "$out/$name" || fail "the real DLL's trace ($name) is not the Linux host's"
done
[ "$(wc -l <"$out/linux_sweep")" -ge 6 ] || fail "the sweep printed $(wc -l <"$out/linux_sweep") families"
cmp -s "$out/linux_sweep" "$out/wine_sweep" || fail "the real DLL's sweep is not the Linux build's: $(diff "$out/linux_sweep" "$out/wine_sweep")"
cat <(build/linux/vindrel-host run docs/off.scn) <(build/linux/vindrel-host run docs/lively.scn) >"$out/each"
cmp -s "$out/each" "$out/several" || fail "two scenarios in one run do not trace as each alone"
grep -q 'whole frame' "$out/step_counts" || fail "tools/step-counts.sh printed no whole frame: $(cat "$out/step_counts")"

[ $failures -eq 0 ] || exit 1
echo "ok: the README's commands for the real DLL ran and agree with the Linux host"
