#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the Windows module
# and host, the Linux build with the Wine runs of the real DLL, the README's
# main command and every other command the README gives, the Linux build again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the libFuzzer
# targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/setup.sh

# Every build here fails on any compiler warning. The option goes into each
# tree's cache first, so the README's own build commands below keep it.
strict=-DVINDREL_WARNINGS_AS_ERRORS=ON

echo "== win32: Vindrel.gau and vindrel-host.exe"
cmake --preset win32 "$strict" >/dev/null
cmake --preset win32 && cmake --build --preset win32

echo "== linux: module, host, tests, and the real DLL under Wine"
cmake --preset linux -DVINDREL_WIN32_BUILD="$PWD/build/win32" "$strict" >/dev/null
cmake --preset linux -DVINDREL_WIN32_BUILD="$PWD/build/win32" && cmake --build --preset linux
ctest --preset linux -j "$(nproc)"

echo "== main: tools/main.sh twice, to its serving line and a clean stop; the second run builds nothing"
tests/tools/main_test.sh

echo "== readme: every command of the README, as written"
tests/tools/readme_commands_test.sh

echo "== linux-asan: the linux tests under ASan and UBSan (README says which are left out)"
cmake --preset linux-asan "$strict" >/dev/null
cmake --build --preset linux-asan -j "$jobs"
ctest --preset linux-asan -j "$jobs"

echo "== fuzz: libFuzzer targets under ASan and UBSan, about a minute each, in parallel"
cmake --preset fuzz "$strict" >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
