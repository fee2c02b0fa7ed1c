#!/usr/bin/env bash
# Checks the built Vindrel.gau itself: a 32-bit i386 PE DLL that exports exactly
# Linkage (ordinal 1) and ImportTable (ordinal 2), both data, imports exactly
# user32!wvsprintfA and winmm!PlaySoundA, and whose entry is its own DllMain
# with no start-up code linked in (read from the link map beside it).
set -u
dll=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || { echo "FAIL: $objdump not found (run tools/setup.sh)"; exit 1; }
[ -f "$dll" ] || { echo "FAIL: no $dll"; exit 1; }
headers=$("$objdump" -p "$dll") || { echo "FAIL: $objdump cannot read $dll"; exit 1; }
sections=$("$objdump" -h "$dll")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

grep -q 'file format pei-i386' <<<"$headers" || fail "not an i386 PE image"
grep -q 'Magic[[:space:]]*010b[[:space:]]*(PE32)' <<<"$headers" || fail "not PE32"
grep -qx $'\tDLL' <<<"$headers" || fail "not marked as a DLL"

# The export table: "[Ordinal/Name Pointer] Table" rows are "[index] name", ordinal = base + index.
base=$(sed -n 's/.*Ordinal Base \([0-9]*\).*/\1/p' <<<"$headers")
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^\t\[/ {gsub(/[\[\]]/, ""); print $1, $2; next} on {exit}' <<<"$headers")
expected_exports=$'ImportTable 2\nLinkage 1'
actual_exports=$(while read -r index name; do echo "$name $((base + index))"; done <<<"$exports" | sort)
[ "$actual_exports" = "$expected_exports" ] || fail "exports are [$actual_exports], expected [$expected_exports]"

# Data, not functions: each export's address lies in a section that holds no code.
image_base=$(sed -n 's/^ImageBase[[:space:]]*\([0-9a-fA-F]*\)/\1/p' <<<"$headers")
section_of() {
  local addr=$1 idx name size vma rest flags
  while read -r idx name size vma rest; do
    read -r flags
    if [[ $idx =~ ^[0-9]+$ ]] && (( addr >= 0x$vma && addr < 0x$vma + 0x$size )); then
      [[ $flags == *CODE* ]] && echo code || echo data
      return
    fi
  done < <(sed -n '/^Idx Name/,$p' <<<"$sections" | tail -n +2)
  echo none
}
while read -r rva; do
  kind=$(section_of $((0x$rva + 0x$image_base)))
  [ "$kind" = data ] || fail "export at RVA 0x$rva is not in a data section ($kind)"
done < <(sed -n 's/.*+base\[ *[0-9]*\] *\([0-9a-fA-F]*\) Export RVA/\1/p' <<<"$headers")

# Imports: exactly what the module's code calls (docs/host-contract.md says why
# each), nothing of a C runtime.
expected_imports=$'user32.dll!wvsprintfA\nwinmm.dll!PlaySoundA'
actual_imports=$(awk '/^\tDLL Name: / {dll = tolower($3); next}
                      dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ {print dll "!" $3}' <<<"$headers" | sort)
[ "$actual_imports" = "$expected_imports" ] ||
  fail "imports are [$(echo $actual_imports)], expected [$(echo $expected_imports)]"

# The entry point is the module's own DllMain, and the link brought no start-up
# code: the map shows no object contributing constructors, destructors,
# C-runtime initialisers or thread-local data, none of which anything would run.
map=$dll.map
if [ ! -f "$map" ]; then
  fail "no link map $map beside the DLL"
else
  entry=$(sed -n 's/^AddressOfEntryPoint[[:space:]]*\([0-9a-fA-F]*\)/\1/p' <<<"$headers")
  dllmain=$(awk '$2 == "DllMain@12" || $2 == "_DllMain@12" {print $1; exit}' "$map")
  if [ -z "$dllmain" ]; then
    fail "the link map names no DllMain@12"
  elif (( 0x$entry + 0x$image_base != dllmain )); then
    fail "the entry point (RVA 0x$entry) is not DllMain ($dllmain)"
  fi
  # Input sections listed under these output patterns would be lines naming an object file.
  start_up=$(awk '/^ \*\((\.ctors|\.ctor|\.dtors|\.dtor|SORT_BY_NAME\(\.(c|d)tors\.\*\)|SORT_BY_NAME\(\.CRT\$X.\*\)|\.tls.*|SORT_BY_NAME\(\.tls\$\*\))\)$/ {on = 1; next}
                  /^ \*\(/ {on = 0}
                  on && /\.(o|obj)\)?$/ {print}' "$map")
  [ -z "$start_up" ] || fail "objects bring start-up code: $start_up"
  grep -q '^ \*(\.ctors)$' "$map" || fail "the link map lists no constructor table at all: cannot tell"
fi

if [ $failures -ne 0 ]; then exit 1; fi
echo "ok: PE32 i386 DLL; exports Linkage @1, ImportTable @2 (data); imports: $(echo $actual_imports); entry DllMain; no start-up code"
