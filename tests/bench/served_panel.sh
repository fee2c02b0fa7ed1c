#!/usr/bin/env bash
# The served panel's benchmark (served_panel.mjs) in Debian's chromium:
# installs playwright-core from tests/browser's lock file when it is missing;
# no node, npm or chromium is a failure.
# Usage: served_panel.sh HOST [OLD_HOST]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
browser=$here/../browser
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v node >/dev/null || fail "node is not installed (tools/setup.sh installs it)"
command -v npm >/dev/null || fail "npm is not installed (tools/setup.sh installs it)"
command -v chromium >/dev/null || fail "chromium is not installed (tools/setup.sh installs it)"
if [ ! -f "$browser/node_modules/playwright-core/package.json" ] ||
   [ "$browser/package-lock.json" -nt "$browser/node_modules/.package-lock.json" ]; then
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error) || fail "npm ci in $browser"
fi
exec node "$here/served_panel.mjs" "$1" ${2:+--before "$2"}
