#!/usr/bin/env bash
# Installs what is missing, builds Vindrel.gau and the panel host, runs a
# sample scenario against the real DLL under Wine and against the Linux build,
# renders the radio stack in flight as a PNG, and then serves the stack live
# to a browser until stopped (Ctrl-C). VINDREL_PORT picks another port.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs" --target vindrel-host vindrel_module

sample=docs/sample.scn
tools/wine-host.sh build/win32 --init
echo "== $sample on the real Vindrel.gau under Wine:"
# The whole trace goes to the file first: a pipe into head would end the
# script (pipefail) once head stops reading, and leave the file cut short.
tools/wine-host.sh build/win32 run "$sample" >build/sample-wine.jsonl
head -20 build/sample-wine.jsonl
build/linux/vindrel-host run "$sample" >build/sample-linux.jsonl
if cmp -s build/sample-wine.jsonl build/sample-linux.jsonl; then
  echo "== the Linux build printed the same trace ($(wc -l <build/sample-linux.jsonl) lines)"
else
  echo "== the Linux build's trace differs from the DLL's:"; diff build/sample-wine.jsonl build/sample-linux.jsonl | head
  exit 1
fi
build/linux/vindrel-host render --scenario docs/lively.scn --scale 3 --out build/stack.png
echo "Vindrel.gau is at $PWD/build/win32/Vindrel.gau"
echo "The radio stack in flight is drawn in $PWD/build/stack.png"
echo "== the radio stack live: open the address below in a browser; Ctrl-C stops it"
exec build/linux/vindrel-host serve --port "${VINDREL_PORT:-8018}"
