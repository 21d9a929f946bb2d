#!/usr/bin/env bash
# The set-up scripts of a clone, run against stand-ins for apt, CMake, CTest and the program:
# scripts/run hands the program a folder resolved where the user stands; scripts/test runs
# every phase and names each one's outcome; install-deps, neither root nor with sudo, says
# what it needs.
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
for tool in dirname grep; do ln -s "$(command -v "$tool")" "$bare/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$bare/id"
printf '#!/bin/sh\nexit 1\n' >"$bare/dpkg-query"
# shellcheck disable=SC2016 # the stand-in expands them when it runs
printf '#!/bin/sh\necho "apt-get $*" >>"$LOG"\n' >"$bare/apt-get"
chmod +x "$bare/"*
: >"$LOG"
output="$(PATH=$bare /bin/bash "$clone/scripts/install-deps" 2>&1)"
status=$?
[[ $status -eq 1 && $output == *"run this script as root, or install sudo and allow this user to use it"* ]] ||
  fail "install-deps without root and sudo: status $status, output: $output"
[[ $output == *"command not found"* ]] && fail "install-deps without root and sudo: $output"
[[ -s $LOG ]] && fail "install-deps without root and sudo ran apt-get"

((failures == 0)) && echo "set-up scripts: all cases passed"
exit $((failures > 0))
