#!/usr/bin/env bash
# The server library compiled for the 32-bit Windows host with Debian's
# posix-thread mingw (the win32-thread one has no <thread>), every warning an
# error; its event loop linked alone, statically, into a smoke program whose
# imports must be Windows' own DLLs; and, given a Wine prefix, that program
# run under Wine: it answers, streams, a second one on its port is refused,
# and Ctrl-C stops it.
# Usage: win32_compile.sh SOURCE_DIR OUT_DIR [WINEPREFIX]
set -euo pipefail
src=$1 out=$2 prefix=${3:-}
cxx=i686-w64-mingw32-g++-posix
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v "$cxx" >/dev/null || fail "$cxx is not installed (tools/setup.sh installs g++-mingw-w64-i686)"
[ -d /usr/include/boost/beast ] || fail "Boost's headers are not installed (tools/setup.sh installs libboost1.74-dev)"
mkdir -p "$out/include"
# Only Boost from the system's headers: -isystem /usr/include would put
# glibc's headers before mingw's.
ln -sfn /usr/include/boost "$out/include/boost"
flags=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -Wno-maybe-uninitialized -D_WIN32_WINNT=0x0601
       -I"$src" -isystem "$out/include")

# The server's sources but tile_png.cpp, which needs libpng built for Windows
# (the Windows host's own build brings it). The page's files are compiled in
# by the real build; here their table is declared only.
sources=(host/serve/click_sounds.cpp host/serve/http_server.cpp host/serve/live_panel.cpp host/serve/panel_layouts.cpp
         host/serve/rect_purposes.cpp host/serve/serve.cpp host/serve/shared_renders.cpp host/parse/query.cpp)
objects=()
for source in "${sources[@]}"; do
  object="$out/$(basename "${source%.cpp}").o"
  "$cxx" "${flags[@]}" -c "$src/$source" -o "$object" || fail "$source does not compile for Windows"
  objects+=("$object")
done
i686-w64-mingw32-ar rcs "$out/libvindrel_serve_win32.a" "${objects[@]}"
echo "compiled for Windows: ${sources[*]}"

smoke="$out/server-smoke.exe"
"$cxx" "${flags[@]}" -static "$src/tests/host/serve/win32_server_smoke.cpp" "$out/http_server.o" "$out/query.o" \
  -lws2_32 -lmswsock -o "$smoke" || fail "the server's loop does not link for Windows"
imports=$(i686-w64-mingw32-objdump -p "$smoke" | sed -n 's/^\tDLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
echo "the smoke program imports: $imports"
for dll in $imports; do
  case "$dll" in KERNEL32.DLL|MSVCRT.DLL|WS2_32.DLL|MSWSOCK.DLL) ;; *) fail "it imports $dll, which Windows does not have" ;; esac
done

[ -n "$prefix" ] || exit 0
command -v wine >/dev/null || fail "wine is not installed (tools/setup.sh installs it)"
command -v curl >/dev/null || fail "curl is not installed"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log="$out/smoke.log" second="$out/smoke-second.log"
wine "$smoke" >"$log" 2>&1 &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^smoke: listening on port \([0-9]*\).*/\1/p' "$log" | head -1)
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the smoke program ended: $(cat "$log")"
  sleep 0.1
done
[ -n "$port" ] || fail "the smoke program did not listen within 10 s: $(cat "$log")"
answer=$(curl -sS --max-time 5 "http://127.0.0.1:$port/ping") || fail "no answer under Wine"
[ "$answer" = pong ] || fail "answered '$answer'"
counts=$(curl -sS --max-time 5 "http://127.0.0.1:$port/count" | tr -d '\r' | grep -c '^data: [123]$') ||
  fail "no event stream under Wine"
[ "$counts" = 3 ] || fail "the event stream sent $counts of its 3 messages"
status=$(curl -sS --max-time 5 -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/ping")
[ "$status" = 405 ] || fail "a POST to /ping answered $status, not 405"
if timeout 20 wine "$smoke" "$port" >"$second" 2>&1; then
  fail "a second server started on port $port: $(cat "$second")"
fi
grep -q "the port is in use" "$second" || fail "the second server did not say the port is in use: $(cat "$second")"
start=$(date +%s%N)
kill -INT "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
stop_ms=$((($(date +%s%N) - start) / 1000000))
kill -0 "$pid" 2>/dev/null && fail "Ctrl-C did not stop it within 1 s"
wait "$pid" || fail "it stopped with status $?"
grep -q "smoke: stopped" "$log" || fail "it did not stop cleanly: $(cat "$log")"
echo "under Wine: answered and streamed on port $port, a second server refused, Ctrl-C stopped it in $stop_ms ms"
