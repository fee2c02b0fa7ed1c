#!/usr/bin/env bash
# Runs one load test of the server (a node test over raw loopback sockets)
# against a vindrel-host. No node is a failure, never a skip.
# Usage: run_load.sh TEST.mjs VINDREL_HOST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null || { echo "FAILED: node is not installed (tools/setup.sh installs it)" >&2; exit 1; }
exec node "$here/$1" "$2"
