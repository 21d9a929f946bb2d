#!/usr/bin/env bash
# window_bench.sh TREE...: times the real program's window under Xvfb on each tree, measured
# from outside by the pixels it shows, and its peak memory. Each run on a tree, fast mode:
#   - the press on "Start Scanning" to the results settled, beside the engine alone
#     (scan_bench --mode fast --scan-only, the mean of a scan just before and one just
#     after), and their ratio;
#   - the filter chip "Documents", then "ALL FILES" (which selects every copy again);
#   - "Next", NEXTS times from page 1, then (untimed) on to the pages that hold a group of 100
#     files or more, and LARGE_NEXTS times more into those, counted apart; then "Select All"
#     after "Deselect All";
#   - the peak memory (VmHWM) of the program and of its web process, after the rows above and
#     again once the Remove run's action is over (the action expands the selection);
#   - on a hard-linked copy of the tree (cp -al into a scratch folder; its groups are
#     checked to equal the tree's once), "Permanent Delete": the press on "Remove" to the
#     confirmation settled, and the press on "Yes, Delete" (with every copy but the first of
#     every group selected) to the first frame of the progress overlay. The copy's links are
#     what the action deletes; the tree's file count is checked unchanged at the end. The
#     copy and its removal are written back to the disk (sync) before the next press.
# "Settled" is the first frame of the results area (right of the sidebar) equal to the frame
# it settles on, nothing changing for QUIET_MS after it. Make the trees with make_tree.py
# beside this script (see its header), e.g.
#   python3 bench/make_tree.py T250K --files 250000
#   python3 bench/make_tree.py T1M --files 1000000 --dirs 40000 --target-bytes 3G
# The machine should be otherwise idle; the summary quotes the core count and the load.
#
# Environment: RUNS (default 3), NEXTS (default 4), LARGE_NEXTS (default 2), REMOVE (0 skips the
# Remove rows), HELPS (Help presses during scans, timed to the dialog painted, one a scan,
# default 0), DISPLAY_NUMBER (default 47), PAIRLOOM (default build/release/bin/pairloom),
# XFRAMES (default build/release/bin/pairloom-test-xframes), SCAN_BENCH (default
# build/release/bin/scan_bench), HEADLESS (default build/release/bin/pairloom-headless),
# QUIET_MS and SCAN_QUIET_MS (default 2000 and 2000; 8000 and 15000 on a tree of more than
# 500,000 files, where the page stops painting for seconds at a time), SHOTS (a folder for
# screenshots), SCRATCH (where the copies go, on the trees' file system; default a temporary
# folder), LIMIT_MS (the longest any wait for the window lasts, default 120000), SELECT_ALL and
# DESELECT_ALL ("X Y" in the window; by default read from the window after each scan).
# A press that changes nothing within LIMIT_MS is named on standard error: its position in the
# window has most likely moved.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 TREE..." >&2
  exit 2
fi
for tree in "$@"; do [[ -d $tree ]] || { echo "$tree is not a folder" >&2; exit 2; }; done
here=$(cd "$(dirname "$0")" && pwd)
program=${PAIRLOOM:-$here/../build/release/bin/pairloom}
xframes=${XFRAMES:-$here/../build/release/bin/pairloom-test-xframes}
scan_bench=${SCAN_BENCH:-$here/../build/release/bin/scan_bench}
headless=${HEADLESS:-$here/../build/release/bin/pairloom-headless}
runs=${RUNS:-3} nexts=${NEXTS:-4} large_nexts=${LARGE_NEXTS:-2} helps=${HELPS:-0} remove=${REMOVE:-1}
display=:${DISPLAY_NUMBER:-47} limit_ms=${LIMIT_MS:-120000}
for tool in "$program" "$xframes" "$scan_bench" "$headless"; do
  [[ -x $tool ]] || { echo "$tool is missing (build the release preset)" >&2; exit 1; }
done
command -v xdotool >/dev/null || { echo "xdotool is missing (run scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid= app_pid= watcher_pid= scratch=
cleanup() {
  [[ -n $watcher_pid ]] && kill "$watcher_pid" 2>/dev/null
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [[ -n $scratch ]] && rm -rf "$scratch"
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work" 2>/dev/null; } || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Where the page puts its buttons and its results in the 800 x 600 window. "Select All" and
# "Deselect All" follow the group count's text, so they are read from the window (links_band).
start_scan=(100 542) fast_scan=(295 335) start_scanning=(548 448) next=(757 577)
resting=(400 12) results_area=222,90,578,510
help=(610 60) help_close=(727 69) help_topics=60,100,180,200 stop_scan=(30 542)
select_all=(421 118) deselect_all=(488 118) links_band=(222 111 318 14)
documents=(58 275) all_files=(110 237)
action_picker=(617 110) permanent_delete=(594 201) remove_button=(740 110) yes_delete=(529 437)
# The progress overlay's ring spinner (or its "Done" once the action is over), in mac-blue,
# which the confirmation has not.
spinner_area=330,260,140,190 spinner_colour=007aff

point() { xdotool mousemove --sync --window "$1" "$2" "$3"; }  # point WINDOW X Y
click() { xdotool mousedown 1 mouseup 1; }
rest() { xdotool mousemove --window "$1" "${resting[@]}"; }  # away from what changes
press() { point "$@"; click; rest "$1"; }  # press WINDOW X Y

settle() {  # settle WINDOW: waits until the window has shown one frame a while
  "$xframes" watch "$1" 400 "$limit_ms" >/dev/null || echo "the window never stood still for 400 ms" >&2
}

# first_frame LOG: waits until a watcher writing LOG has read its first frame, so that a press
# made after it cannot come before what the watcher compares with.
first_frame() {
  local _
  for _ in $(seq 200); do [[ -s $1 ]] && return; sleep 0.05; done
  echo "the frame watcher read no frame in 10 s" >&2
}

# missed LOG WHAT X Y: whether a watcher's LOG saw no change, which it names on standard error.
missed() {
  [[ $(wc -l <"$1") -lt 2 ]] || return 1
  echo "$name, run $run: the press on $2 at ($3, $4) changed nothing within $limit_ms ms; has it moved?" >&2
}

# pressed WINDOW X Y WHAT [AREA [QUIET_MS]]: presses and waits until AREA (the whole window by
# default) has changed and then stood still for QUIET_MS (default 400); fails when nothing changed.
pressed() {
  local log=$work/pressed.log
  : >"$log"
  "$xframes" change "$1" "${6:-400}" "$limit_ms" ${5:+"$5"} >"$log" &
  watcher_pid=$!
  first_frame "$log"
  press "$1" "$2" "$3"
  wait "$watcher_pid" || true
  watcher_pid=
  ! missed "$log" "$4" "$2" "$3"
}

# timed WHAT WINDOW X Y [AREA [QUIET_MS]]: ms from the press to the first frame of AREA (the
# results area by default) equal to the one it settles on (the pressed button itself fades
# its hover colour for a while); "-" when nothing changed.
timed() {
  local what=$1 log=$work/frames.log t0
  shift
  : >"$log"
  "$xframes" change "$1" "${5:-$quiet}" "$limit_ms" "${4:-$results_area}" >"$log" &
  watcher_pid=$!
  first_frame "$log"
  point "$1" "$2" "$3"
  sleep 0.3  # the hover colour has come in
  t0=$(date +%s%N)
  click
  rest "$1"
  wait "$watcher_pid" || true
  watcher_pid=
  missed "$log" "$what" "$2" "$3" || true
  # A page that stops painting for longer than the quiet time while it works has not
  # settled: watch on while the program or its web process still burns processor time.
  local rounds=0
  while busy && [[ $((rounds += 1)) -le 20 ]]; do
    "$xframes" watch "$1" "${5:-$quiet}" "$limit_ms" "${4:-$results_area}" >>"$log" ||
      { echo "$name, run $run: after $what the window kept changing for $limit_ms ms" >&2; break; }
  done
  # How it got there, for the record line: the first change, and how many frames it showed.
  awk -v t0="$t0" -v rounds="$((rounds - 1))" '$1 > t0 { n++; t[n] = $1 }
    END { if (n) printf "first change at %.0f ms, %d frames", (t[1] - t0) / 1e6, n
          if (rounds > 0) printf ", busy after %d quiet times", rounds }' "$log" >"$work/detail"
  awk -v t0="$t0" '$1 > t0 { n++; t[n] = $1; h[n] = $2 }
    END { for (i = 1; i <= n; i++) if (h[i] == h[n]) { printf "%.0f\n", (t[i] - t0) / 1e6; exit }
          print "-" }' "$log"
}

# timed_overlay WINDOW X Y: ms from the press to the first frame showing the progress
# overlay's spinner; "-" when none showed within a minute.
timed_overlay() {
  local log=$work/overlay.log t0
  : >"$log"
  "$xframes" change "$1" 60000 60000 "$spinner_area" "$spinner_colour" >"$log" &
  watcher_pid=$!
  first_frame "$log"
  point "$1" "$2" "$3"
  sleep 0.3
  t0=$(date +%s%N)
  click
  rest "$1"
  local shown=-
  for _ in $(seq 600); do
    shown=$(awk -v t0="$t0" '$1 > t0 && $4 > 0.01 { printf "%.0f\n", ($1 - t0) / 1e6; found = 1; exit }
      END { if (!found) print "-" }' "$log")
    [[ $shown != - ]] && break
    sleep 0.1
  done
  kill "$watcher_pid" 2>/dev/null || true
  wait "$watcher_pid" 2>/dev/null || true
  watcher_pid=
  echo "$shown"
}

# scanning WINDOW: whether the sidebar still shows "Stop Scan" (red, even dimmed).
scanning() {
  import -window "$1" png:- | convert - +repage -crop "1x1+${stop_scan[0]}+${stop_scan[1]}" -depth 8 txt:- |
    awk -F"[(),]" 'NR == 2 { exit !($3 > $5) }'
}

# record FILE LABEL VALUE [UNIT]: prints one measurement and keeps it for the summary.
record() {
  local detail=
  [[ -s $work/detail ]] && detail=" ($(cat "$work/detail"))"
  : >"$work/detail"
  echo "$name, run $run: $2: $3 ${4:-ms}$detail"
  [[ $3 == - ]] || echo "$3" >>"$work/$name.$1"
}

start_program() {  # start_program TREE: sets $window to the main window once it is shown
  local home=$work/home-$RANDOM
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
    "$program" "$1" >"$work/program.log" 2>&1 &
  app_pid=$!
  window=
  for _ in $(seq 300); do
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

# busy: whether the program and its web process together used more than 6 % of a core
# over half a second.
busy() {
  local pids=("$app_pid") web before after
  web=$(web_process)
  [[ -n $web ]] && pids+=("$web")
  before=$(cpu_ticks "${pids[@]}")
  sleep 0.5
  after=$(cpu_ticks "${pids[@]}")
  [[ $((after - before)) -gt $(($(getconf CLK_TCK) * 3 / 100)) ]]
}
cpu_ticks() {  # cpu_ticks PID...: user and system time of the processes, in clock ticks
  local pid total=0
  for pid in "$@"; do
    total=$((total + $(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 }' || echo 0)))
  done
  echo "$total"
}

peak_mb() { awk '/^VmHWM:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$1/status"; }
web_process() { ps --ppid "$app_pid" -o pid=,comm= | awk '$2 ~ /^WebKitWebProc/ { print $1; exit }'; }

open_mode_dialog() {  # with Fast Scan chosen
  pressed "$window" "${start_scan[@]}" "Start Scan" || true
  press "$window" "${fast_scan[@]}"  # chosen already, as a rule: nothing need change
  settle "$window"
}

# header_links: reads where "Select All" (the one run of blue text on the results header's
# second line) and "Deselect All" (the grey text after it) are now; SELECT_ALL and DESELECT_ALL
# win when set. Keeps the last positions, named on standard error, when neither shows.
header_links() {
  if [[ -n ${SELECT_ALL:-} && -n ${DESELECT_ALL:-} ]]; then
    read -r -a select_all <<<"$SELECT_ALL"
    read -r -a deselect_all <<<"$DESELECT_ALL"
    return
  fi
  local found
  found=$(import -window "$window" png:- |
    convert - +repage -crop "${links_band[2]}x${links_band[3]}+${links_band[0]}+${links_band[1]}" -depth 8 txt:- |
    awk -F'[ ,:()]+' -v x0="${links_band[0]}" -v y="$((links_band[1] + links_band[3] / 2))" -v w="${links_band[2]}" '
      NR > 1 { if ($5 > $3 + 80) blue[$1] = 1; else if ($3 < 170 && $3 - $5 < 30 && $5 - $3 < 30) grey[$1] = 1 }
      END {
        bl = -1; gl = -1
        for (x = 0; x < w; x++) if (x in blue) { if (bl < 0) bl = x; br = x }
        if (bl < 0) exit
        for (x = br + 1; x < w; x++) if (x in grey) { if (gl < 0) gl = x; else if (x - gr > 9) break; gr = x }
        if (gl < 0) exit
        print x0 + int((bl + br) / 2), y, x0 + int((gl + gr) / 2), y
      }') || true
  if [[ -z $found ]]; then
    echo "$name, run $run: no Select All in the results header; pressing it at (${select_all[*]}) and Deselect All at (${deselect_all[*]})" >&2
    return
  fi
  read -r -a select_all <<<"${found% * *}"
  read -r -a deselect_all <<<"${found#* * }"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR == 0 ? "-" : (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print NR == 0 ? "-" : lo "-" hi }'; }
file_count() { find "$1" -type f | wc -l; }

# page_largest TREE: for each page of 50 groups after a fast scan, the file count of its
# largest group, one line a page, from the headless host.
page_largest() {
  python3 - "$headless" "$1" <<'EOF'
import os, sys, tempfile
sys.path.insert(0, os.environ["BENCH_DIR"])
from host_memory import Host
with tempfile.TemporaryDirectory() as home:
    host = Host(sys.argv[1], home)
    host.call("event.listen", {"event": "scan_complete"})
    host.call("advanced_scan", {"path": os.path.abspath(sys.argv[2]), "mode": "fast",
                                "exclusions": [], "fileTypes": ["all"]})
    host.wait_for(lambda m: m.get("event") == "scan_complete")
    page = 1
    while True:
        got = host.call("get_scan_page_by_folder", {"page": page, "pageSize": 50, "fileTypes": ["all"]})
        if not got["groups"]:
            break
        print(max(len(group["names"]) for group in got["groups"]))
        page += 1
    host.end()
EOF
}

# help_during_scan: one Help press while the scan still runs, timed to the dialog painted.
help_during_scan() {
  scanning "$window" || return 0
  record help "Help pressed during the scan, dialog painted" "$(timed Help "$window" "${help[@]}" "$help_topics" 300)"
  press "$window" "${help_close[@]}"
  sleep 0.2
}

# timed_next PAGE FILE: one Next press, to PAGE, timed; the page's largest group in the label.
timed_next() {
  local largest ms
  largest=$(sed -n "${1}p" "$work/$name.pages")
  ms=$(timed Next "$window" "${next[@]}")
  record "$2" "Next to page $1 (largest group ${largest:-?} files) settled" "$ms"
}

engine_ms() {  # the engine's fast scan of the tree alone, in ms
  "$scan_bench" --mode fast --scan-only "$tree" |
    sed -E 's/.*"scan_seconds": *([0-9.]+).*/\1/' | awk '{ printf "%.0f\n", $1 * 1000 }'
}

# One run on a tree: every row but Remove, then the peak memory.
results_run() {
  local engine before after scan
  start_program "$tree"
  open_mode_dialog
  # The engine just before and just after the window's scan, so that a load that changes
  # meanwhile weighs on both sides of the ratio alike.
  before=$(engine_ms)
  scan=$(timed "Start Scanning" "$window" "${start_scanning[@]}" "$results_area" "$scan_quiet")
  record scan "Start Scanning to the results settled" "$scan"
  after=$(engine_ms)
  engine=$(((before + after) / 2))
  record engine "engine alone (scan_bench --scan-only; $before ms before, $after ms after)" "$engine"
  [[ $scan == - ]] || record ratio "Start Scanning / engine" "$(awk -v a="$scan" -v b="$engine" 'BEGIN { printf "%.2f", a / b }')" x
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-$name-results.png"
  header_links

  record documents "filter Documents to the results settled" "$(timed Documents "$window" "${documents[@]}")"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-$name-documents.png"
  record all_files "filter ALL FILES to the results settled" "$(timed "ALL FILES" "$window" "${all_files[@]}")"

  local page first_large last_page
  last_page=$(wc -l <"$work/$name.pages")
  for page in $(seq 2 $((nexts + 1))); do
    timed_next "$page" next
  done
  # Then on, untimed, to the pages of the largest groups, which come last (small files).
  first_large=$(awk '$1 >= 100 { print NR; exit }' "$work/$name.pages")
  if [[ -n $first_large && $large_nexts -gt 0 ]]; then
    for page in $(seq $((nexts + 2)) $((first_large - 1))); do
      pressed "$window" "${next[@]}" "Next (to page $page)" "$results_area" 1000 || true
    done
    "$xframes" watch "$window" "$quiet" "$limit_ms" "$results_area" >/dev/null ||
      echo "$name, run $run: page $((first_large - 1)) kept changing for $limit_ms ms" >&2
    for page in $(seq "$((first_large > nexts + 2 ? first_large : nexts + 2))" \
      "$((first_large + large_nexts - 1 < last_page ? first_large + large_nexts - 1 : last_page))"); do
      timed_next "$page" next_large
    done
  fi

  pressed "$window" "${deselect_all[@]}" "Deselect All" "$results_area" "$quiet" || true
  record select_all "Select All (after Deselect All) to the checks settled" "$(timed "Select All" "$window" "${select_all[@]}")"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-$name-select-all.png"

  local web
  web=$(web_process)
  record program_mb "peak memory of the program (VmHWM)" "$(peak_mb "$app_pid")" MB
  [[ -n $web ]] && record web_mb "peak memory of its web process (VmHWM)" "$(peak_mb "$web")" MB

  for press_number in $(seq "$helps"); do
    open_mode_dialog
    press "$window" "${start_scanning[@]}"
    sleep "$(awk -v n="$press_number" 'BEGIN { print 0.15 * (n - 1) }')"
    help_during_scan
    local waited=0
    while scanning "$window" && [[ $((waited += 200)) -le $limit_ms ]]; do sleep 0.2; done
    "$xframes" watch "$window" "$scan_quiet" "$limit_ms" "$results_area" >/dev/null || true
  done
  stop_program
}

# One Remove run on a hard-linked copy of the tree: the action deletes the copy's links only.
remove_run() {
  scratch=$(mktemp -d "${SCRATCH:-$work}/copy-XXXXXX")
  cp -al "$tree" "$scratch/tree"
  # The copy's million links are written back for seconds after cp returns: done first, so
  # that no press waits on the disk behind the bench's own copy.
  sync
  if [[ ! -f $work/$name.copy_checked ]]; then
    "$scan_bench" --mode fast --groups-out "$work/groups-tree" "$tree" >/dev/null
    "$scan_bench" --mode fast --groups-out "$work/groups-copy" "$scratch/tree" >/dev/null
    cmp -s "$work/groups-tree" "$work/groups-copy" ||
      { echo "the hard-linked copy of $tree has other groups than the tree" >&2; exit 1; }
    touch "$work/$name.copy_checked"
  fi
  start_program "$scratch/tree"
  open_mode_dialog
  pressed "$window" "${start_scanning[@]}" "Start Scanning" "$results_area" "$scan_quiet" || true
  # Remove is drawn only once the scan is over, and the page may still be at work on it.
  local rounds=0
  while { scanning "$window" || busy; } && [[ $((rounds += 1)) -le 20 ]]; do
    "$xframes" watch "$window" "$scan_quiet" "$limit_ms" "$results_area" >/dev/null || break
  done
  # Without "Permanent Delete" chosen, Yes would act otherwise than the row says.
  if ! pressed "$window" "${action_picker[@]}" "the action picker" ||
    ! pressed "$window" "${permanent_delete[@]}" "Permanent Delete"; then
    echo "$name, run $run: no Remove rows this run" >&2
    stop_program
    rm -rf "$scratch"
    scratch=
    return
  fi
  record remove "Remove to the confirmation settled" "$(timed Remove "$window" "${remove_button[@]}" "$results_area")"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-$name-confirmation.png"
  record yes_delete "Yes, Delete to the progress overlay's first frame" "$(timed_overlay "$window" "${yes_delete[@]}")"
  [[ $run -eq 1 && -n ${SHOTS:-} ]] && import -window "$window" "$SHOTS/window-bench-$name-overlay.png"
  # The action expands the selection in the program: its peak may come only now.
  "$xframes" watch "$window" "$quiet" "$limit_ms" >/dev/null || true
  local web
  web=$(web_process)
  record program_mb_remove "peak memory of the program (VmHWM), Remove run" "$(peak_mb "$app_pid")" MB
  [[ -n $web ]] && record web_mb_remove "peak memory of its web process (VmHWM), Remove run" "$(peak_mb "$web")" MB
  stop_program
  rm -rf "$scratch"
  sync
  scratch=
}

summary=$work/summary
row() {  # row NAME FILE FIGURE GOAL [UNIT]
  local file=$work/$1.$2 unit=${5:-ms}
  [[ -f $file ]] || : >"$file"
  printf '%-8s | %-58s | %8s | %-16s | %s\n' "$1" "$3" "$(median <"$file")" "$(range <"$file") $unit" "$4" >>"$summary"
}

export BENCH_DIR=$here
for tree_argument in "$@"; do
  tree=$(cd "$tree_argument" && pwd)
  name=$(basename "$tree")
  files_before=$(file_count "$tree")
  if [[ $files_before -gt 500000 ]]; then
    quiet=${QUIET_MS:-8000} scan_quiet=${SCAN_QUIET_MS:-15000} goals=(300 300)
  else
    quiet=${QUIET_MS:-2000} scan_quiet=${SCAN_QUIET_MS:-2000} goals=(200 260)
  fi
  page_largest "$tree" >"$work/$name.pages"
  echo "$name: $files_before files, $(wc -l <"$work/$name.pages") pages of 50 groups; the pages holding a group of 100 files or more: $(awk '$1 >= 100 { printf "%d ", NR }' "$work/$name.pages" | cut -c1-120)"
  for run in $(seq "$runs"); do
    results_run
    [[ $remove == 0 ]] || remove_run
  done
  files_after=$(file_count "$tree")
  [[ $files_after -eq $files_before ]] ||
    { echo "$tree held $files_before files and holds $files_after now" >&2; exit 1; }
  echo "$name: still $files_after files"

  row "$name" engine "engine alone, scan_bench --mode fast --scan-only" "-"
  row "$name" scan "Start Scanning to the settled results" "-"
  row "$name" ratio "Start Scanning / engine" "<= 1.5 x" x
  row "$name" documents "a filter chip (DOCUMENTS)" "<= 200 ms"
  row "$name" all_files "back to ALL FILES" "<= 300 ms"
  row "$name" next "Next" "<= 100 ms"
  row "$name" next_large "Next, to a page holding a group of 100+ files" "<= 100 ms"
  row "$name" select_all "Select All (after Deselect All)" "<= 300 ms"
  if [[ $remove != 0 ]]; then
    row "$name" remove "Remove (Permanent Delete) to the confirmation" "-"
    row "$name" yes_delete "Yes, Delete to the overlay's first frame" "<= 100 ms"
  fi
  row "$name" program_mb "peak memory of the program (VmHWM)" "<= ${goals[0]} MB" MB
  row "$name" web_mb "peak memory of its web process (VmHWM)" "<= ${goals[1]} MB" MB
  if [[ $remove != 0 ]]; then
    row "$name" program_mb_remove "peak memory of the program, Remove run" "<= ${goals[0]} MB" MB
    row "$name" web_mb_remove "peak memory of its web process, Remove run" "<= ${goals[1]} MB" MB
  fi
  [[ $helps -gt 0 ]] && row "$name" help "Help pressed during the scan, dialog painted" "<= 100 ms"
done

echo
printf '%-8s | %-58s | %8s | %-16s | %s\n' tree figure median range goal
cat "$summary"
echo "machine: $(nproc) cores; load average at start $load_at_start, at end $(cut -d' ' -f1-3 /proc/loadavg); $runs runs a tree"
