#!/usr/bin/env bash
# tools/setup.sh against stand-ins for dpkg, apt-get and npm: apt's progress
# shows a line a step, as apt makes it even through a pipe, and when apt or
# npm fails the first line says what failed and what to check, before the
# tool's own output.
# Usage: setup_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# A copy of the script in a tree of its own, so it finds this test's
# tests/browser rather than the real one.
tree=$work/tree
mkdir -p "$tree/tools" "$tree/tests/browser"
cp "$source_dir/tools/setup.sh" "$tree/tools/"
echo '{}' >"$tree/tests/browser/package-lock.json"
playwright_installed() {
  mkdir -p "$tree/tests/browser/node_modules/playwright-core"
  echo '{}' >"$tree/tests/browser/node_modules/playwright-core/package.json"
  touch -d '+1 minute' "$tree/tests/browser/node_modules/.package-lock.json"
}

# The stand-ins. MISSING lists the packages dpkg-query reports absent;
# APT_FAILS=1 makes apt-get install fail; npm always fails.
bin=$work/bin
mkdir -p "$bin"
stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
stub sudo 'exec "$@"'
stub dpkg '[ "$1" = --print-foreign-architectures ] && echo i386; exit 0'
stub dpkg-query 'for p in $MISSING; do [ "$p" = "${@: -1}" ] && exit 1; done; echo "install ok installed"'
stub locale 'echo de_DE.utf8'
stub node 'echo v18.0.0'
stub npm 'echo "npm ERR! request to https://registry.npmjs.org/playwright-core failed" >&2; exit 1'
# With APT_GATE=DIR, apt waits after its first download line and after its
# first install line until DIR/download and DIR/install exist (5 s at most
# each), as a slow download or unpack would, and makes DIR/ended as it ends.
stub apt-get '
[ "$1" = update ] || [ "$2" = update ] && exit 0
gate() { [ -n "${APT_GATE:-}" ] || return 0; for _ in $(seq 50); do [ -e "$APT_GATE/$1" ] && return; sleep 0.1; done; }
echo "Reading package lists..."
for i in 0 30 60 100; do echo "dlstatus:1:$i.0000:Retrieving file 1 of 1"; [ $i = 0 ] && gate download; done
if [ "${APT_FAILS:-0}" = 1 ]; then echo "E: Unable to locate package curl" >&2; exit 100; fi
echo "pmstatus:dpkg-exec:0.0000:Running dpkg"
echo "Unpacking curl (7.88.1-10) ..."
for step in "0:Preparing curl (amd64)" "20:Unpacking curl (amd64)" "40:Installing curl (amd64)" \
            "60:Configuring curl (amd64)" "80:Installed curl (amd64)"; do
  echo "pmstatus:curl:amd64:${step%%:*}.0000:${step#*:}"
  [ "${step%%:*}" = 0 ] && gate install
done
[ -z "${APT_GATE:-}" ] || touch "$APT_GATE/ended"'

run_setup() {  # stdout to $work/out, stderr to $work/err, status to $status
  status=0
  env PATH="$bin:$PATH" "$@" "$tree/tools/setup.sh" >"$work/out" 2>"$work/err" || status=$?
}
has() { grep -qF -- "$2" "$work/$1" || fail "$3: no line with '$2' in its $1:$(printf '\n'; cat "$work/$1")"; }

# 1. A package to install: a line per step, apt's own chatter kept out.
playwright_installed
run_setup env MISSING=curl
[ "$status" -eq 0 ] || fail "install: exit status $status: $(cat "$work/err")"
has out "setup: 1 Debian packages to install: curl" "install"
has out "setup: downloading 100% (Retrieving file 1 of 1)" "install"
has out "setup: installing  20% (Unpacking curl (amd64))" "install"
has out "setup: installing  80% (Installed curl (amd64))" "install"
has out "setup: done" "install"
if grep -q 'Reading package lists\|pmstatus\|dlstatus' "$work/out"; then
  fail "install: apt's own output reached the terminal: $(cat "$work/out")"
fi

# 2. apt fails: the first line of stderr says what and what to check, then apt's words.
run_setup env MISSING=curl APT_FAILS=1
[ "$status" -ne 0 ] || fail "apt failure: setup.sh exited 0"
first=$(head -1 "$work/err")
case $first in
  "setup: apt-get install failed: check the network"*) ;;
  *) fail "apt failure: first line of stderr is '$first'" ;;
esac
[ "$(tail -n +2 "$work/err")" = "$(printf 'Reading package lists...\nE: Unable to locate package curl')" ] ||
  fail "apt failure: apt's own output, in its order, does not follow the summary line: $(cat "$work/err")"
grep -q 'setup: done' "$work/out" && fail "apt failure: setup.sh still said done"

# 3. npm ci fails: the same shape.
rm -rf "$tree/tests/browser/node_modules"
run_setup env MISSING=
[ "$status" -ne 0 ] || fail "npm failure: setup.sh exited 0"
has out "setup: every Debian package is installed" "npm failure"
first=$(head -1 "$work/err")
case $first in
  "setup: npm ci in tests/browser failed: check access to the npm registry"*) ;;
  *) fail "npm failure: first line of stderr is '$first'" ;;
esac
grep -q '^npm ERR! request to' "$work/err" || fail "npm failure: npm's own error is not shown: $(cat "$work/err")"

# 4. Progress as apt makes it, with setup's output to a pipe (as in CI, or
# through tee): the first download and the first install line each reach the
# reader while apt still waits for it. Held back in the pipe, they come only
# once apt has ended.
playwright_installed
gate=$work/gate
mkdir -p "$gate"
: >"$work/late"
if ! env PATH="$bin:$PATH" MISSING=curl APT_GATE="$gate" "$tree/tools/setup.sh" 2>"$work/err" |
    while IFS= read -r line; do
      case $line in
        "setup: downloading"*) kind=download ;;
        "setup: installing"*) kind=install ;;
        *) continue ;;
      esac
      [ -e "$gate/$kind" ] && continue
      [ -e "$gate/ended" ] && echo "$kind" >>"$work/late"
      touch "$gate/$kind"
    done; then
  fail "progress through a pipe: setup.sh failed: $(cat "$work/err")"
fi
[ -s "$work/late" ] && fail "progress through a pipe: the first $(tr '\n' ' ' <"$work/late")line came only after apt had ended"
for kind in download install; do
  [ -e "$gate/$kind" ] || fail "progress through a pipe: no $kind line at all"
done

[ "$failures" -eq 0 ] && echo "setup_test: all cases held"
exit "$failures"
