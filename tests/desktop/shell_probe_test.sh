#!/usr/bin/env bash
# Runs the shell probe twice under Xvfb with one data folder: the first run checks the
# channel and stores the exclusion list, then closes the main window as the user would;
# the second run, a restart, must find the list in local storage.
set -euo pipefail
probe=$1

if [[ -z ${PAIRLOOM_UNDER_XVFB:-} ]]; then
  export PAIRLOOM_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config

expect_checks() {
  local output=$1
  shift
  local failed=0
  for name in "$@"; do
    grep -qxF "ok $name" <<<"$output" || { echo "missing: ok $name"; failed=1; }
  done
  if grep -q '^FAIL' <<<"$output"; then failed=1; fi
  return $failed
}

common=("main: command answered" "main: unknown command refused"
  "main: operation outside the table refused" "main: app version" "main: file URL refused"
  "main: listen" "main: event delivered" "main: no event after unlisten"
  "main: navigation outside the app refused"
  "splashscreen: splash refused" "splashscreen: splash listen refused")

first=$(timeout 30 "$probe" write)
echo "$first"
expect_checks "$first" "${common[@]}" "main: exclusions written"
[[ -d $XDG_DATA_HOME/pairloom ]] || { echo "no data folder under \$XDG_DATA_HOME/pairloom"; exit 1; }

second=$(timeout 30 "$probe" read)
echo "$second"
expect_checks "$second" "${common[@]}" "main: exclusions kept"
