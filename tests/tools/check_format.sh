#!/usr/bin/env bash
# Every C and C++ file git tracks is in the house style of .clang-format, as
# Debian's clang-format 14 writes it. Usage: check_format.sh SOURCE_DIR
set -u
cd "$1" || exit 1
command -v clang-format >/dev/null || { echo "FAIL: clang-format is not installed: run tools/setup.sh"; exit 1; }
version=$(clang-format --version)
case $version in
  *"version 14."*) ;;
  *) echo "FAIL: the house style is clang-format 14's; this is: $version"; exit 1 ;;
esac
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
[ ${#files[@]} -gt 0 ] || { echo "FAIL: git lists no C or C++ files in $PWD"; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "FAIL: the files above are not in the house style; format them with"
  echo "  git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i"
  exit 1
fi
echo "ok: ${#files[@]} files in the house style"
