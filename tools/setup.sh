#!/usr/bin/env bash
# Installs what building and testing Vindrel needs on Debian 12. Safe to run again:
# it installs only what is missing, and says what it does a line a step.
set -euo pipefail

need_root() { if [ "$(id -u)" -ne 0 ]; then echo sudo; fi; }
SUDO=$(need_root)

packages=(
  build-essential cmake ninja-build pkg-config
  g++-mingw-w64-i686 g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  libz-mingw-w64-dev dpkg-dev xz-utils
  libgtest-dev libbenchmark-dev valgrind clang libclang-rt-14-dev llvm clang-format
  libfreetype-dev libpng-dev libstb-dev fonts-dseg
  libboost1.74-dev
  locales
  file curl
)
wine_packages=(wine wine32:i386)
# The browser tests: Debian's chromium, and node with npm unless a node is
# already on the machine (another vendor's nodejs bundles npm and conflicts
# with Debian's npm package).
browser_packages=(chromium)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  browser_packages+=(nodejs npm)
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs a command with its output kept aside; if it fails, says in one line
# what failed and what to check, then shows the command's own output.
quietly() {
  local what=$1 check=$2
  shift 2
  if ! "$@" >"$log" 2>&1; then
    echo "setup: $what failed: check $check. Its output:" >&2
    cat "$log" >&2
    exit 1
  fi
}

# apt's machine-readable progress (APT::Status-Fd) as a line at every tenth
# of the download and every twentieth of the installing, each the moment apt
# writes it; the rest of apt's output goes to the log. Read by the shell a
# line at a time: awk (Debian's mawk) holds its output back while it writes
# to a pipe, and would show the whole install at its end. apt's errors come
# through it too, so the log has apt's lines in apt's order.
apt_progress() {
  local line rest percent next_download=0 next_install=0
  while IFS= read -r line; do
    case $line in
      pmstatus:dpkg-exec:*) continue ;;
      dlstatus:* | pmstatus:*) ;;
      *) printf '%s\n' "$line" >>"$log"; continue ;;
    esac
    # dlstatus:ITEM:PERCENT:TEXT and pmstatus:PACKAGE:PERCENT:TEXT, where the
    # package name may hold colons (wine32:i386): the percent is the first
    # number after the second colon.
    rest=${line#*:*:}
    while [[ $rest == *:* && ! ${rest%%:*} =~ ^[0-9.]+$ ]]; do rest=${rest#*:}; done
    [[ $rest == *:* ]] || continue
    percent=${rest%%:*}
    percent=${percent%%.*}
    percent=$((10#${percent:-0}))
    case $line in
      dlstatus:*)
        if [ "$percent" -ge "$next_download" ]; then
          printf 'setup: downloading %3d%% (%s)\n' "$percent" "${rest#*:}"
          while [ "$next_download" -le "$percent" ]; do next_download=$((next_download + 10)); done
        fi ;;
      *)
        if [ "$percent" -ge "$next_install" ]; then
          printf 'setup: installing %3d%% (%s)\n' "$percent" "${rest#*:}"
          while [ "$next_install" -le "$percent" ]; do next_install=$((next_install + 5)); done
        fi ;;
    esac
  done
  # Its last step, unless apt said 100% itself.
  if [ "$next_install" -gt 0 ] && [ "$next_install" -le 100 ]; then echo "setup: installing 100%"; fi
}

apt_checks="the network, the apt sources (/etc/apt/sources.list*), free disk space, and that no other apt or dpkg holds the lock for long"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (Wine runs the 32-bit DLL)"
  quietly "dpkg --add-architecture i386" "that dpkg works and you are root or may sudo" $SUDO dpkg --add-architecture i386
fi
want=()
for p in "${packages[@]}" "${wine_packages[@]}" "${browser_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || want+=("$p")
done
if [ ${#want[@]} -gt 0 ]; then
  echo "setup: ${#want[@]} Debian packages to install: ${want[*]}"
  echo "setup: apt-get update"
  quietly "apt-get update" "$apt_checks" $SUDO apt-get update -q -o DPkg::Lock::Timeout=300
  echo "setup: apt-get install (with their dependencies; a few minutes on a fresh machine)"
  : >"$log"
  if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      -o APT::Status-Fd=1 -o DPkg::Lock::Timeout=300 "${want[@]}" 2>&1 | apt_progress; then
    echo "setup: apt-get install failed: check $apt_checks, and that every package named above exists for Debian 12. Its output:" >&2
    cat "$log" >&2
    exit 1
  fi
else
  echo "setup: every Debian package is installed"
fi

# A locale whose decimal separator is a comma, for the locale-independence tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup: generating the de_DE.UTF-8 locale (the tests print numbers under it)"
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  quietly "locale-gen" "that the locales package is installed and /etc/locale.gen is writable" $SUDO locale-gen
fi
# playwright-core for the browser tests, exactly as locked.
browser_tests=$(cd "$(dirname "$0")/../tests/browser" && pwd)
if [ ! -f "$browser_tests/node_modules/playwright-core/package.json" ] ||
   [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "setup: npm ci in tests/browser (playwright-core, as package-lock.json pins it)"
  quietly "npm ci in tests/browser" \
    "access to the npm registry (npm config get registry, and any proxy), and that node and npm run (node --version)" \
    bash -c 'cd "$1" && npm ci --no-audit --no-fund --loglevel=error' npm-ci "$browser_tests"
fi
# --- FreeType and libpng for the Windows host --------------------------------
# vindrel-host.exe draws with the same FreeType and libpng as the Linux build,
# so both builds write the same pictures byte for byte. Debian has no mingw
# build of either: they are built from Debian's own source packages (fetched
# with a private apt configuration, so the system's sources and lists stay as
# they are) into one prefix, which cmake/toolchain-mingw-i686.cmake names too.
mingw_prefix=${VINDREL_MINGW_PREFIX:-/opt/vindrel/mingw-i686}
# A line at least this often while a build step runs, and the apt
# configuration the source entries are made from (both set by its test).
progress_seconds=${VINDREL_SETUP_PROGRESS_SECONDS:-20}
apt_etc=${VINDREL_APT_ETC:-/etc/apt}
# Source package | the Linux build's binary package of it | its cmake options.
mingw_sources=(
  "freetype|libfreetype6|-DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
  "libpng1.6|libpng16-16|-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF"
)
# What every library is built with; the prefix records it, and a change builds them again.
mingw_recipe="static Release, zlib of libz-mingw-w64-dev, cmake/toolchain-mingw-i686.cmake; ${mingw_sources[*]}"

# The machine's own Debian entries (one-line and deb822 files) as deb-src
# entries of the same mirrors, suites and keys, for this release's suites only.
debian_source_entries() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  for list in "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk -v release="$codename" '
      $1 == "deb" {
        at = 2
        if ($2 ~ /^\[/) while ($at !~ /\]$/) at++
        suite = $(at + 2)
        if (suite == release || index(suite, release "-") == 1) { $1 = "deb-src"; print }
      }' "$list"
  done
  for sources in "$apt_etc"/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    # Paragraph by paragraph; a paragraph of Types deb whose suites are this release's.
    awk -v release="$codename" '
      function flush(   i, n, words, ours) {
        n = split(suites, words, /[ \t]+/)
        ours = n > 0
        for (i = 1; i <= n; i++)
          if (words[i] != "" && words[i] != release && index(words[i], release "-") != 1) ours = 0
        if (debs && enabled && ours) printf "%s\n", paragraph
        paragraph = ""; debs = 0; enabled = 1; suites = ""
      }
      BEGIN { enabled = 1 }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) debs = 1; paragraph = paragraph "Types: deb-src\n"; next }
      /^Enabled:/ { if ($2 == "no") enabled = 0 }
      /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
      { paragraph = paragraph $0 "\n" }
      END { flush() }' "$sources"
  done
}

# Runs a build step with its output in the log: a line at every tenth of a
# ninja build and at least every $progress_seconds; when it fails, one line
# saying what failed and what to check, then the end of the step's output.
build_step() {
  local what=$1 check=$2
  shift 2
  : >"$log"
  "$@" >"$log" 2>&1 &
  local pid=$! status=0 said=$SECONDS tenth=-1 step finished total
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
    step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -1 | tr -d '[]' || true)
    finished=${step%/*} total=${step#*/}
    if [ -n "$step" ] && [ "$total" -gt 0 ] && [ $((finished * 10 / total)) -gt "$tenth" ]; then
      tenth=$((finished * 10 / total))
      echo "setup: $what: $((finished * 100 / total))% ($finished of $total steps)"
      said=$SECONDS
    elif [ $((SECONDS - said)) -ge "$progress_seconds" ]; then
      echo "setup: $what: still at it ($((SECONDS - said)) s since the last line)"
      said=$SECONDS
    fi
  done
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "setup: $what failed: check $check. The end of its output:" >&2
    tail -60 "$log" >&2
    exit 1
  fi
}

# Fetches one source package into the current folder: the version the Linux
# build's library comes from when the mirror has it, else the newest it has.
fetch_source() {
  local package=$1 binary=$2 wanted version
  wanted=$(dpkg-query -W -f='${source:Version}' "$binary:$(dpkg --print-architecture)" 2>/dev/null || true)
  local versions=()
  mapfile -t versions < <({ [ -n "$wanted" ] && echo "$wanted"
    apt-cache "${apt_private[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -rVu; } | awk '!seen[$0]++')
  [ ${#versions[@]} -gt 0 ] || { echo "setup: no source package $package in the deb-src entries made from $apt_etc: check those sources" >&2; exit 1; }
  for version in "${versions[@]}"; do
    if apt-get "${apt_private[@]}" -q source "$package=$version" >"$log" 2>&1; then
      [ "$version" = "${versions[0]}" ] || echo "setup: $package ${versions[0]} cannot be fetched from the mirror; building $version"
      echo "$package $version" >>"$work_mingw/versions"
      return 0
    fi
  done
  echo "setup: apt-get source $package failed for every version the mirror lists (${versions[*]}): check the network and the apt sources (/etc/apt/sources.list*). The last attempt's output:" >&2
  cat "$log" >&2
  exit 1
}

mingw_libraries() {
  local stamp=$mingw_prefix/vindrel-build.txt
  if [ -f "$stamp" ] && [ "$(head -1 "$stamp")" = "recipe: $mingw_recipe" ]; then
    echo "setup: FreeType and libpng for mingw are built ($mingw_prefix)"
    return 0
  fi
  # A folder without the stamp is not ours to replace.
  if [ -e "$mingw_prefix" ] && [ ! -f "$stamp" ]; then
    echo "setup: $mingw_prefix holds files that tools/setup.sh did not put there: move them away, or set VINDREL_MINGW_PREFIX to another folder" >&2
    exit 1
  fi
  local root jobs
  root=$(cd "$(dirname "$0")/.." && pwd)
  jobs=$(nproc)
  [ "$jobs" -le 8 ] || jobs=8  # two small libraries gain nothing from more
  echo "setup: building FreeType and libpng for mingw from Debian's source packages into $mingw_prefix"
  work_mingw=$(mktemp -d)
  trap 'rm -rf "$log" "$work_mingw"' EXIT
  mkdir -p "$work_mingw"/{sources.list.d,lists/partial,cache/archives/partial,src}
  debian_source_entries >"$work_mingw/sources.list.d/debian-src.sources" ||
    { echo "setup: cannot tell this Debian release's codename from /etc/os-release" >&2; exit 1; }
  [ -s "$work_mingw/sources.list.d/debian-src.sources" ] ||
    { echo "setup: $apt_etc names no Debian mirror for this release to fetch source packages from: check $apt_etc/sources.list*" >&2; exit 1; }
  apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work_mingw/sources.list.d"
               -o Dir::State::Lists="$work_mingw/lists" -o Dir::Cache="$work_mingw/cache"
               -o APT::Sandbox::User="$(id -un)")
  echo "setup: apt-get update of the source lists (a private copy; the system's stay as they are)"
  build_step "apt-get update of the source lists" "$apt_checks" apt-get "${apt_private[@]}" -q update
  local row package binary options
  for row in "${mingw_sources[@]}"; do
    IFS='|' read -r package binary options <<<"$row"
    echo "setup: apt-get source $package"
    (cd "$work_mingw/src" && fetch_source "$package" "$binary")
  done
  local staged=$work_mingw/prefix
  for row in "${mingw_sources[@]}"; do
    IFS='|' read -r package binary options <<<"$row"
    local tree
    tree=$(find "$work_mingw/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1)
    [ -n "$tree" ] || { echo "setup: apt-get source $package unpacked no $package-VERSION folder" >&2; exit 1; }
    local checks="that g++-mingw-w64-i686-posix and libz-mingw-w64-dev are installed"
    read -r -a flags <<<"$options"
    build_step "configuring $package for mingw" "$checks" cmake -S "$tree" -B "$work_mingw/build-$package" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" -DVINDREL_MINGW_PREFIX="$staged" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staged" -DBUILD_SHARED_LIBS=OFF \
      -DZLIB_USE_STATIC_LIBS=ON "${flags[@]}"
    build_step "building $package for mingw" "$checks" cmake --build "$work_mingw/build-$package" -j "$jobs"
    build_step "staging $package" "free disk space in $work_mingw" cmake --install "$work_mingw/build-$package"
  done
  mkdir -p "$staged"
  { echo "recipe: $mingw_recipe"; cat "$work_mingw/versions"; } >"$staged/vindrel-build.txt"
  # The prefix appears whole, stamp and all, or not at all, so an interrupted
  # install builds again next time.
  quietly "installing into $mingw_prefix" "that you are root or may sudo, and free disk space" \
    $SUDO bash -c 'mkdir -p "$(dirname "$2")" && rm -rf "$2.new" && cp -a "$1" "$2.new" && rm -rf "$2" && mv "$2.new" "$2"' \
    install-prefix "$staged" "$mingw_prefix"
  echo "setup: FreeType and libpng for mingw are in $mingw_prefix ($(tail -n +2 "$staged/vindrel-build.txt" | paste -sd, - | sed 's/,/, /g'))"
}

mingw_libraries
echo "setup: done"
