#!/usr/bin/env bash
# Runs the planted scenario on the planted module through the host, as a user
# would, and checks that the run ends with status 3 and reports exactly the
# expected breaches. Usage: check_reported.sh HOST MODULE
set -u
host=$1 module=$2
here=$(cd "$(dirname "$0")" && pwd)
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
(cd "$here" && "$host" --module "$module" run planted.scn >/dev/null 2>"$errors")
status=$?
if [ $status -ne 3 ]; then
  echo "host exited with status $status, not 3" >&2
  cat "$errors" >&2
  exit 1
fi
if ! diff -u "$here/planted.expected" "$errors" >&2; then
  echo "the reported breaches differ from planted.expected" >&2
  exit 1
fi
