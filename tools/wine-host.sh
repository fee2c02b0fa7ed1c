#!/usr/bin/env bash
# Runs the Windows host under Wine on the real Vindrel.gau, with Linux paths.
# Usage: wine-host.sh WIN32_BUILD_DIR [--module PATH] [HOST OPTIONS] run SCENARIO [SCENARIO ...]
#        wine-host.sh WIN32_BUILD_DIR [--module PATH] [HOST OPTIONS] readouts
#        wine-host.sh WIN32_BUILD_DIR [--module PATH] check PANEL.CFG
#        wine-host.sh WIN32_BUILD_DIR [--module PATH] render [--panel PANEL.CFG] [--scenario FILE] ... --out FILE.png
#        wine-host.sh WIN32_BUILD_DIR --init     (create the Wine prefix once)
#        wine-host.sh WIN32_BUILD_DIR --program NAME.exe FILE   (another program of the build, on a file)
#        wine-host.sh WIN32_BUILD_DIR --as-given ARG ...   (vindrel-host.exe with these arguments, paths
#                                   already Windows ones, and its module the Vindrel.gau beside it)
set -eu
build=$(cd "$1" && pwd)
shift
# VINDREL_WINEDEBUG asks for Wine's own logging (a check reads its +relay log).
export WINEDEBUG=${VINDREL_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
command -v wine >/dev/null || { echo "wine is not installed: run tools/setup.sh" >&2; exit 1; }
if [ "${1:-}" = "--init" ]; then
  wineboot --init >/dev/null 2>&1
  wineserver -w
  exit 0
fi
if [ "${1:-}" = "--program" ]; then
  [ -f "$build/$2" ] || { echo "no $build/$2: build the win32 preset first" >&2; exit 1; }
  exec wine "$build/$2" "$(winepath -w "$3")"
fi
[ -f "$build/vindrel-host.exe" ] || { echo "no $build/vindrel-host.exe: build the win32 preset first" >&2; exit 1; }
if [ "${1:-}" = "--as-given" ]; then
  shift
  exec wine "$build/vindrel-host.exe" "$@"
fi
args=()
module="$build/Vindrel.gau"
while [ $# -gt 0 ]; do
  case $1 in
    --module) module=$2; shift 2 ;;
    # Every scenario after run, in one call of winepath.
    run) shift; mapfile -t files < <(winepath -w "$@"); args+=(run "${files[@]}"); shift $# ;;
    # The options that name a file, and check's panel.cfg, as Windows paths.
    --panel | --scenario | --out | --resources | check)
      if [ $# -ge 2 ]; then
        args+=("$1" "$(winepath -w "$2")")
        shift 2
      else
        args+=("$1")
        shift
      fi ;;
    *) args+=("$1"); shift ;;
  esac
done
exec wine "$build/vindrel-host.exe" --module "$(winepath -w "$module")" "${args[@]}"
