#!/usr/bin/env bash
# The set-up scripts of a clone, run against stand-ins for apt, npm, CMake, CTest and the
# program: scripts/run hands the program a folder resolved where the user stands; scripts/test
# runs every phase and names each one's outcome; install-deps, neither root nor with sudo,
# says what to run as root; it shows a line per step and keeps the tools' output in its log,
# whose end a failed step shows; it asks the npm registry briefly before downloading; root
# leaves every file of another user's clone to that user, and builds no such clone.
set -uo pipefail
source_root=$1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

clone=$work/clone stubs=$work/stubs
mkdir -p "$clone/scripts" "$clone/build/program/bin" "$stubs" "$work/here"
cp "$source_root/scripts/run" "$source_root/scripts/test" "$clone/scripts/"
cp -r "$source_root/scripts/lib" "$clone/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$clone/scripts/install-deps"
# cmake fails the build of the preset in $FAIL_BUILD; ctest fails the tests of $FAIL_TESTS.
cat >"$stubs/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$LOG"
[ "$1 $2 $3" = "--build --preset ${FAIL_BUILD:-}" ] && exit 1
exit 0
STUB
cat >"$stubs/ctest" <<'STUB'
#!/bin/sh
echo "ctest $*" >>"$LOG"
[ "$2" = "build/${FAIL_TESTS:-}" ] && exit 1
exit 0
STUB
cat >"$clone/build/program/bin/pairloom" <<'STUB'
#!/bin/sh
printf '%s\n' "$@"
STUB
chmod +x "$clone/scripts/"* "$stubs/"* "$clone/build/program/bin/pairloom"
export PATH="$stubs:$PATH" LOG="$work/log"

# scripts/run: from where, with which argument, what the program is given.
while IFS='|' read -r from argument expected; do
  got="$(cd "$from" && "$clone/scripts/run" ${argument:+"$argument"})"
  [[ $got == "$expected" ]] || fail "scripts/run '$argument' from $from gave '$got', not '$expected'"
done <<CASES
$work|sample|$work/sample
$work/here|.|$work/here
$clone|..|$work
$work|a/../b c|$work/b c
$work/here|/srv/photos|/srv/photos
$work||
CASES

# scripts/test: every phase runs; the end names them; the status tells whether any failed.
run_test() {
  : >"$LOG"
  output="$(FAIL_BUILD=$1 FAIL_TESTS=$2 "$clone/scripts/test" 2>&1)"
  status=$?
}
run_test "" ""
[[ $status -eq 0 && $output == *"scripts/test: debug passed, sanitize passed, tsan passed" ]] ||
  fail "a passing scripts/test: status $status, output: $output"
run_test sanitize debug
[[ $status -eq 1 && $output == *"scripts/test: debug FAILED, sanitize FAILED, tsan passed" ]] ||
  fail "a failing scripts/test: status $status, output: $output"
grep -q "ctest --test-dir build/tsan" "$LOG" || fail "the thread-sanitizer phase did not run after failures"
grep -q "ctest --test-dir build/sanitize" "$LOG" && fail "the sanitizer tests ran though their build failed"

# install-deps as a user without sudo: a PATH with only what it needs before it asks apt.
cp "$source_root/scripts/install-deps" "$clone/scripts/install-deps"
bare=$work/bare
mkdir -p "$bare"
for tool in dirname grep stat; do ln -s "$(command -v "$tool")" "$bare/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$bare/id"
printf '#!/bin/sh\nexit 1\n' >"$bare/dpkg-query"
# shellcheck disable=SC2016 # the stand-in expands them when it runs
printf '#!/bin/sh\necho "apt-get $*" >>"$LOG"\n' >"$bare/apt-get"
chmod +x "$bare/"*
: >"$LOG"
output="$(PATH=$bare /bin/bash "$clone/scripts/install-deps" 2>&1)"
status=$?
[[ $status -eq 1 && $output == *"As root, run: $clone/scripts/install-deps (it installs them and leaves every file of the clone yours), or install sudo and allow this user to use it; then, as yourself, run scripts/run again."* ]] ||
  fail "install-deps without root and sudo: status $status, output: $output"
[[ $output == *"command not found"* ]] && fail "install-deps without root and sudo: $output"
[[ -s $LOG ]] && fail "install-deps without root and sudo ran apt-get"

# install-deps against stand-ins for apt, sudo, node and npm that say where they ran.
fakes=$work/fakes calls=$work/calls/log
mkdir -p "$fakes" "$work/calls"
cat >"$fakes/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
i=0
while [ $i -lt 300 ]; do echo "Reading database ... $i%"; i=$((i + 1)); done
case " $* " in *" install "*)
  if [ -n "${APT_FAILS:-}" ]; then echo "E: Unable to locate package $APT_FAILS"; exit 100; fi ;;
esac
exit 0
STUB
printf '#!/bin/sh\nexit 1\n' >"$fakes/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$fakes/sudo"
# The machine's node is 18 unless NODE_RECENT is set.
cat >"$fakes/node" <<'STUB'
#!/bin/sh
case $1 in --version) echo v18.19.0 ;; -e) [ -n "${NODE_RECENT:-}" ] ;; esac
STUB
cat >"$fakes/npm" <<'STUB'
#!/bin/sh
echo "npm $* as $(id -u) home $HOME" >>"$CALLS"
case $1 in
  ping) if [ -n "${REGISTRY_SILENT:-}" ]; then echo "npm error code ETIMEDOUT"; exit 1; fi ;;
  ci) mkdir -p node_modules/left-pad && echo x >node_modules/left-pad/index.js ;;
  install)
    mkdir -p "$3/node_modules/.bin"
    printf '#!/bin/sh\n[ "$1" = --version ] && echo v24.21.0\nexit 0\n' >"$3/node_modules/.bin/node"
    chmod +x "$3/node_modules/.bin/node" ;;
esac
STUB
chmod +x "$fakes/"*

# fresh_clone: a clone holding install-deps and the page's lock, in $deps_clone.
deps_clone=$work/deps-clone
fresh_clone() {
  rm -rf "$deps_clone"
  mkdir -p "$deps_clone/scripts" "$deps_clone/ui"
  cp "$source_root/scripts/install-deps" "$deps_clone/scripts/"
  cp -r "$source_root/scripts/lib" "$deps_clone/scripts/"
  echo '{}' >"$deps_clone/ui/package-lock.json"
  : >"$calls"
  chmod 666 "$calls"
}
# install_deps VARIABLE=VALUE...: runs it with the stand-ins first on PATH.
install_deps() {
  output="$(env PATH="$fakes:$PATH" CALLS="$calls" "$@" "$deps_clone/scripts/install-deps" 2>&1)"
  status=$?
}

# A line per step; the tools' output only in the log.
fresh_clone
install_deps NODE_RECENT=1
deps_log=$deps_clone/build/install-deps.log
[[ $status -eq 0 && $(wc -l <<<"$output") -le 6 && $output != *"Reading database"* ]] ||
  fail "install-deps showed more than its steps: status $status, output: $output"
[[ $output == *"install-deps: installing "*" Debian packages: "*"cmake"* && $output == *"install-deps: npm ci in ui"* ]] ||
  fail "install-deps did not name its steps: $output"
grep -q "Reading database ... 299%" "$deps_log" || fail "apt's output is not in $deps_log"
grep -q "DEBIAN_FRONTEND=noninteractive apt-get" "$deps_log" || fail "apt-get ran without DEBIAN_FRONTEND"
[[ -f $deps_clone/ui/node_modules/left-pad/index.js ]] || fail "npm ci did not run in ui"

# A failed step shows the end of the log, and only the end.
fresh_clone
install_deps NODE_RECENT=1 APT_FAILS=libfoo-dev
[[ $status -eq 1 && $output == *"E: Unable to locate package libfoo-dev"* && $output == *"$deps_log"* ]] ||
  fail "a failed apt install: status $status, output: $output"
[[ $output == *"Reading database ... 10%"* ]] && fail "a failed apt install showed the whole log"
grep -q "^npm" "$calls" && fail "npm ran after apt failed"

# A registry that does not answer: asked once with a short limit, then the clear message,
# before any download; the half-made toolchain does not stay.
fresh_clone
install_deps REGISTRY_SILENT=1
[[ $status -eq 1 && $output == *"could not install Node 24.21.0 from the npm registry; behind a proxy that intercepts TLS"* ]] ||
  fail "a silent registry: status $status, output: $output"
grep -q "npm ping --fetch-timeout=15000 --fetch-retries=0" "$calls" || fail "the registry was not asked briefly: $(cat "$calls")"
grep -q "npm install" "$calls" && fail "npm downloaded from a registry that did not answer"
[[ -e $deps_clone/.toolchain/node ]] && fail "a failed download left .toolchain/node"
fresh_clone
install_deps NODE_RECENT=1 REGISTRY_SILENT=1
[[ $status -eq 1 && $output == *"npm ci failed in ui; if it could not reach the registry behind a proxy"* ]] ||
  fail "a silent registry before npm ci: status $status, output: $output"

# Root in another user's clone: the packages as root, every file of the clone the owner's;
# in root's own clone, everything as root. scripts/run and scripts/test build no such clone.
nobody=65534
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: root in another user's clone (needs root)"
elif ! chmod 755 "$work" || ! setpriv --reuid=$nobody --regid=$nobody --clear-groups test -x "$work"; then
  echo "skipped: root in another user's clone (the temporary folder keeps other users out)"
else
  fresh_clone
  chown -R $nobody:$nobody "$deps_clone"
  install_deps
  nobody_home=$(getent passwd $nobody | cut -d: -f6)
  [[ $status -eq 0 ]] || fail "install-deps as root in another's clone: status $status, output: $output"
  owned_by_root=$(find "$deps_clone" -user root)
  [[ -z $owned_by_root ]] || fail "install-deps as root left files of root's in the clone: $owned_by_root"
  [[ -x $deps_clone/.toolchain/node/node_modules/.bin/node && -f $deps_clone/ui/node_modules/.install-stamp ]] ||
    fail "install-deps as root in another's clone did not install Node and the page's packages"
  grep -q "^apt-get .*install" "$calls" || fail "root did not install the Debian packages"
  [[ $(grep -c "^npm .* as $nobody home $nobody_home\$" "$calls") -eq 3 && $(grep -c "^npm" "$calls") -eq 3 ]] ||
    fail "npm did not run as the clone's owner with their home: $(cat "$calls")"

  fresh_clone
  install_deps
  [[ $status -eq 0 && $(grep -c "^npm .* as 0 " "$calls") -eq 3 ]] ||
    fail "install-deps in root's own clone: status $status, npm calls: $(cat "$calls")"

  chown $nobody "$clone"
  for script in run test; do
    : >"$LOG"
    output="$("$clone/scripts/$script" 2>&1)"
    status=$?
    [[ $status -eq 1 && $output == *"root builds no other user's clone: run scripts/$script as nobody"* && ! -s $LOG ]] ||
      fail "scripts/$script as root in another's clone: status $status, output: $output, $(cat "$LOG")"
  done
  chown 0 "$clone"
fi

((failures == 0)) && echo "set-up scripts: all cases passed"
exit $((failures > 0))
