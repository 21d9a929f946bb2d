#!/usr/bin/env bash
# Starts the real program under Xvfb: the splash window (650 x 450) shows at once while the
# main window stays hidden; about 4 s later the main window (800 x 600) is shown and the
# splash window is gone. A screenshot of each stage is kept in the given folder.
set -euo pipefail
program=$1 list_windows=$2 shots=$3

if [[ -z ${PAIRLOOM_UNDER_XVFB:-} ]]; then
  export PAIRLOOM_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

mkdir -p "$shots"
home=$(mktemp -d)
# The web process may still write its caches for a moment after the program ends.
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null || true; }
}
trap cleanup EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config

window() { "$list_windows" | grep -E " $1\$" || true; }
now_ms() { date +%s%3N; }

start=$(now_ms)
"$program" &
pid=$!

# Stage 1: the splash window appears.
for _ in $(seq 100); do
  [[ $(window 'Starting\.\.\.') == mapped* ]] && break
  sleep 0.1
done
splash=$(window 'Starting\.\.\.')
main=$(window 'Pairloom')
shown_after=$(($(now_ms) - start))
echo "after ${shown_after} ms: splash [$splash] main [$main]"
[[ $splash == "mapped 650x450+"* ]] || { echo "the splash window is not shown at 650x450"; exit 1; }
[[ $main != mapped* ]] || { echo "the main window is shown with the splash"; exit 1; }
sleep 1  # let the splash picture paint
import -window root "$shots/1-splash.png"
main=$(window 'Pairloom')
[[ $main != mapped* ]] || { echo "the main window is shown too early"; exit 1; }

# Stage 2: the hand-off.
for _ in $(seq 150); do
  [[ $(window 'Pairloom') == mapped* && -z $(window 'Starting\.\.\.') ]] && break
  sleep 0.1
done
elapsed=$(($(now_ms) - start))
splash=$(window 'Starting\.\.\.')
main=$(window 'Pairloom')
echo "after ${elapsed} ms: splash [$splash] main [$main]"
[[ $main == "mapped 800x600+"* ]] || { echo "the main window is not shown at 800x600"; exit 1; }
[[ -z $splash ]] || { echo "the splash window is still there"; exit 1; }
((elapsed >= 3500)) || { echo "the hand-off came after ${elapsed} ms, before 4 s"; exit 1; }
sleep 1
import -window root "$shots/2-main.png"
kill -0 "$pid" || { echo "the program ended after the hand-off"; exit 1; }
echo "screenshots in $shots"
