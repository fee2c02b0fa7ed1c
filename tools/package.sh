#!/usr/bin/env bash
# Makes the package a panel maker downloads, Vindrel-VERSION.zip, from the
# built Vindrel.gau: the gauge file, a read-me for panel makers, the
# panel.cfg sample, the licence, the Windows host with its fonts and their
# licence, the Check panel script, and the SHA-256 sums, in a folder
# Vindrel-VERSION. VERSION is the DLL's own (its version block).
#   tools/package.sh [WIN32_BUILD] [LINUX_BUILD] [OUT_DIR]
# Builds nothing: run it after the win32 and linux builds (tools/test-all.sh
# makes both). The zip goes to OUT_DIR, build/package by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win32=${1:-$root/build/win32}
linux=${2:-$root/build/linux}
out=${3:-$root/build/package}
dll=$win32/Vindrel.gau
tool=$linux/tools/package/vindrel-package
[ -f "$dll" ] || { echo "package: no $dll: build the win32 preset first (cmake --build --preset win32)" >&2; exit 1; }
[ -x "$tool" ] || { echo "package: no $tool: build the linux preset first (cmake --build --preset linux)" >&2; exit 1; }
command -v sha256sum >/dev/null || { echo "package: sha256sum is missing (coreutils)" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
"$tool" "$dll" "$root" "$stage/files" >"$stage/made"
version=$(sed -n 's/^version \(.*\)$/\1/p' "$stage/made")
[ -n "$version" ] || { echo "package: the package tool gave no version" >&2; exit 1; }
folder=Vindrel-$version
mv "$stage/files" "$stage/$folder"
mapfile -t files < <(sed -n 's/^file //p' "$stage/made")
[ ${#files[@]} -gt 0 ] || { echo "package: the package tool named no files" >&2; exit 1; }
# sha256sum's own format, with CRLF ends like every text of the package.
(cd "$stage/$folder" && sha256sum "${files[@]}" | sed 's/$/\r/' >SHA256SUMS.txt)

mkdir -p "$out"
out=$(cd "$out" && pwd)
zip=$out/$folder.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$folder")
echo "package: $zip ($folder/: $(printf '%s, ' "${files[@]}")SHA256SUMS.txt)"
