#!/usr/bin/env bash
# A keyboard user's road through the real window, keys pressed from outside: Tab to "Start
# Scan" and open the scan mode dialog with Enter, Tab through it and start the scan, choose
# "Permanent Delete", open the delete confirmation with a click on Remove and Tab through
# it, then open the junk cleaner from the tool bar, Tab through it and scan. In each dialog
# Tab and Shift+Tab go round its own stops, and every stop must look different while it
# holds the focus than once the focus has moved on: the focus ring is drawn, also on the
# stop that a dialog opened from the keyboard focuses by itself, and after a dialog opened
# with the pointer. The junk scan's report takes the focus from the button that started it.
set -euo pipefail
probe=$1 shots=$2

if [[ -z ${PAIRLOOM_UNDER_XVFB:-} ]]; then
  export PAIRLOOM_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

home=$(mktemp -d)
probe_pid=
cleanup() {
  [[ -n $probe_pid ]] && { kill "$probe_pid" 2>/dev/null || true; wait "$probe_pid" 2>/dev/null || true; }
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null || true; }
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config
mkdir -p "$home/tree/a" "$home/tree/b" "$home/tree/c" "$shots"
for copy in a/one b/two c/three; do echo "the same bytes" >"$home/tree/$copy.txt"; done
# The junk scan looks at an empty temporary folder of the test's own.
export TMPDIR=$home/tmp
mkdir -p "$TMPDIR"

log=$home/focus.log
"$probe" "$home/tree" >"$log" 2>"$home/probe.err" &
probe_pid=$!
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Pairloom$' 2>/dev/null | head -1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "the main window did not show"; cat "$home/probe.err"; exit 1; }
# The pointer rests outside the window, so that no control shows its hover colour.
xdotool mousemove 0 0
sleep 1

fail() { echo "FAIL: $*"; echo "focus moves:"; cat "$log"; exit 1; }

focus_line() { grep '^focus ' "$log" | tail -1 || true; }
focus_name() { focus_line | cut -d' ' -f7-; }

# press KEY: presses it and waits until the focus has moved (or 3 s have passed).
press() {
  local before
  before=$(grep -c '^focus ' "$log" || true)
  xdotool key --window "$window" "$1"
  for _ in $(seq 30); do
    (($(grep -c '^focus ' "$log" || true) > before)) && return 0
    sleep 0.1
  done
  return 1
}

# tab_to NAME: Tab until the control of that name holds the focus.
tab_to() {
  for _ in $(seq 60); do
    [[ $(focus_name) == "$1" ]] && return 0
    press Tab || true
  done
  fail "Tab never reached \"$1\""
}

shoot() { sleep 0.3; import -window "$window" "$1"; }

# pixels_differ SHOT_A SHOT_B X Y W H: the number of pixels that differ around that box.
pixels_differ() {
  local x=$(($3 - 4)) y=$(($4 - 4)) w=$(($5 + 8)) h=$(($6 + 8))
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage "$home/a.png"
  convert "$2" -crop "${w}x${h}+${x}+${y}" +repage "$home/b.png"
  compare -metric AE "$home/a.png" "$home/b.png" null: 2>&1 || true
}

# tab_around DIALOG: from the stop the dialog holds now, Tab once around all its stops, then
# Shift+Tab once around them the other way.
tab_around() {
  local dialog=$1 stops=() first
  first=$(focus_line)
  stops+=("$first")
  shoot "$home/stop-0.png"
  for i in $(seq 1 12); do
    press Tab || fail "Tab moved no focus in the $dialog"
    shoot "$home/stop-$i.png"
    [[ $(focus_line) == "$first" ]] && break
    stops+=("$(focus_line)")
  done
  [[ $(focus_line) == "$first" ]] || fail "Tab did not come round in the $dialog"
  ((${#stops[@]} >= 2)) || fail "the $dialog has fewer than two stops"
  for ((i = ${#stops[@]} - 1; i >= 0; i--)); do
    press shift+Tab || fail "Shift+Tab moved no focus in the $dialog"
    [[ $(focus_line) == "${stops[$i]}" ]] ||
      fail "Shift+Tab went to \"$(focus_name)\" instead of \"$(cut -d' ' -f7- <<<"${stops[$i]}")\" in the $dialog"
  done
  cp "$home/stop-0.png" "$shots/focus-${dialog// /-}.png"
  for i in "${!stops[@]}"; do
    read -r _ x y w h in_dialog name <<<"${stops[$i]}"
    ((in_dialog == 1)) || fail "\"$name\" lies outside the $dialog"
    changed=$(pixels_differ "$home/stop-$i.png" "$home/stop-$((i + 1)).png" "$x" "$y" "$w" "$h")
    echo "$dialog: \"$name\" at $x,$y ${w}x$h: $changed pixels differ once the focus moves on"
    ((changed >= 2 * (w + h))) || fail "\"$name\" in the $dialog shows no focus ring"
  done
}

tab_to "Start Scan"
press Return || fail "Enter on Start Scan focused nothing"
tab_around "scan mode dialog"

tab_to "Start Scanning"
press Return || true
sleep 2  # three small files: the scan is over long before this
tab_to "Move to Bin"
press Return || true
tab_to "Permanent Delete"
press Return || true
tab_to "Remove"
read -r _ x y w h _ <<<"$(focus_line)"
# The click must move the focus itself, as a pointer user's does.
press Tab || true
xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
sleep 0.5
xdotool mousemove 0 0
press Tab || fail "Tab moved no focus in the delete confirmation"
tab_around "delete confirmation"

tab_to "Cancel"
press Return || true
[[ -f $home/tree/b/two.txt && -f $home/tree/c/three.txt && -f $home/tree/a/one.txt ]] ||
  fail "a file was deleted"

tab_to "Clean Junk Files"
press Return || fail "Enter on Clean Junk Files focused nothing"
tab_around "junk cleaner"
tab_to "Scan for Junk"
press Return || fail "the junk scan took the focus out of the junk cleaner"
for _ in $(seq 30); do
  [[ $(focus_name) == "Rescan" ]] && break
  sleep 0.1
done
read -r _ _ _ _ _ in_dialog name <<<"$(focus_line)"
[[ $in_dialog == 1 && $name == "Rescan" ]] || fail "after the junk scan the focus is on \"$name\", not on Rescan"
shoot "$shots/focus-junk-cleaner-report.png"
echo "every stop of the three dialogs shows the focus ring, both ways round"
