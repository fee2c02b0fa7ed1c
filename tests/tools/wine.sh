# Helpers for the tests that run vindrel-host.exe under Wine as a panel
# maker's Windows runs it: paths as Windows writes them (winepath -w; Wine
# would also take Unix paths, which Windows does not), the module and the
# fonts beside the exe. Source it after setting `build` to the win32 build
# folder; the caller's EXIT trap calls let_wine_go.
#   windows_path FILE   the Windows path of a Linux path
#   windows_paths FILE ...  the same for many in one Wine call (each costs a tenth
#                       of a second), into the array windows_of[FILE]
#   wine_host ARG ...   vindrel-host.exe with these arguments, at most a minute
#   keep_wine_up        one wineserver, and Wine's own services, up until let_wine_go
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
# Wine reads its arguments in the Unix locale's encoding: UTF-8, whatever the caller's.
export LC_ALL=C.UTF-8
wine_keeper= wine_holder= wine_pipe_folder=

windows_path() { winepath -w "$1"; }

declare -A windows_of
windows_paths() {
  local converted=() i
  mapfile -t converted < <(winepath -w "$@")
  for ((i = 0; i < $#; ++i)); do
    windows_of[${@:i+1:1}]=${converted[i]}
  done
}

wine_host() { timeout 60 "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-host.sh" "$build" --as-given "$@"; }

# Wine lets its server go a second or so after the last program ends; a
# call after a longer pause (a slow step, a loaded machine) then starts it
# and its services again, about 0.7 s against 0.05 s. Here a Windows program
# reads a pipe whose one writer is a sleep of ours, and ends when let_wine_go
# ends that sleep. (The shell itself holds no end of it: the programs it
# starts, and the services Wine starts from them, would keep the pipe open.)
keep_wine_up() {
  # The pipe stays until let_wine_go: a background end opening it after it
  # was removed would make a plain file instead and leave the other waiting.
  wine_pipe_folder=$(mktemp -d)
  mkfifo "$wine_pipe_folder/pipe"
  timeout 600 wine cmd /q <"$wine_pipe_folder/pipe" >/dev/null 2>&1 &
  wine_keeper=$!
  timeout 600 sleep 600 >"$wine_pipe_folder/pipe" &
  wine_holder=$!
}

let_wine_go() {
  [ -n "$wine_keeper" ] || return 0
  kill "$wine_holder" 2>/dev/null
  wait "$wine_holder" 2>/dev/null
  # The keeper ends at the end of its input; a keeper still opening the
  # pipe (the holder ended first) is ended.
  local waited=0
  while kill -0 "$wine_keeper" 2>/dev/null && [ $waited -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$wine_keeper" 2>/dev/null
  wait "$wine_keeper" 2>/dev/null
  rm -rf "$wine_pipe_folder"
  wine_keeper=
}
