#!/usr/bin/env bash
# Makes the package as the README says (tools/package.sh, from the source
# folder, after the builds), unpacks the zip and checks every file: the set of
# files, the DLL byte for byte against the build, the version in the names
# against the DLL's own version block, CRLF ends and plain ASCII in every
# text, the read-me's gauge and version lines, the sample and licence against
# their sources, and the sums.
#   check_package.sh SOURCE_DIR WIN32_BUILD
set -u
source=$1 win32=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in strings sha256sum cmake; do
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
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/SHA256SUMS.txt" "$folder/Vindrel.gau" \
  "$folder/panel.cfg.sample")
actual=$(cd "$out/unpacked" && find . -type f | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "the zip holds [$(echo $actual)], expected [$(echo $expected)]"
cd "$out/unpacked/$folder" || exit 1

cmp -s Vindrel.gau "$win32/Vindrel.gau" || fail "Vindrel.gau in the zip differs from $win32/Vindrel.gau"

# Texts: every line ends in CR LF, no other control character, nothing past ASCII.
for text in README.txt panel.cfg.sample LICENSE.txt SHA256SUMS.txt; do
  [ -s "$text" ] || { fail "$text is empty"; continue; }
  lines=$(grep -c '' "$text")
  crlf=$(grep -c $'\r$' "$text")
  [ "$lines" = "$crlf" ] || fail "$text: $((lines - crlf)) of $lines lines do not end in CR LF"
  [ "$(tail -c 2 "$text" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$text does not end with CR LF"
  LC_ALL=C grep -q $'[^\r\x20-\x7e]' "$text" && fail "$text holds a character outside printable ASCII"
done
for pair in "panel.cfg.sample:docs/panel.cfg.sample" "LICENSE.txt:LICENSE"; do
  cmp -s "${pair%%:*}" <(sed 's/$/\r/' "$source/${pair#*:}") || fail "${pair%%:*} is not $source/${pair#*:} with CRLF ends"
done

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

sums=$(tr -d '\r' <SHA256SUMS.txt)
[ "$(awk '{print $2}' <<<"$sums" | sort)" = "$(printf '%s\n' LICENSE.txt README.txt Vindrel.gau panel.cfg.sample)" ] ||
  fail "SHA256SUMS.txt does not cover exactly the other four files"
sha256sum --quiet -c <(printf '%s\n' "$sums") || fail "a sum in SHA256SUMS.txt does not match its file"

[ $failures -eq 0 ] || exit 1
echo "ok: $zip holds the five files, the DLL as built, version $version, CRLF texts, matching sums"
