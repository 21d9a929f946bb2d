#!/usr/bin/env bash
# window_bench.sh SCAN_TREE PAGES_TREE: times the real program's window under Xvfb, measured
# from outside by the pixels it shows:
#   - the press on "Start Scanning" (fast mode) on SCAN_TREE to the results painted;
#   - the press on "Next" to the next page painted, on PAGES_TREE (pages of 50 groups).
# "Painted" is the first frame of the results list equal to the frame it settles on (nothing
# changes for QUIET_MS after it). Make the trees with make-tree.py outside the repository, e.g.
#   make-tree.py T8K --files 8000
#   make-tree.py T100K --files 100000 --target-bytes 1G --copies 40 --dup-frac 0.4
#
# Environment: RUNS (default 5), NEXTS (pages walked per run, default 4), DISPLAY_NUMBER
# (default 47), PAIRLOOM (default build/release/bin/pairloom), XFRAMES (default
# build/release/bin/pairloom-test-xframes), QUIET_MS (default 1500), SHOTS (a folder for a
# screenshot of the results).
set -euo pipefail

if [[ $# -ne 2 || ! -d $1 || ! -d $2 ]]; then
  echo "usage: $0 SCAN_TREE PAGES_TREE" >&2
  exit 2
fi
scan_tree=$(cd "$1" && pwd) pages_tree=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program=${PAIRLOOM:-$here/../build/release/bin/pairloom}
xframes=${XFRAMES:-$here/../build/release/bin/pairloom-test-xframes}
runs=${RUNS:-5} nexts=${NEXTS:-4} quiet=${QUIET_MS:-1500}
display=:${DISPLAY_NUMBER:-47}
for tool in "$program" "$xframes"; do
  [[ -x $tool ]] || { echo "$tool is missing (build the release preset)" >&2; exit 1; }
done
command -v xdotool >/dev/null || { echo "xdotool is missing (run scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid= app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work" 2>/dev/null; } || true
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Where the page puts its buttons and its results list in the 800 x 600 window.
start_scan=(100 542) start_scanning=(548 448) next=(757 577) resting=(400 12)
results_list=230,130,560,410

point() { xdotool mousemove --sync --window "$1" "$2" "$3"; }  # point WINDOW X Y
click() { xdotool mousedown 1 mouseup 1; }
rest() { xdotool mousemove --window "$1" "${resting[@]}"; }  # away from what changes
press() { point "$@"; click; rest "$1"; }  # press WINDOW X Y

settle() {  # settle WINDOW [change]: waits until the window has shown one frame for 400 ms
  "$xframes" "${2:-watch}" "$1" 400 60000 >/dev/null || true
}

# timed WINDOW X Y: ms from the press to the first frame of the results list equal to the
# one it settles on (the pressed button itself fades its hover colour for a while).
timed() {
  local log=$work/frames.log t0
  "$xframes" change "$1" "$quiet" 600000 "$results_list" >"$log" &
  local watcher=$!
  point "$@"
  sleep 0.3  # the watcher has its first frame
  t0=$(date +%s%N)
  click
  rest "$1"
  wait "$watcher" || true
  awk -v t0="$t0" '$1 > t0 { n++; t[n] = $1; h[n] = $2 }
    END { for (i = 1; i <= n; i++) if (h[i] == h[n]) { printf "%.0f\n", (t[i] - t0) / 1e6; exit }
          print "-" }' "$log"
}

start_program() {  # start_program TREE: sets $window to the main window once it is shown
  local home=$work/home-$RANDOM
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    "$program" "$1" >"$work/program.log" 2>&1 &
  app_pid=$!
  window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Pairloom$' 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "the main window did not show" >&2; exit 1; }
  settle "$window"
}

stop_program() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/scan" && : >"$work/next"
for run in $(seq "$runs"); do
  start_program "$scan_tree"
  press "$window" "${start_scan[@]}"
  settle "$window" change
  ms=$(timed "$window" "${start_scanning[@]}")
  echo "run $run: Start Scanning to results painted: $ms ms"
  [[ $ms == - ]] || echo "$ms" >>"$work/scan"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-results.png"
  stop_program

  start_program "$pages_tree"
  press "$window" "${start_scan[@]}"
  settle "$window" change
  press "$window" "${start_scanning[@]}"
  "$xframes" change "$window" 3000 600000 >/dev/null || true
  for page in $(seq 2 $((nexts + 1))); do
    ms=$(timed "$window" "${next[@]}")
    echo "run $run: Next to page $page painted: $ms ms"
    [[ $ms == - ]] || echo "$ms" >>"$work/next"
  done
  stop_program
done

echo "median, Start Scanning to results painted ($(basename "$scan_tree"), goal <= 500 ms): $(median <"$work/scan") ms"
echo "median, Next to the next page painted ($(basename "$pages_tree"), goal <= 100 ms): $(median <"$work/next") ms"
