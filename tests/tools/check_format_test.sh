#!/usr/bin/env bash
# check_format.sh where git is not: on a copy of the source tree without .git
# (as a download has it) and on a PATH without git (as a machine without it
# installed), the check passes, checks every source git would list, still
# finds a file out of style, and leaves out what .gitignore keeps out of git.
# Usage: check_format_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
check=$source_dir/tests/tools/check_format.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The tree as a download has it: its files without .git, build trees or node_modules.
copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  tar -C "$source_dir" --exclude=./.git --exclude=build --exclude=node_modules -cf - . | tar -C "$work/tree" -xf -
}
# Every command of the machine but git.
nogit=$work/nogit
mkdir -p "$nogit"
for tool in /usr/bin/* /usr/local/bin/*; do
  [ "$(basename "$tool")" = git ] || ln -sf "$tool" "$nogit/"
done

# The sources as git lists them in the real tree (the count every row below
# must check); a tree without git gives its own sources' count by find.
if command -v git >/dev/null && [ -e "$source_dir/.git" ]; then
  sources=$(git -C "$source_dir" ls-files '*.cpp' '*.h' '*.c' | wc -l)
  echo "check_format_test: git lists $sources sources"
else
  sources=$(cd "$source_dir" && find . \( -name .git -o -name build -o -name node_modules \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | wc -l)
  echo "check_format_test: no git here; find lists $sources sources"
fi

# run NAME DIR PATH: the check's output in $work/out, its status in $status.
run() {
  status=0
  env PATH="$3" bash "$check" "$2" >"$work/out" 2>&1 || status=$?
}
passes() {
  [ "$status" -eq 0 ] || { fail "$1: exit status $status:$(printf '\n'; tail -5 "$work/out")"; return; }
  grep -qx "ok: $sources files in the house style" "$work/out" ||
    fail "$1: not every source checked (git lists $sources): $(tail -1 "$work/out")"
}

# Rows: what the tree and the PATH are, and what the check must say.
copy
run "a copy without .git" "$work/tree" "$PATH"
passes "a copy without .git"
run "a copy without .git, no git installed" "$work/tree" "$nogit"
passes "a copy without .git, no git installed"
if [ -e "$source_dir/.git" ]; then
  run "the tree with .git, no git installed" "$source_dir" "$nogit"
  passes "the tree with .git, no git installed"
fi

# A source out of style is still found, and named; a build tree's or
# node_modules' files are not sources.
printf 'int   out_of_style( ){return 0 ;}\n' >"$work/tree/common/out_of_style.cpp"
run "an unformatted source" "$work/tree" "$nogit"
[ "$status" -ne 0 ] || fail "an unformatted source: the check passed"
grep -q 'common/out_of_style.cpp' "$work/out" || fail "an unformatted source: not named:$(printf '\n'; cat "$work/out")"
rm "$work/tree/common/out_of_style.cpp"
for ignored in build/linux/generated.cpp tests/browser/node_modules/addon/addon.c; do
  mkdir -p "$(dirname "$work/tree/$ignored")"
  printf 'int   out_of_style( ){return 0 ;}\n' >"$work/tree/$ignored"
done
run "unformatted files under build/ and node_modules/" "$work/tree" "$nogit"
passes "unformatted files under build/ and node_modules/"

[ "$failures" -eq 0 ] && echo "check_format_test: every row held"
exit "$failures"
