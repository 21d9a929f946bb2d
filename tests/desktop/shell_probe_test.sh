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
# The web process may still write its caches for a moment after the probe ends.
trap 'rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null || true; }' EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config

# The opener's default handler for web, mail and phone links and for folders is a recorder,
# and there is no session bus, so that a reveal falls back to opening the folder.
opened=$home/opened
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$home/reveal"
printf '#!/bin/sh\necho "$1" >>"%s"\n' "$opened" >"$home/record-open"
chmod +x "$home/record-open"
types="x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;inode/directory"
cat >"$XDG_DATA_HOME/applications/probe-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Probe opener
Exec=$home/record-open %u
MimeType=$types;
DESKTOP
{
  echo "[Default Applications]"
  for type in ${types//;/ }; do echo "$type=probe-opener.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-bus
touch "$home/reveal/item.txt"
export PAIRLOOM_PROBE_REVEAL=$home/reveal/item.txt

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

common=("main: hidden page laid out at 800 x 600" "main: text font is Roboto"
  "main: small text keeps the font's own widths" "main: path font is Liberation Mono" "main: command answered" "main: unknown command refused"
  "main: operation outside the table refused" "main: app version" "main: file URL refused"
  "main: listen" "main: event delivered" "main: no event after unlisten"
  "main: navigation outside the app refused" "main: web URL opened" "main: item revealed"
  "main: missing item refused" "main: asset with a stray % in the query" "main: assets carry a Content-Type header"
  "main: link https://example.org/blank"
  "main: link https://example.org/ctrl" "main: link mailto:someone@example.org"
  "main: link https://example.org/plain" "main: link https://example.org/alt"
  "main: link https://example.org/meta" "main: link https://example.org/middle"
  "main: link file:///tmp/blank"
  "splashscreen: splash refused" "splashscreen: splash listen refused")

first=$(timeout 30 "$probe" write)
echo "$first"
expect_checks "$first" "${common[@]}" "main: exclusions written"
[[ -d $XDG_DATA_HOME/pairloom ]] || { echo "no data folder under \$XDG_DATA_HOME/pairloom"; exit 1; }

# What reached the default handler: exactly the opened URLs and the revealed item's folder
# (which GIO hands over as a path).
sleep 1
sort "$opened" >"$home/opened.sorted"
printf '%s\n' "$home/reveal" https://example.org/blank https://example.org/ctrl \
  https://example.org/direct mailto:someone@example.org | sort >"$home/expected"
diff -u "$home/expected" "$home/opened.sorted" || { echo "the opener opened other things"; exit 1; }

second=$(timeout 30 "$probe" read)
echo "$second"
expect_checks "$second" "${common[@]}" "main: exclusions kept"
