#!/usr/bin/env bash
# window_bench.sh SCAN_TREE PAGES_TREE [LARGE_TREE]: times the real program's window under
# Xvfb, measured from outside by the pixels it shows:
#   - the press on "Start Scanning" (fast mode) on SCAN_TREE to the results painted;
#   - the press on "Next" to the next page painted, on PAGES_TREE (pages of 50 groups);
#   - on LARGE_TREE (e.g. 250,000 files), after its fast scan: "Next", "Select All" (after
#     "Deselect All"), and a filter change both ways ("Documents", then "ALL FILES"), each
#     from the press to the results painted; and while a scan of it runs, the press on "Help"
#     to the dialog painted, which stays short only while the window keeps painting.
# "Painted" is the first frame of the watched area equal to the frame it settles on (nothing
# changes for QUIET_MS after it). Make the trees with make-tree.py outside the repository, e.g.
#   make-tree.py T8K --files 8000
#   make-tree.py T100K --files 100000 --target-bytes 1G --copies 40 --dup-frac 0.4
#   make-tree.py T250K --files 250000 --dirs 3000 --target-bytes 2G --dup-frac 0.4
# The machine should be otherwise idle: quote the core count and the load with the figures.
#
# Environment: RUNS (default 5), NEXTS (pages walked per run, default 4), HELPS (Help presses
# during scans of LARGE_TREE, one a scan, default 5), DISPLAY_NUMBER (default 47), PAIRLOOM (default
# build/release/bin/pairloom), XFRAMES (default build/release/bin/pairloom-test-xframes),
# QUIET_MS (default 1500), SHOTS (a folder for screenshots of the results).
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 || ! -d $1 || ! -d $2 || ($# -eq 3 && ! -d $3) ]]; then
  echo "usage: $0 SCAN_TREE PAGES_TREE [LARGE_TREE]" >&2
  exit 2
fi
scan_tree=$(cd "$1" && pwd) pages_tree=$(cd "$2" && pwd) large_tree=
[[ $# -eq 3 ]] && large_tree=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program=${PAIRLOOM:-$here/../build/release/bin/pairloom}
xframes=${XFRAMES:-$here/../build/release/bin/pairloom-test-xframes}
runs=${RUNS:-5} nexts=${NEXTS:-4} helps=${HELPS:-5} quiet=${QUIET_MS:-1500}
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
help=(610 60) help_close=(727 69) help_topics=60,100,180,200 stop_scan=(30 542)
select_all=(258 133) deselect_all=(324 133) documents=(58 275) all_files=(110 237)

point() { xdotool mousemove --sync --window "$1" "$2" "$3"; }  # point WINDOW X Y
click() { xdotool mousedown 1 mouseup 1; }
rest() { xdotool mousemove --window "$1" "${resting[@]}"; }  # away from what changes
press() { point "$@"; click; rest "$1"; }  # press WINDOW X Y

settle() {  # settle WINDOW [change]: waits until the window has shown one frame for 400 ms
  "$xframes" "${2:-watch}" "$1" 400 60000 >/dev/null || true
}

# timed WINDOW X Y [AREA [QUIET_MS]]: ms from the press to the first frame of AREA (the
# results list by default) equal to the one it settles on (the pressed button itself fades
# its hover colour for a while).
timed() {
  local log=$work/frames.log t0
  "$xframes" change "$1" "${5:-$quiet}" 600000 "${4:-$results_list}" >"$log" &
  local watcher=$!
  point "$1" "$2" "$3"
  sleep 0.3  # the watcher has its first frame
  t0=$(date +%s%N)
  click
  rest "$1"
  wait "$watcher" || true
  awk -v t0="$t0" '$1 > t0 { n++; t[n] = $1; h[n] = $2 }
    END { for (i = 1; i <= n; i++) if (h[i] == h[n]) { printf "%.0f\n", (t[i] - t0) / 1e6; exit }
          print "-" }' "$log"
}

# scanning WINDOW: whether the sidebar still shows "Stop Scan" (red, even dimmed).
scanning() {
  import -window "$1" png:- | convert - +repage -crop "1x1+${stop_scan[0]}+${stop_scan[1]}" -depth 8 txt:- |
    awk -F"[(),]" 'NR == 2 { exit !($3 > $5) }'
}

# record FILE LABEL MS: prints one measurement and keeps it for the medians.
record() {
  echo "run $run: $2: $3 ms"
  [[ $3 == - ]] || echo "$3" >>"$work/$1"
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

median() { sort -n | awk '{ v[NR] = $1 } END { print NR == 0 ? "-" : (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -n | awk 'END { print NR == 0 ? "-" : $1 }'; }

# help_during_scan: one Help press while the scan still runs, timed to the dialog painted.
help_during_scan() {
  scanning "$window" || return 0
  record help "Help pressed during the scan, dialog painted" "$(timed "$window" "${help[@]}" "$help_topics" 300)"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-help-during-scan.png"
  press "$window" "${help_close[@]}"
  sleep 0.2
}

# The large tree: the results' own presses after its fast scan, then scans of it again, each
# with a Help press a little later into the scan than the last (a scan of a warm tree may be
# over within a second or two).
large_run() {
  start_program "$large_tree"
  press "$window" "${start_scan[@]}"
  settle "$window" change
  press "$window" "${start_scanning[@]}"
  "$xframes" change "$window" 3000 600000 >/dev/null || true
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-large-results.png"
  record large_next "Next to page 2 painted" "$(timed "$window" "${next[@]}")"
  press "$window" "${deselect_all[@]}"
  settle "$window" change
  record select_all "Select All to the checks painted" "$(timed "$window" "${select_all[@]}")"
  record filter "filter Documents to the results painted" "$(timed "$window" "${documents[@]}")"
  record filter "filter ALL FILES to the results painted" "$(timed "$window" "${all_files[@]}")"

  for press_number in $(seq "$helps"); do
    press "$window" "${start_scan[@]}"
    settle "$window" change
    press "$window" "${start_scanning[@]}"
    sleep "$(awk -v n="$press_number" 'BEGIN { print 0.15 * (n - 1) }')"
    help_during_scan
    while scanning "$window"; do sleep 0.2; done
    settle "$window" change
  done
  stop_program
}

: >"$work/scan" && : >"$work/next"
for file in help large_next select_all filter; do : >"$work/$file"; done
for run in $(seq "$runs"); do
  start_program "$scan_tree"
  press "$window" "${start_scan[@]}"
  settle "$window" change
  record scan "Start Scanning to results painted" "$(timed "$window" "${start_scanning[@]}")"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-results.png"
  stop_program

  start_program "$pages_tree"
  press "$window" "${start_scan[@]}"
  settle "$window" change
  press "$window" "${start_scanning[@]}"
  "$xframes" change "$window" 3000 600000 >/dev/null || true
  for page in $(seq 2 $((nexts + 1))); do
    record next "Next to page $page painted" "$(timed "$window" "${next[@]}")"
  done
  stop_program

  [[ -n $large_tree ]] && large_run
done

echo "median, Start Scanning to results painted ($(basename "$scan_tree"), goal <= 500 ms): $(median <"$work/scan") ms"
echo "median, Next to the next page painted ($(basename "$pages_tree"), goal <= 100 ms): $(median <"$work/next") ms"
if [[ -n $large_tree ]]; then
  name=$(basename "$large_tree")
  echo "median and maximum, Help pressed during the scan to the dialog painted ($name, goal <= 100 ms): $(median <"$work/help") ms, $(maximum <"$work/help") ms ($(wc -l <"$work/help") presses)"
  echo "median, Next to the next page painted ($name, goal <= 100 ms): $(median <"$work/large_next") ms"
  echo "median, a filter change to the results painted ($name, goal <= 200 ms): $(median <"$work/filter") ms"
  echo "median, Select All to the checks painted ($name, goal <= 300 ms): $(median <"$work/select_all") ms"
fi
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
