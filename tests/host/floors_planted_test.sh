#!/usr/bin/env bash
# The floors check on a small planted tree: clean as planted, and failing with
# its reason for each include or file that breaks the floors.
#   floors_planted_test.sh FLOORS_TEST
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Two floors of libraries beside a ground floor; cfg/ holds a library of
# floor 1 and one of floor 2, the way panel_cfg/ does.
floors='0 parse host/parse a.cpp
1 pe host/pe b.cpp
1 cfg host/cfg reader.cpp
2 scene host/cfg scene.cpp'
#   file | what it includes, as planted
planted=(
  "module/contract.h|"
  "host/parse/a.h|"
  "host/parse/a.cpp|host/parse/a.h"
  "host/pe/b.h|module/contract.h"
  "host/pe/b.cpp|host/pe/b.h host/parse/a.h"
  "host/cfg/reader.h|"
  "host/cfg/notes.h|"
  "host/cfg/reader.cpp|host/cfg/reader.h host/cfg/notes.h host/parse/a.h"
  "host/cfg/scene.h|host/cfg/reader.h"
  "host/cfg/scene.cpp|host/cfg/scene.h host/cfg/notes.h host/pe/b.h"
)

plant() {  # the tree as planted, in a fresh folder
  rm -rf "$work/tree"
  for row in "${planted[@]}"; do
    local file=${row%%|*} includes=${row#*|}
    mkdir -p "$work/tree/$(dirname "$file")"
    : >"$work/tree/$file"
    for include in $includes; do echo "#include \"$include\"" >>"$work/tree/$file"; done
  done
  echo "$floors" >"$work/floors"
}

#   case | file changed | the line added to it ("" for none) | what the check must say (grep -E)
cases=(
  "as planted|||^ok: "
  "a ground-floor file including floor 1|host/parse/a.cpp|#include \"host/pe/b.h\"|^FAIL: host/parse/a.cpp:2 \(parse, floor 0\) includes host/pe/b.h of pe, floor 1"
  "a library including one beside it|host/pe/b.cpp|#include \"host/cfg/reader.h\"|^FAIL: host/pe/b.cpp:3 \(pe, floor 1\) includes host/cfg/reader.h of cfg, floor 1"
  "the lower library of a folder including the upper|host/cfg/reader.cpp|#include \"host/cfg/scene.h\"|^FAIL: host/cfg/reader.cpp:4 \(cfg, floor 1\) includes host/cfg/scene.h of scene, floor 2"
  "an indented include|host/parse/a.h|  #  include \"host/cfg/notes.h\"|^FAIL: host/parse/a.h:1 \(parse, floor 0\) includes host/cfg/notes.h of cfg"
  "a module source|host/pe/b.cpp|#include \"common/flags.h\"|^FAIL: host/pe/b.cpp:3 \(pe\) includes common/flags.h: the host builds on module/ alone"
  "a file that is not there|host/pe/b.cpp|#include \"host/pe/gone.h\"|^FAIL: host/pe/b.cpp:3 includes host/pe/gone.h, which is not there"
  "a source of no library|host/pe/stray.cpp||^FAIL: host/pe/stray.cpp is in no library of the floors"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name file added expected <<<"$row"
  plant
  if [ -n "$file" ]; then
    mkdir -p "$work/tree/$(dirname "$file")"
    [ -z "$added" ] || echo "$added" >>"$work/tree/$file"
    [ -n "$added" ] || : >>"$work/tree/$file"
  fi
  status=0
  "$check" "$work/tree" "$work/floors" >"$work/out" 2>&1 || status=$?
  want_status=1
  [[ $expected == "^ok:"* ]] && want_status=0
  if [ "$status" -ne "$want_status" ]; then
    echo "FAILED: $name: status $status, not $want_status: $(head -3 "$work/out")" >&2
    failures=$((failures + 1))
  elif ! grep -qE -- "$expected" "$work/out"; then
    echo "FAILED: $name: the check did not say '$expected' but: $(head -3 "$work/out")" >&2
    failures=$((failures + 1))
  fi
done
exit "$failures"
