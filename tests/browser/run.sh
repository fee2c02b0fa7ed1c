#!/usr/bin/env bash
# Runs one of the node tests against a vindrel-host. Installs playwright-core
# from the lock file when it is missing. No node, npm or chromium is a failure.
# Usage: run.sh TEST.mjs VINDREL_HOST OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
test=$1 host=$2 out=$3

fail() { echo "FAILED: $*" >&2; exit 1; }
command -v node >/dev/null || fail "node is not installed (tools/setup.sh installs it)"
command -v npm >/dev/null || fail "npm is not installed (tools/setup.sh installs it)"
if [ "$test" != requests.test.mjs ]; then
  command -v chromium >/dev/null || fail "chromium is not installed (tools/setup.sh installs it)"
fi
if [ ! -f "$here/node_modules/playwright-core/package.json" ] ||
   [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || fail "npm ci in $here"
fi
mkdir -p "$out"
exec node "$here/$test" "$host" "$out"
