#!/usr/bin/env bash
# Makes the package as the README says (tools/package.sh, from the source
# folder, after the builds), unpacks the zip and checks every file: the set of
# files, the DLL, the Windows host and its fonts byte for byte against the
# build, the version in the names against the DLL's own version block, CRLF
# ends and plain ASCII in every text, the read-me's gauge, version and file
# lines, the sample and licences against their sources, and the sums. Then,
# unpacked on the Wine drive C:, the Check panel script prints the check of a
# fixture panel.cfg, says what it found and waits for a key.
#   check_package.sh SOURCE_DIR WIN32_BUILD
set -u
source=$1 win32=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in strings sha256sum cmake wine winepath; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (run tools/setup.sh)"; exit 1; }
done

# The README's command packages build/win32 with the tool of build/linux.
if [ "$(cd "$win32" && pwd -P)" != "$(cd "$source/build/win32" 2>/dev/null && pwd -P)" ]; then
  echo "FAIL: tools/package.sh packages $source/build/win32, but this build's win32 folder is $win32"
  exit 1
fi

# The DLL's version, read from its version block's strings (UTF-16).
version=$(strings -el -n 2 "$win32/Vindrel.gau" | sed -n '/^FileVersion$/{n;p;q}')
[ -n "$version" ] || { echo "FAIL: no FileVersion in $win32/Vindrel.gau"; exit 1; }

cd "$source" || exit 1
if ! tools/package.sh >"$out/said" 2>&1; then
  echo "FAIL: tools/package.sh failed:"
  cat "$out/said"
  exit 1
fi
zip=build/package/Vindrel-$version.zip
grep -qF "$PWD/$zip" "$out/said" || fail "tools/package.sh did not say it made $zip: $(cat "$out/said")"
[ -f "$zip" ] || { echo "FAIL: no $zip"; exit 1; }
mkdir "$out/unpacked"
(cd "$out/unpacked" && cmake -E tar xf "$source/$zip") || { echo "FAIL: cannot unpack $zip"; exit 1; }

folder=Vindrel-$version
shipped=("Check panel.cmd" DSEG-LICENSE.txt DSEG14Classic-Bold.ttf DSEG7Classic-Bold.ttf LICENSE.txt README.txt
         SHA256SUMS.txt Vindrel.gau panel.cfg.sample vindrel-host.exe)
expected=$(printf "$folder/%s\n" "${shipped[@]}" | LC_ALL=C sort)
actual=$(cd "$out/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the zip holds [$(echo $actual)], expected [$(echo $expected)]"
cd "$out/unpacked/$folder" || exit 1

for file in Vindrel.gau vindrel-host.exe DSEG7Classic-Bold.ttf DSEG14Classic-Bold.ttf; do
  cmp -s "$file" "$win32/$file" || fail "$file in the zip differs from $win32/$file"
done

# Texts: every line ends in CR LF, no other control character, nothing past ASCII.
for text in README.txt panel.cfg.sample LICENSE.txt SHA256SUMS.txt DSEG-LICENSE.txt "Check panel.cmd"; do
  [ -s "$text" ] || { fail "$text is empty"; continue; }
  lines=$(grep -c '' "$text")
  crlf=$(grep -c $'\r$' "$text")
  [ "$lines" = "$crlf" ] || fail "$text: $((lines - crlf)) of $lines lines do not end in CR LF"
  [ "$(tail -c 2 "$text" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$text does not end with CR LF"
  LC_ALL=C grep -q $'[^\r\x20-\x7e]' "$text" && fail "$text holds a character outside printable ASCII"
done
for pair in "panel.cfg.sample:$source/docs/panel.cfg.sample" "LICENSE.txt:$source/LICENSE" \
  "DSEG-LICENSE.txt:$win32/DSEG-LICENSE.txt" "Check panel.cmd:$source/tools/package/check-panel.cmd"; do
  cmp -s "${pair%%:*}" <(sed 's/$/\r/' "${pair#*:}") || fail "${pair%%:*} is not ${pair#*:} with CRLF ends"
done
grep -q '^License: OFL-1.1' DSEG-LICENSE.txt || fail "DSEG-LICENSE.txt does not hold the fonts' SIL Open Font License"

readme=$(tr -d '\r' <README.txt)
grep -qx "Vindrel radio stack $version for Microsoft Flight Simulator 2002" <<<"$readme" ||
  fail "README.txt does not open with the version $version"
grep -qx "Version $version" <<<"$readme" || fail "README.txt has no notes for version $version"
# Each gauge of the sample window has its line in the read-me's table.
for gauge in $(sed -n 's/^gauge[0-9]*=Vindrel!\([A-Za-z0-9]*\),.*/\1/p' "$source/docs/panel.cfg.sample"); do
  grep -q "^  Vindrel!$gauge " <<<"$readme" || fail "README.txt lists no natural size of $gauge"
  grep -q "^$gauge (" <<<"$readme" || fail "README.txt has no click areas of $gauge"
done
grep -q 'SSE2' <<<"$readme" || fail "README.txt does not say what processor it needs"
grep -q 'click2.wav' <<<"$readme" || fail "README.txt does not name the sounds"
# Every file of the package is in the read-me's list of them.
listed=$(sed -n '/^What is in this package$/,/^Keep the files together/p' <<<"$readme")
for file in "${shipped[@]}"; do
  grep -qF "  $file " <<<"$listed" || fail "README.txt's list of files does not name $file"
done
grep -qx 'Checking your panel.cfg' <<<"$readme" || fail "README.txt has no section on checking a panel.cfg"

sums=$(tr -d '\r' <SHA256SUMS.txt)
[ "$(sed 's/^[0-9a-f]*  //' <<<"$sums" | LC_ALL=C sort)" = "$(printf '%s\n' "${shipped[@]}" | grep -vx SHA256SUMS.txt | LC_ALL=C sort)" ] ||
  fail "SHA256SUMS.txt does not cover exactly the other files: $(sed 's/^[0-9a-f]*  //' <<<"$sums" | paste -sd,)"
sha256sum --quiet -c <(printf '%s\n' "$sums") || fail "a sum in SHA256SUMS.txt does not match its file"

# On a Windows drive, as a panel maker unpacks it: Check panel.cmd on a
# fixture panel.cfg in a folder outside ASCII, as Explorer runs it on a file
# dropped on it, and with `cmd /c` (call keeps cmd from stripping the quotes
# around the script's path; Wine's cmd then ends with 1 for any failure, so
# only the dropped runs' exit status is the script's own).
build=$win32
. "$source/tests/tools/wine.sh"
drive_c=$WINEPREFIX/drive_c
[ -d "$drive_c" ] || { echo "FAIL: no $drive_c: the wine.prefix test makes it"; exit 1; }
unpacked=$(mktemp -d "$drive_c/vindrel-package.XXXXXX")
trap 'let_wine_go; rm -rf "$out" "$unpacked"' EXIT
keep_wine_up
(cd "$unpacked" && cmake -E tar xf "$source/$zip") || fail "cannot unpack $zip onto the Wine drive"
mkdir -p "$unpacked/Flugzeug Zürich/panel"
cp "$source"/tests/host/panel_cfg/fixtures/two_windows/* "$unpacked/Flugzeug Zürich/panel/"
cp "$source"/tests/host/panel_cfg/fixtures/gauges.cfg "$unpacked/Flugzeug Zürich/panel/broken.cfg"
script=$(windows_path "$unpacked/$folder/Check panel.cmd")
panel=$(windows_path "$unpacked/Flugzeug Zürich/panel")
#   how it is run | exit status (- not judged) | panel.cfg (none: run without one) | what the window must show, in order (^ between)
runs=(
  "cmd|-|panel.cfg|$panel\panel.cfg, judged against the gauges of Vindrel ($(windows_path "$unpacked/$folder/Vindrel.gau")):^[Window00] \"Main Panel\", line 7: 200x64 from panel.bmp; 3 gauges^$panel\panel.cfg: clean^No problems found."
  "dropped|0|panel.cfg|[Window01] \"Radio Stack\", line 16: 260x200 from size_mm; 2 gauges^No problems found."
  "dropped|1|broken.cfg|$panel\broken.cfg:9: error: gauge00 Vindrel!NavCon1: Vindrel has no gauge \"NavCon1\"; the nearest is NavCom1^Problems found:"
  "dropped|2|missing.cfg|vindrel-host: cannot open $panel\missing.cfg: No such file or directory^could not be read"
  "dropped|64||Drop an aircraft's panel.cfg on this file to check it."
)
for row in "${runs[@]}"; do
  IFS='|' read -r how want file lines <<<"$row"
  args=("$script")
  [ -n "$file" ] && args+=("$panel\\$file")
  [ "$how" = cmd ] && args=(cmd /c call "${args[@]}")
  status=0
  echo | timeout 60 wine "${args[@]}" >"$out/window" 2>&1 || status=$?
  [ "$want" = - ] || [ "$status" -eq "$want" ] || fail "Check panel.cmd ($how) on '$file': exit status $status, not $want: $(head -5 "$out/window")"
  shown=$(tr -d '\r' <"$out/window")
  # Each line in turn, then the prompt for a key last.
  IFS='^' read -r -a wanted <<<"$lines"
  rest=$shown
  for line in "${wanted[@]}" "Press any key to continue"; do
    if [[ $rest == *"$line"* ]]; then
      rest=${rest#*"$line"}
    else
      fail "Check panel.cmd ($how) on '$file' did not show '$line' after what came before; it showed:$(printf '\n%s' "$shown" | head -30)"
      break
    fi
  done
done

[ $failures -eq 0 ] || exit 1
echo "ok: $zip holds its ${#shipped[@]} files, the DLL and the host as built, version $version, CRLF texts, matching sums; Check panel.cmd checks under Wine"
