#!/usr/bin/env bash
# Every C and C++ source of the tree is in the house style of .clang-format,
# as Debian's clang-format 14 writes it. The sources are the files git tracks
# or, in a tree without git (a download without .git, a machine without git
# installed), every such file outside the folders .gitignore keeps out of git
# (build/ and node_modules/, at any depth). Usage: check_format.sh SOURCE_DIR
set -u
cd "$1" || exit 1
command -v clang-format >/dev/null || { echo "FAIL: clang-format is not installed: run tools/setup.sh"; exit 1; }
version=$(clang-format --version)
case $version in
  *"version 14."*) ;;
  *) echo "FAIL: the house style is clang-format 14's; this is: $version"; exit 1 ;;
esac
if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  lister="git ls-files '*.cpp' '*.h' '*.c'"
else
  lister="find . \\( -name .git -o -name build -o -name node_modules \\) -prune -o -type f \\( -name '*.cpp' -o -name '*.h' -o -name '*.c' \\) -print"
fi
mapfile -t files < <(eval "$lister")
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no C or C++ files in $PWD (listed by: $lister)"; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "FAIL: the files above are not in the house style; format them with"
  echo "  $lister | xargs clang-format -i"
  exit 1
fi
echo "ok: ${#files[@]} files in the house style"
