#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the Windows module
# and host, the Linux build with the Wine runs of the real DLL, the README's
# main command and every other command the README gives, the Linux build again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the libFuzzer
# targets for a bounded time. Every stage prints a line at least every 25 s
# (tools/progress.sh), so a long one never looks stalled.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/progress.sh
jobs=$(nproc)

progress_run setup tools/setup.sh

# Every build here fails on any compiler warning. The option goes into each
# tree's cache first, so the README's own build commands below keep it.
strict=-DVINDREL_WARNINGS_AS_ERRORS=ON

# The stages, each run through progress_run below.
stage_win32() {
  cmake --preset win32 "$strict" >/dev/null
  cmake --preset win32 && cmake --build --preset win32
}
stage_linux() {
  cmake --preset linux -DVINDREL_WIN32_BUILD="$PWD/build/win32" "$strict" >/dev/null
  cmake --preset linux -DVINDREL_WIN32_BUILD="$PWD/build/win32" && cmake --build --preset linux
  ctest --preset linux -j "$(nproc)"
}
stage_main() {
  tests/tools/main_test.sh
}
stage_readme() {
  tests/tools/readme_commands_test.sh
}
stage_linux_asan() {
  cmake --preset linux-asan "$strict" >/dev/null
  cmake --build --preset linux-asan -j "$jobs"
  ctest --preset linux-asan -j "$jobs"
}
# Every target at once, so the stage takes the fuzzing time of one.
stage_fuzz() {
  cmake --preset fuzz "$strict" >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  local targets seconds
  targets=$(ctest --preset fuzz -N | sed -n 's/^Total Tests: //p')
  seconds=$(sed -n 's/^VINDREL_FUZZ_SECONDS:[A-Z]*=//p' build/fuzz/CMakeCache.txt)
  echo "fuzz: $targets targets at once, $seconds s each"
  ctest --preset fuzz -j "$targets"
}

echo "== win32: Vindrel.gau and vindrel-host.exe"
progress_run win32 stage_win32
echo "== linux: module, host, tests, and the real DLL under Wine"
progress_run linux stage_linux
echo "== main: tools/main.sh twice, to its serving line and a clean stop; the second run builds nothing"
progress_run main stage_main
echo "== readme: every command of the README, as written"
progress_run readme stage_readme
echo "== linux-asan: the linux tests under ASan and UBSan (README says which are left out)"
progress_run linux-asan stage_linux_asan
echo "== fuzz: libFuzzer targets under ASan and UBSan, all at once, a minute each"
progress_run fuzz stage_fuzz
