#!/usr/bin/env bash
# Installs what building and testing Vindrel needs on Debian 12. Safe to run again:
# it installs only what is missing.
set -euo pipefail

need_root() { if [ "$(id -u)" -ne 0 ]; then echo sudo; fi; }
SUDO=$(need_root)

packages=(
  build-essential cmake ninja-build pkg-config
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  libgtest-dev libbenchmark-dev valgrind clang libclang-rt-14-dev llvm
  libfreetype-dev libpng-dev libstb-dev fonts-dseg
  libcpp-httplib-dev
  locales
  file
)
wine_packages=(wine wine32:i386)
# The browser tests: Debian's chromium, and node with npm unless a node is
# already on the machine (another vendor's nodejs bundles npm and conflicts
# with Debian's npm package).
browser_packages=(chromium)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  browser_packages+=(nodejs npm)
fi

want=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
for p in "${packages[@]}" "${wine_packages[@]}" "${browser_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || want+=("$p")
done
if [ ${#want[@]} -gt 0 ]; then
  echo "setup: installing ${want[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${want[@]}" >/dev/null
fi

# A locale whose decimal separator is a comma, for the locale-independence tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
# playwright-core for the browser tests, exactly as locked.
browser_tests=$(cd "$(dirname "$0")/../tests/browser" && pwd)
if [ ! -f "$browser_tests/node_modules/playwright-core/package.json" ] ||
   [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "setup: npm ci in tests/browser"
  (cd "$browser_tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
echo "setup: done"
