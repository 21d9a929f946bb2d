#!/usr/bin/env bash
# Starts the real program under Xvfb: the splash window (650 x 450) shows while the main
# window stays hidden; 4 s after the windows were made the main window (800 x 600) is shown
# and the splash window is gone. A screenshot of each stage is kept in the given folder.
#
# The times come from a recorder of the display's window events, measured from the first
# window the program makes (the display connection GTK opens just before it makes the
# program's windows), so a busy machine that slows this script cannot fail the test.
set -euo pipefail
program=$1 record_events=$2 shots=$3

if [[ -z ${PAIRLOOM_UNDER_XVFB:-} ]]; then
  export PAIRLOOM_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

mkdir -p "$shots"
home=$(mktemp -d)
events=$home/events
pid='' recorder=''
# The web process may still write its caches for a moment after the program ends.
cleanup() {
  for p in $pid $recorder; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null || true; }
}
trap cleanup EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config

fail() {
  echo "$1"
  echo "window events (ms):"
  cat "$events"
  exit 1
}
# wait_for SECONDS PATTERN: until a line of the event record matches.
wait_for() {
  local tries=$(($1 * 10))
  for _ in $(seq "$tries"); do
    grep -qE "$2" "$events" && return 0
    sleep 0.1
  done
  return 1
}

"$record_events" 90000 >"$events" &
recorder=$!
wait_for 10 ' ready$' || fail "the window event recorder did not start"
"$program" &
pid=$!

splash_map=' mapped [0-9a-f]+ [0-9]+x[0-9]+ Starting\.\.\.$'
main_map=' mapped [0-9a-f]+ [0-9]+x[0-9]+ Pairloom$'
wait_for 30 "$splash_map" || fail "the splash window was never shown"
import -window root "$shots/1-splash.png"

# The hand-off: the main window shown and the splash window destroyed.
handed_off() {
  local splash
  splash=$(grep -E "$splash_map" "$events" | head -1 | cut -d' ' -f3)
  grep -qE "$main_map" "$events" && grep -q " destroyed $splash\$" "$events"
}
for _ in $(seq 300); do
  handed_off && break
  sleep 0.1
done
handed_off || fail "no hand-off within 30 s of the splash window"

# <ms> <event> <window> [<size> <title>], times since the recorder started.
read -r first _ < <(grep -m1 ' created ' "$events")
read -r splash_at _ splash splash_size _ < <(grep -m1 -E "$splash_map" "$events")
read -r main_at _ _ main_size _ < <(grep -m1 -E "$main_map" "$events")
read -r gone_at _ < <(grep -m1 " destroyed $splash\$" "$events")
splash_at=$((splash_at - first)) main_at=$((main_at - first)) gone_at=$((gone_at - first))
echo "after the first window: splash shown at ${splash_at} ms (${splash_size})," \
  "main shown at ${main_at} ms (${main_size}), splash gone at ${gone_at} ms"

[[ $splash_size == 650x450 ]] || fail "the splash window is not shown at 650x450"
[[ $main_size == 800x600 ]] || fail "the main window is not shown at 800x600"
((splash_at < main_at)) || fail "the main window was shown before the splash window"
# The recorder reads each event within a scheduling delay, hence 100 ms of slack below 4 s;
# above, the main window waits for its page's first frame (at most 3 s) on a slow machine.
((main_at >= 3900)) || fail "the main window was shown ${main_at} ms after the first window, before 4 s"
((gone_at >= 3900)) || fail "the splash window was gone ${gone_at} ms after the first window, before 4 s"
((main_at <= 12000)) || fail "the main window was shown only ${main_at} ms after the first window"

sleep 1
import -window root "$shots/2-main.png"
kill -0 "$pid" || fail "the program ended after the hand-off"
echo "screenshots in $shots"
