#!/usr/bin/env bash
# Every command in README.md's sh blocks, run from the source root exactly as
# the README writes it, each to its end: a server to its serving line, the
# page, a frame and a clean stop on Ctrl-C. The table below says how each one
# is checked; a README command without a row, or a row whose command the
# README no longer gives, fails the test, so the two cannot drift apart.
# Needs the win32 and linux builds: tools/test-all.sh runs it after them.
# Usage: tests/tools/readme_commands_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. tests/tools/serving.sh
. tests/tools/readme_commands.sh
serving_scratch
command=
fail() { echo "FAILED: README command '$command': $*" >&2; failures=$((failures + 1)); }

# How each command is checked:
#   run    runs to its end with exit status 0
#   png    the same, and writes a PNG at its --out path
#   art    the same, and leaves the committed artwork as it was
#   serve  reaches its serving line within a minute, serves the page, a frame
#          and a powered panel, and stops cleanly on Ctrl-C
#   stage  a line that tools/test-all.sh runs itself, exactly as written
#   main   tools/main.sh: tests/tools/main_test.sh, a stage of tools/test-all.sh
#   ci     tools/test-all.sh itself, the run this test is a stage of
#   ctest:NAME  run as written by the ctest test NAME of build/linux, which
#          also checks what it prints against the other builds' output
rows=(
  "main|tools/main.sh"
  "ci|tools/test-all.sh"
  "run|build/linux/vindrel-host check docs/panel.cfg.sample"
  "stage|cmake --preset win32 && cmake --build --preset win32"
  "stage|cmake --preset linux -DVINDREL_WIN32_BUILD=\"\$PWD/build/win32\" && cmake --build --preset linux"
  "stage|ctest --preset linux -j \"\$(nproc)\""
  "art|cmake --build build/linux --target vindrel-artwork"
  "run|build/linux/vindrel-host run docs/sample.scn"
  "run|tools/wine-host.sh build/win32 run docs/sample.scn"
  "run|build/linux/vindrel-host --module build/linux/Vindrel.so run docs/lively.scn"
  "ctest:readme.dll_commands|build/linux/vindrel-host run docs/off.scn docs/lively.scn"
  "ctest:readme.dll_commands|tools/wine-host.sh build/win32 --fpu 24:nearest run docs/sample.scn"
  "ctest:readme.dll_commands|tools/wine-host.sh build/win32 --relocate run docs/sample.scn"
  "ctest:readme.dll_commands|build/linux/vindrel-host readouts"
  "ctest:readme.dll_commands|tools/wine-host.sh build/win32 --fpu 64:down readouts"
  "ctest:readme.dll_commands|tools/step-counts.sh"
  "ctest:package|tools/package.sh"
  "png|build/linux/vindrel-host render --scenario docs/lively.scn --scale 3 --out build/stack.png"
  "png|build/linux/vindrel-host render --scenario docs/off.scn --gauge XPNR --out build/xpndr.png"
  "png|build/linux/vindrel-host --resources build/win32/Vindrel.gau render --scenario docs/lively.scn --out build/stack-dll.png"
  "png|build/linux/vindrel-host render --panel tests/host/panel_cfg/fixtures/two_windows/panel.cfg --scenario docs/panel-window.scn --scale 2 --out build/panel-window.png"
  "png|build/linux/vindrel-host render --panel tests/host/panel_cfg/fixtures/two_windows/panel.cfg --window 1 --out build/radio-stack.png"
  "run|build/linux/vindrel-host run tests/scenarios/panel_instances.scn"
  "run|tools/wine-host.sh build/win32 check docs/panel.cfg.sample"
  "png|tools/wine-host.sh build/win32 render --panel tests/host/panel_cfg/fixtures/two_windows/panel.cfg --scenario docs/panel-window.scn --scale 2 --out build/panel-window-wine.png"
  "serve|build/linux/vindrel-host serve --panel tests/host/panel_cfg/fixtures/two_windows/panel.cfg --port 0"
  "serve|build/linux/vindrel-host serve"
  "serve|build/linux/vindrel-host serve --port 0"
  "serve|build/linux/vindrel-host serve --address 0.0.0.0 --port 0"
  "run|ctest --preset linux -R 'browser|serve'"
  "run|tools/bench.sh"
)

# The README's commands: each line of a sh block, without its comment.
readme_commands README.md >"$work/readme"
for row in "${rows[@]}"; do echo "${row#*|}"; done >"$work/table"
while IFS= read -r command; do
  grep -qxF -- "$command" "$work/table" || fail "it has no row in tests/tools/readme_commands_test.sh"
done <"$work/readme"
while IFS= read -r command; do
  grep -qxF -- "$command" "$work/readme" || fail "the README no longer gives it: drop its row"
done <"$work/table"

artwork_digest() { cat resources/bitmaps.rc resources/bitmaps/* | sha256sum; }
# A line of tools/test-all.sh, however far indented.
in_test_all() { sed 's/^[[:space:]]*//' tools/test-all.sh | grep -qxF -- "$1"; }

for row in "${rows[@]}"; do
  kind=${row%%|*} command=${row#*|}
  grep -qxF -- "$command" "$work/readme" || continue
  start=$SECONDS
  case $kind in
    ci)
      grep -qx 'exec tools/test-all.sh' .ci/run || fail ".ci/run does not run it"
      continue ;;
    main)
      in_test_all tests/tools/main_test.sh || fail "tools/test-all.sh does not run tests/tools/main_test.sh"
      continue ;;
    stage)
      in_test_all "$command" || fail "tools/test-all.sh does not run it as written"
      continue ;;
    ctest:*)
      test_name=${kind#ctest:}
      ctest --test-dir build/linux -N -FA ".*" -R "^${test_name//./\\.}\$" | grep -q '^Total Tests: 1$' ||
        fail "build/linux has no ctest test $test_name to run it"
      continue ;;
    serve)
      echo "readme: $command"
      start_serving "$work/serve.log" bash -c "exec $command"
      if wait_serving "$work/serve.log" 60 "readme: $command"; then
        check_page
        stop_serving "$work/serve.log"
      fi
      server_pid= ;;
    run | png | art)
      echo "readme: $command"
      out=
      if [ "$kind" = png ]; then
        out=$(echo "$command" | sed -E 's/.*--out ([^ ]+).*/\1/')
        rm -f "$out"
      fi
      [ "$kind" = art ] && before=$(artwork_digest)
      status=0
      bash -c "$command" >"$work/run.log" 2>&1 &
      progress_wait $! "readme: $command" "$work/run.log" || status=$?
      if [ "$status" -ne 0 ]; then
        fail "exit status $status; its output ends:$(printf '\n'; tail -30 "$work/run.log")"
      elif [ "$kind" = png ] && [ "$(head -c 4 "$out" 2>/dev/null | od -An -c | tr -d ' ')" != '211PNG' ]; then
        fail "no PNG at $out"
      elif [ "$kind" = art ] && [ "$(artwork_digest)" != "$before" ]; then
        fail "the committed artwork changed: the generator no longer draws what is committed"
      fi ;;
    *)
      fail "unknown kind '$kind' in its row" ;;
  esac
  echo "readme:   done in $((SECONDS - start)) s"
done

[ "$failures" -eq 0 ] && echo "readme_commands_test: every README command ran as written"
exit "$failures"
