#!/usr/bin/env bash
# vindrel-host.exe under Wine does what the Linux host does: `check` and
# `render --panel` of every panel fixture (each window its titles list, and
# the first) end with the same exit status and say the same on each stream,
# paths aside; and every picture is the Linux host's byte for byte: the
# README's pictures (which are also the committed files), the fixture's
# windows whose gauges are stretched by 0.5 and 0.66, and every gauge alone.
# The exe is given Windows paths and finds its module and fonts beside itself;
# its text streams end their lines with CRLF, as Windows programs do.
# Usage: windows_host_test.sh LINUX_HOST WIN32_BUILD SOURCE_DIR
set -uo pipefail
host=$1 build=$(cd "$2" && pwd) source=$3
work=$(mktemp -d)
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
. "$source/tests/tools/wine.sh"
trap 'let_wine_go; rm -rf "$work"' EXIT
for tool in wine winepath; do
  command -v $tool >/dev/null || { echo "FAILED: $tool is missing (run tools/setup.sh)" >&2; exit 1; }
done
cd "$source" || exit 1
keep_wine_up

fixtures=tests/host/panel_cfg/fixtures
two=$fixtures/two_windows/panel.cfg
mapfile -t panels < <(find "$fixtures" -name '*.cfg' | sort)
[ ${#panels[@]} -gt 0 ] || { echo "FAILED: no panel fixtures in $fixtures" >&2; exit 1; }
linux_module=$(cd "$(dirname "$host")" && pwd)/Vindrel.so
# Every path a case names, turned into its Windows path at once.
windows_paths "$build/Vindrel.gau" "$work/windows.png" "${panels[@]}" docs/lively.scn docs/off.scn docs/panel-window.scn
windows_module=${windows_of[$build/Vindrel.gau]}
windows_out=${windows_of[$work/windows.png]}

# A stream's text with the paths aside (each FROM|TO pair's FROM replaced as
# it is written) and CR LF read as LF.
aside() {
  local text pair
  text=$(tr -d '\r' <"$1")
  shift
  for pair in "$@"; do text=${text//"${pair%%|*}"/"${pair#*|}"}; done
  printf '%s\n' "$text"
}

# Runs one case on both hosts: its arguments with @PATH for a file, given as
# it is to the Linux host and as its Windows path to the exe; --out is added
# to a render. Compares the exit statuses, both streams and the pictures;
# with a committed picture, the exe's must be that file byte for byte.
both() {
  local name=$1 committed=$2
  shift 2
  local linux_args=() windows_args=() pairs=("$linux_module|MODULE" "$windows_module|MODULE") arg path
  for arg in "$@"; do
    if [ "${arg:0:1}" = @ ]; then
      path=${windows_of[${arg:1}]:-$(windows_path "${arg:1}")}
      linux_args+=("${arg:1}") windows_args+=("$path") pairs+=("${arg:1}|FILE" "$path|FILE")
    else
      linux_args+=("$arg") windows_args+=("$arg")
    fi
  done
  if [ "$1" = render ]; then
    rm -f "$work/linux.png" "$work/windows.png"
    linux_args+=(--out "$work/linux.png") windows_args+=(--out "$windows_out")
    pairs+=("$work/linux.png|OUT" "$windows_out|OUT")
  fi
  local linux_status=0 windows_status=0
  "$host" "${linux_args[@]}" >"$work/linux.out" 2>"$work/linux.err" || linux_status=$?
  wine_host "${windows_args[@]}" >"$work/windows.out" 2>"$work/windows.err" || windows_status=$?
  [ "$windows_status" -eq "$linux_status" ] ||
    fail "$name: the exe exited $windows_status, the Linux host $linux_status: $(head -3 "$work/windows.err")"
  local stream
  for stream in out err; do
    if ! diff <(aside "$work/linux.$stream" "${pairs[@]}") <(aside "$work/windows.$stream" "${pairs[@]}") >"$work/diff"; then
      fail "$name: the exe's std$stream differs from the Linux host's (< Linux, > exe):$(printf '\n'; head -20 "$work/diff")"
    fi
    # Text the Windows way: every line of the exe's ends in CR LF.
    if [ -s "$work/windows.$stream" ] && [ "$(grep -c $'\r$' "$work/windows.$stream")" -ne "$(grep -c '' "$work/windows.$stream")" ]; then
      fail "$name: a line of the exe's std$stream does not end in CR LF"
    fi
  done
  if [ "$1" = render ] && [ "$linux_status" -eq 0 ]; then
    if [ ! -s "$work/windows.png" ]; then
      fail "$name: the exe wrote no picture"
    elif ! cmp -s "$work/linux.png" "$work/windows.png"; then
      fail "$name: the exe's picture is not the Linux host's byte for byte"
    elif [ -n "$committed" ] && ! cmp -s "$committed" "$work/windows.png"; then
      fail "$name: the exe's picture is not $committed byte for byte"
    fi
  fi
}

for panel in "${panels[@]}"; do
  both "check $panel" "" check "@$panel"
  both "render --panel $panel" "" render --panel "@$panel"
  # Each window its titles list, reachable or not.
  # (Bytes, not characters: a fixture's text is Windows-1252.)
  for number in $(LC_ALL=C sed -n 's/^[Ww][Ii][Nn][Dd][Oo][Ww]\([0-9]\{1,2\}\)=.*/\1/p' "$panel" | sort -u); do
    both "render --panel $panel --window $number" "" render --panel "@$panel" --window "$((10#$number))"
  done
done
both "the README's stack in flight" docs/stack-lively.png render --scenario @docs/lively.scn --scale 2
both "the README's stack switched off" docs/stack-off.png render --scenario @docs/off.scn --scale 2
both "the README's panel window, NavCom1 at 0.5 and OAT at 0.66 of their size, doubled" docs/panel-window.png \
  render --panel "@$two" --scenario @docs/panel-window.scn --scale 2
both "the radio-stack window, ADF at 0.67 by 0.67, tripled" "" render --panel "@$two" --window 1 --scale 3
mapfile -t gauges < <(sed -n 's/^gauge[0-9]*=Vindrel!\([A-Za-z0-9]*\),.*/\1/p' docs/panel.cfg.sample)
[ ${#gauges[@]} -eq 8 ] || fail "docs/panel.cfg.sample names ${#gauges[@]} gauges, not the eight"
for gauge in "${gauges[@]}"; do
  both "$gauge alone" "" render --scenario @docs/lively.scn --gauge "$gauge" --scale 3
done

[ "$failures" -eq 0 ] && echo "windows_host_test: the exe checked and drew as the Linux host, byte for byte"
exit "$failures"
