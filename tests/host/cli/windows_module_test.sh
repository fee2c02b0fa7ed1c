#!/usr/bin/env bash
# The Linux host and the real Vindrel.gau: drawn with the DLL's own bitmaps
# (--resources FILE), the stack is the picture drawn from resources/; given
# the DLL as the module, the host says what to do instead of failing in dlopen.
# Usage: windows_module_test.sh LINUX_HOST WIN32_BUILD_DIR SOURCE_DIR
set -uo pipefail
host=$1 dll=$2/Vindrel.gau exe=$2/vindrel-host.exe source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

for gauge in "" XPNR; do
  args=(render --scenario "$source/docs/lively.scn" --scale 2)
  [ -n "$gauge" ] && args+=(--gauge "$gauge")
  "$host" --resources "$dll" "${args[@]}" --out "$work/dll.png" || fail "render${gauge:+ of $gauge} with the DLL's bitmaps exited $?"
  "$host" --resources "$source/resources" "${args[@]}" --out "$work/folder.png" || fail "render from resources/ exited $?"
  [ "$(head -c 4 "$work/dll.png" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "render${gauge:+ of $gauge} wrote no PNG"
  cmp -s "$work/dll.png" "$work/folder.png" || fail "the DLL's bitmaps draw${gauge:+ $gauge} differently from resources/"
done

status=0
"$host" --module "$dll" run "$source/docs/sample.scn" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "--module Vindrel.gau: exit status $status, not 1"
[ -s "$work/out" ] && fail "--module Vindrel.gau printed a trace: $(head -3 "$work/out")"
grep -q "is a Windows module.*tools/wine-host.sh.*--resources" "$work/err" ||
  fail "--module Vindrel.gau does not say what to do: $(cat "$work/err")"

status=0
"$host" --resources "$exe" render --out "$work/none.png" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "--resources of a PE file without bitmaps: exit status $status, not 1"
grep -qF "vindrel-host: $exe: " "$work/err" || fail "the error does not name the file: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "windows_module_test: all cases held"
exit "$failures"
