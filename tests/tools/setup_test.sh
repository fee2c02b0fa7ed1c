#!/usr/bin/env bash
# tools/setup.sh against stand-ins for dpkg, apt-get, apt-cache, npm and
# cmake: apt's progress shows a line a step, as apt makes it even through a
# pipe; FreeType and libpng for mingw are fetched from deb-src entries made
# from the machine's Debian entries and built with a line at least every few
# seconds, once; and when apt, npm or a build fails the first line says what
# failed and what to check, before the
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
stub dpkg-query '
case "$*" in *source:Version*) echo 1.0-1; exit 0 ;; esac
for p in $MISSING; do [ "$p" = "${@: -1}" ] && exit 1; done; echo "install ok installed"'
stub locale 'echo de_DE.utf8'
stub node 'echo v18.0.0'
stub npm 'echo "npm ERR! request to https://registry.npmjs.org/playwright-core failed" >&2; exit 1'
# apt-get update keeps the source entries it was given in $work/seen.sources;
# apt-get source PACKAGE=VERSION fails for the versions in SOURCE_FAILS.
stub apt-cache 'printf "Package: %s\nVersion: 1.0-1\nVersion: 1.0-2\n" "${@: -1}"'
# With APT_GATE=DIR, apt waits after its first download line and after its
# first install line until DIR/download and DIR/install exist (5 s at most
# each), as a slow download or unpack would, and makes DIR/ended as it ends.
stub apt-get '
for a in "$@"; do
  case $a in Dir::Etc::SourceParts=*) parts=${a#*=} ;; esac
done
if [ -n "${parts:-}" ] && [ "${@: -1}" = update ]; then cat "$parts"/* >"$WORK/seen.sources"; exit 0; fi
if [ "${@: -2:1}" = source ]; then
  want=${@: -1}
  for v in ${SOURCE_FAILS:-}; do [ "${want#*=}" = "$v" ] && { echo "E: Failed to fetch $want  404  Not Found"; exit 100; }; done
  mkdir "${want%%=*}-1.0" && exit 0
fi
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

# cmake configures (quietly, slowly with SLOW_CONFIGURE=1), builds in four
# ninja steps of STEP_SECONDS each (failing with BUILD_FAILS=1) and
# installs; each call is logged.
stub cmake '
echo "$*" >>"$WORK/cmake.calls"
case $1 in
  --build)
    for i in 1 2 3 4; do echo "[$i/4] Building C object src/part$i.c.obj"; sleep "${STEP_SECONDS:-0.1}"; done
    [ "${BUILD_FAILS:-0}" = 1 ] && { echo "src/part4.c:1:1: error: boom"; exit 1; }
    exit 0 ;;
  --install) exit 0 ;;
  *) [ "${SLOW_CONFIGURE:-0}" = 1 ] && sleep 3; exit 0 ;;
esac'

# The machine's apt configuration, as the deb-src entries are made from it:
# its Debian entries of this release in both formats, and others' to leave out.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
apt_etc=$work/apt
mkdir -p "$apt_etc/sources.list.d"
cat >"$apt_etc/sources.list" <<END
deb [arch=amd64] http://mirror.example/debian $codename main
deb https://vendor.example/apt cloud-sdk-$codename main
# deb http://commented.example/debian $codename main
END
cat >"$apt_etc/sources.list.d/debian.sources" <<END
Types: deb
URIs: http://mirror.example/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: https://vendor.example/node
Suites: nodistro
Components: main

Types: deb
URIs: http://disabled.example/debian
Suites: $codename
Components: main
Enabled: no
END

run_setup() {  # stdout to $work/out, stderr to $work/err, status to $status
  status=0
  env PATH="$bin:$PATH" WORK="$work" VINDREL_APT_ETC="$apt_etc" VINDREL_MINGW_PREFIX="$work/prefix" \
    VINDREL_SETUP_PROGRESS_SECONDS=1 "$@" "$tree/tools/setup.sh" >"$work/out" 2>"$work/err" || status=$?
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

# 4. The mingw libraries: built once from deb-src entries of this release's
#    Debian mirrors, a line at every tenth of a build, the stamp last.
playwright_installed
rm -rf "$work/cmake.calls" "$work/prefix"
run_setup env MISSING= STEP_SECONDS=0.5
[ "$status" -eq 0 ] || fail "mingw build: exit status $status: $(cat "$work/err")"
has out "setup: building FreeType and libpng for mingw from Debian's source packages into $work/prefix" "mingw build"
has out "setup: building freetype for mingw: 50% (2 of 4 steps)" "mingw build"
has out "setup: building libpng1.6 for mingw: 100% (4 of 4 steps)" "mingw build"
has out "setup: done" "mingw build"
grep -q '^\[' "$work/out" && fail "mingw build: ninja's own lines reached the terminal: $(cat "$work/out")"
[ "$(tail -n +2 "$work/prefix/vindrel-build.txt" 2>/dev/null)" = "$(printf 'freetype 1.0-1\nlibpng1.6 1.0-1')" ] ||
  fail "mingw build: the stamp does not name the versions built (the Linux build's): $(cat "$work/prefix/vindrel-build.txt")"
expected_sources=$(cat <<END
deb-src [arch=amd64] http://mirror.example/debian $codename main
Types: deb-src
URIs: http://mirror.example/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
END
)
[ "$(grep -v '^$' "$work/seen.sources")" = "$expected_sources" ] ||
  fail "mingw build: the deb-src entries are not this release's Debian ones:$(printf '\n'; cat "$work/seen.sources")"
calls=$(wc -l <"$work/cmake.calls")

# 5. Run again: nothing is fetched or built.
run_setup env MISSING=
[ "$status" -eq 0 ] || fail "second run: exit status $status: $(cat "$work/err")"
has out "setup: FreeType and libpng for mingw are built ($work/prefix)" "second run"
[ "$(wc -l <"$work/cmake.calls")" -eq "$calls" ] || fail "second run: cmake ran again: $(tail -n +$((calls + 1)) "$work/cmake.calls")"

# 6. A step that says nothing for seconds still gets a line at every interval;
#    a version the mirror lacks gives way to the next it lists.
rm -rf "$work/prefix"
run_setup env MISSING= SLOW_CONFIGURE=1 SOURCE_FAILS=1.0-1
[ "$status" -eq 0 ] || fail "slow step: exit status $status: $(cat "$work/err")"
has out "setup: configuring freetype for mingw: still at it" "slow step"
has out "setup: freetype 1.0-1 cannot be fetched from the mirror; building 1.0-2" "slow step"
grep -qx 'freetype 1.0-2' "$work/prefix/vindrel-build.txt" || fail "slow step: the stamp does not say 1.0-2 was built"

# 7. A build fails: one line what and what to check, then the end of its
#    output; no prefix, so the next run builds again.
rm -rf "$work/prefix"
run_setup env MISSING= BUILD_FAILS=1
[ "$status" -ne 0 ] || fail "build failure: setup.sh exited 0"
first=$(head -1 "$work/err")
case $first in
  "setup: building freetype for mingw failed: check that g++-mingw-w64-i686-posix"*) ;;
  *) fail "build failure: first line of stderr is '$first'" ;;
esac
grep -q 'error: boom' "$work/err" || fail "build failure: the compiler's error is not shown: $(cat "$work/err")"
[ -e "$work/prefix" ] && fail "build failure: $work/prefix was made"

# 8. No version can be fetched: the same shape, naming every version tried.
run_setup env MISSING= SOURCE_FAILS="1.0-1 1.0-2"
[ "$status" -ne 0 ] || fail "fetch failure: setup.sh exited 0"
first=$(head -1 "$work/err")
case $first in
  "setup: apt-get source freetype failed for every version the mirror lists (1.0-1 1.0-2): check the network"*) ;;
  *) fail "fetch failure: first line of stderr is '$first'" ;;
esac
grep -q '404  Not Found' "$work/err" || fail "fetch failure: apt's error is not shown: $(cat "$work/err")"

# 9. A prefix that is not ours is left alone.
mkdir -p "$work/prefix" && touch "$work/prefix/someone-elses"
run_setup env MISSING=
[ "$status" -ne 0 ] || fail "foreign prefix: setup.sh exited 0"
has err "setup: $work/prefix holds files that tools/setup.sh did not put there" "foreign prefix"
[ -e "$work/prefix/someone-elses" ] || fail "foreign prefix: its files were removed"

# 10. Progress as apt makes it, with setup's output to a pipe (as in CI, or
# through tee): the first download and the first install line each reach the
# reader while apt still waits for it. Held back in the pipe, they come only
# once apt has ended.
playwright_installed
gate=$work/gate
mkdir -p "$gate"
: >"$work/late"
if ! env PATH="$bin:$PATH" WORK="$work" VINDREL_APT_ETC="$apt_etc" VINDREL_MINGW_PREFIX="$work/prefix-pipe" \
    MISSING=curl APT_GATE="$gate" "$tree/tools/setup.sh" 2>"$work/err" |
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
