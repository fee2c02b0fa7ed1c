#!/usr/bin/env bash
# Installs what building and testing Vindrel needs on Debian 12. Safe to run again:
# it installs only what is missing, and says what it does a line a step.
set -euo pipefail

need_root() { if [ "$(id -u)" -ne 0 ]; then echo sudo; fi; }
SUDO=$(need_root)

packages=(
  build-essential cmake ninja-build pkg-config
  g++-mingw-w64-i686 binutils-mingw-w64-i686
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
echo "setup: done"
