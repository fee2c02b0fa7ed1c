#!/usr/bin/env bash
# vindrel-host.exe runs on a Windows with nothing installed: a 32-bit console
# program that imports only DLLs every Windows has, none of the compiler's
# runtime (libstdc++, libgcc, winpthread) nor of a library it draws with
# (zlib, libpng, FreeType), which are all linked in.
# Usage: check_imports.sh EXE
set -u
exe=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || { echo "FAIL: $objdump not found (run tools/setup.sh)"; exit 1; }
headers=$("$objdump" -p "$exe") || { echo "FAIL: $objdump cannot read $exe"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

grep -q 'file format pei-i386' <<<"$headers" || fail "not an i386 PE image"
grep -q '^Subsystem[[:space:]]*00000003[[:space:]]*(Windows CUI)' <<<"$headers" ||
  fail "not a console program: $(grep '^Subsystem' <<<"$headers")"
# The system's own DLLs, present on every Windows since XP.
windows_dlls="advapi32.dll gdi32.dll kernel32.dll msvcrt.dll mswsock.dll ole32.dll psapi.dll shell32.dll user32.dll winmm.dll ws2_32.dll"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || fail "no import table read from $exe"
for dll in $imports; do
  case " $windows_dlls " in
    *" $dll "*) ;;
    *) fail "imports $dll, which Windows does not have" ;;
  esac
done
grep -qx kernel32.dll <<<"$imports" || fail "does not import kernel32.dll: the import table was not read"

[ $failures -eq 0 ] || exit 1
echo "ok: $exe imports only $(echo $imports)"
