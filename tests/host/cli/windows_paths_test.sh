#!/usr/bin/env bash
# vindrel-host.exe with paths as Windows has them: drive letters and
# backslashes (winepath -w), folders named outside ASCII and outside the
# ANSI code page (Zürich, Πτήση), a panel.cfg in the ANSI code page naming
# its bitmap in a folder of another letter case, the exe run from a folder of
# its own with its module and fonts beside it. Each case is held to the Linux
# host on the same files, and to what shows the file was really found.
# Usage: windows_paths_test.sh LINUX_HOST WIN32_BUILD SOURCE_DIR
set -uo pipefail
host=$1 build=$(cd "$2" && pwd) source=$3
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
. "$source/tests/tools/wine.sh"
for tool in wine winepath script perl; do
  command -v $tool >/dev/null || { echo "FAILED: $tool is missing (run tools/setup.sh)" >&2; exit 1; }
done
# On the Windows drive C: of the prefix, as a panel maker's folders are.
drive_c=$WINEPREFIX/drive_c
[ -d "$drive_c" ] || { echo "FAILED: no $drive_c: the wine.prefix test makes it" >&2; exit 1; }
root=$(mktemp -d "$drive_c/vindrel-paths.XXXXXX")
trap 'let_wine_go; rm -rf "$root"' EXIT
keep_wine_up

# The exe in a folder of its own, with what the package puts beside it.
programs="$root/Programme Zürich"
mkdir -p "$programs"
cp "$build"/vindrel-host.exe "$build"/Vindrel.gau "$build"/*.ttf "$programs/"
exe() { timeout 60 wine "$programs/vindrel-host.exe" "$@"; }

# The two-window fixture again, in a folder outside the ANSI code page; its
# background named in Windows-1252 (ü is 0xFC) in a folder written in
# another letter case, and its title in Windows-1252 too.
fixture=$source/tests/host/panel_cfg/fixtures/two_windows
flight="$root/Πτήση Ελλάδα"
mkdir -p "$flight/panel/bilder"
cp "$fixture/panel.bmp" "$flight/panel/bilder/Zürich.bmp"
sed -e 's/^Window00=Main Panel/Window00=\xDCbersicht Z\xFCrich/' -e 's/^file=panel\.bmp/file=Bilder\\Z\xFCrich.bmp/' \
  "$fixture/panel.cfg" >"$flight/panel/panel.cfg"
grep -q $'^file=Bilder\\\\Z\xFCrich.bmp\r$' "$flight/panel/panel.cfg" || fail "the fixture's file= line was not rewritten"
# The instances scenario, naming that panel.cfg relative to itself, with a backslash.
sed 's|^panel .*|panel panel\\panel.cfg|' "$source/tests/scenarios/panel_instances.scn" >"$flight/Flug über Zürich.scn"
panel_cfg=$(windows_path "$flight/panel/panel.cfg")
module=$(windows_path "$programs/Vindrel.gau")
case $panel_cfg in 'C:\'*'\Πτήση Ελλάδα\panel\panel.cfg') ;; *) fail "winepath gave $panel_cfg" ;; esac

# check: the module beside the exe, the bitmap found in its folder, the
# title read in the ANSI code page; as the Linux host says, paths aside.
status=0
exe check "$panel_cfg" >"$root/check.out" 2>"$root/check.err" || status=$?
[ "$status" -eq 0 ] || fail "check exited $status: $(cat "$root/check.err")"
said=$(tr -d '\r' <"$root/check.out")
grep -qxF "$panel_cfg, judged against the gauges of Vindrel ($module):" <<<"$said" ||
  fail "check did not judge against the Vindrel.gau beside the exe: $(head -1 <<<"$said")"
grep -qF '[Window00] "Übersicht Zürich", line 7: 200x64 from Bilder\Zürich.bmp; 3 gauges' <<<"$said" ||
  fail "check did not find the background or read the title: $(grep Window00 <<<"$said")"
"$host" check "$flight/panel/panel.cfg" >"$root/linux.out" 2>&1
linux_module=$(cd "$(dirname "$host")" && pwd)/Vindrel.so
said=${said//"$panel_cfg"/PANEL} said=${said//"$module"/MODULE}
linux=$(sed -e "s|$flight/panel/panel.cfg|PANEL|g" -e "s|$linux_module|MODULE|g" "$root/linux.out")
[ "$said" = "$linux" ] || fail "check says otherwise than the Linux host:$(printf '\n'; diff <(echo "$linux") <(echo "$said") | head)"

# render --panel into a file named outside ASCII: the Linux host's picture
# of the same files, and that of the fixture itself, background and all.
out="$flight/Ansicht über Zürich.png"
status=0
exe render --panel "$panel_cfg" --out "$(windows_path "$out")" 2>"$root/render.err" || status=$?
[ "$status" -eq 0 ] || fail "render --panel exited $status: $(cat "$root/render.err")"
"$host" render --panel "$flight/panel/panel.cfg" --out "$root/linux.png" || fail "the Linux host's render failed"
"$host" render --panel "$fixture/panel.cfg" --out "$root/fixture.png" || fail "the Linux host's render of the fixture failed"
if [ ! -f "$out" ]; then
  fail "render --panel wrote no $out"
else
  cmp -s "$out" "$root/linux.png" || fail "the exe's picture is not the Linux host's"
  cmp -s "$out" "$root/fixture.png" || fail "the exe's picture is not the fixture's: was the background found?"
fi

# run: the scenario's panel command finds panel\panel.cfg beside it; the
# trace is the expected one byte for byte, LF ends and all.
status=0
exe run "$(windows_path "$flight/Flug über Zürich.scn")" >"$root/trace" 2>"$root/run.err" || status=$?
[ "$status" -eq 0 ] || fail "run exited $status: $(cat "$root/run.err")"
cmp -s "$root/trace" "$source/tests/scenarios/panel_instances.jsonl" ||
  fail "the trace is not tests/scenarios/panel_instances.jsonl:$(printf '\n'; diff "$source/tests/scenarios/panel_instances.jsonl" "$root/trace" | head)"

# The build's exe (on Z:) given that module by its path: the Linux trace.
status=0
timeout 60 wine "$build/vindrel-host.exe" --module "$module" run "$(windows_path "$source/docs/sample.scn")" \
  >"$root/sample" 2>"$root/sample.err" || status=$?
[ "$status" -eq 0 ] || fail "--module $module exited $status: $(cat "$root/sample.err")"
cmp -s "$root/sample" <("$host" run "$source/docs/sample.scn") || fail "--module $module traces otherwise than the Linux host"

# A file that is not there, named outside ASCII: the name as given, in the message.
missing="$(windows_path "$flight")\\fehlt.cfg"
status=0
exe check "$missing" >/dev/null 2>"$root/missing.err" || status=$?
[ "$status" -eq 2 ] || fail "check of a missing file exited $status, not 2"
[ "$(head -1 "$root/missing.err" | tr -d '\r')" = "vindrel-host: cannot open $missing: No such file or directory" ] ||
  fail "check of a missing file said: $(head -1 "$root/missing.err")"

# The same in a console (a terminal, which Wine makes one): the name shows as
# it is, which bytes of UTF-8 through the C runtime would not.
command=$(printf '%q ' timeout 60 wine "$programs/vindrel-host.exe" check "$missing")
timeout 90 script -qec "stty cols 500; $command" /dev/null </dev/null >"$root/console" 2>&1
# The terminal's text: a move of N columns forward as N spaces, other escapes dropped.
shown=$(perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[a-zA-Z]//g; s/\e\][^\a]*\a//g' "$root/console" | tr -d '\r')
grep -qF "vindrel-host: cannot open $missing: No such file or directory" <<<"$shown" ||
  fail "check of a missing file showed in a console: $shown"

# The exe without its fonts: check needs none; render says where they belong.
bare="$root/Nur das Programm"
mkdir -p "$bare"
cp "$build"/vindrel-host.exe "$build"/Vindrel.gau "$bare/"
status=0
timeout 60 wine "$bare/vindrel-host.exe" check "$panel_cfg" >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "check without the fonts exited $status"
status=0
timeout 60 wine "$bare/vindrel-host.exe" render --out "$(windows_path "$bare/x.png")" 2>"$root/bare.err" || status=$?
[ "$status" -eq 1 ] || fail "render without the fonts exited $status, not 1"
[ "$(head -1 "$root/bare.err" | tr -d '\r')" = "vindrel-host: cannot open the segment font $(windows_path "$bare")\DSEG7Classic-Bold.ttf; the fonts ship beside vindrel-host.exe: keep the package's files together" ] ||
  fail "render without the fonts said: $(head -1 "$root/bare.err")"

# The exe without its module: each command names the file it looked for.
alone="$root/Ohne Modul"
mkdir -p "$alone"
cp "$build"/vindrel-host.exe "$build"/*.ttf "$alone/"
#   exit status | the first line it says | arguments (^ between)
cases=(
  "2|vindrel-host: cannot load module $(windows_path "$alone")\Vindrel.gau (error 126)|check^$panel_cfg"
  "1|vindrel-host: cannot read the bitmaps of $(windows_path "$alone")\Vindrel.gau: it is no PE module file that can be read|render^--out^$(windows_path "$alone")\x.png"
)
for row in "${cases[@]}"; do
  IFS='|' read -r want said command <<<"$row"
  IFS='^' read -r -a argv <<<"$command"
  command=${command//^/ }
  status=0
  timeout 60 wine "$alone/vindrel-host.exe" "${argv[@]}" >/dev/null 2>"$root/alone.err" || status=$?
  [ "$status" -eq "$want" ] || fail "$command without the module exited $status, not $want"
  [ "$(head -1 "$root/alone.err" | tr -d '\r')" = "$said" ] || fail "$command without the module said: $(head -1 "$root/alone.err")"
done

[ "$failures" -eq 0 ] && echo "windows_paths_test: drive letters, backslashes and names outside ASCII all held"
exit "$failures"
