#!/usr/bin/env bash
# compare.sh [--cold] DIR: times scan_bench (deep and fast) beside jdupes, rmlint and fdupes
# on the same tree, runs interleaved; prints the medians, the ratios, the peak memory of
# scan_bench, and whether the deep mode's groups equal jdupes' groups (as files, not names).
#
# Warm cache by default. --cold empties the page cache before every run of every tool
# (sync; echo 3 > /proc/sys/vm/drop_caches: needs root); the emptying is not timed.
#
# Environment: RUNS (default 5), SCAN_BENCH (default build/release/bin/scan_bench),
# PEERS (default "jdupes rmlint fdupes"; drop a slow one to save time).
set -euo pipefail

cold=0
if [[ ${1:-} == --cold ]]; then
  cold=1
  shift
fi
if [[ $# -ne 1 || ! -d $1 ]]; then
  echo "usage: $0 [--cold] DIR" >&2
  exit 2
fi
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
bench=${SCAN_BENCH:-$here/../build/release/bin/scan_bench}
runs=${RUNS:-5}
peers=${PEERS:-jdupes rmlint fdupes}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ -x $bench ]] || { echo "scan_bench not found at $bench (build the release preset)" >&2; exit 1; }
for peer in $peers; do
  command -v "$peer" >/dev/null || { echo "$peer is missing (run scripts/install-deps)" >&2; exit 1; }
done

# name -> command; every command prints to stdout, which is thrown away.
declare -A commands=(
  [deep]="$bench --mode deep $(printf %q "$dir")"
  [fast]="$bench --mode fast $(printf %q "$dir")"
  [jdupes]="jdupes -r -H -q $(printf %q "$dir")"
  [rmlint]="rmlint -T df -o fdupes:/dev/null $(printf %q "$dir")"
  [fdupes]="fdupes -r -H -q $(printf %q "$dir")"
)
tools=(deep fast $peers)

drop_caches() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}
if ((cold)); then
  drop_caches 2>/dev/null || { echo "--cold needs to write /proc/sys/vm/drop_caches (root)" >&2; exit 1; }
fi

# Wall time of one run in microseconds.
time_run() {
  local start end
  if ((cold)); then drop_caches; fi
  start=$(date +%s%N)
  (cd "$work" && eval "$1") >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm the page cache (unless cold) and every program once.
for tool in "${tools[@]}"; do time_run "${commands[$tool]}" >/dev/null; done

load=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= runs; ++run)); do
  for tool in "${tools[@]}"; do time_run "${commands[$tool]}" >>"$work/$tool.times"; done
done

declare -A medians
files=$(find "$dir" -type f | wc -l)
bytes=$(du -sb "$dir" | cut -f1)
cache=warm
if ((cold)); then cache="cold (page cache emptied before every run)"; fi
echo "tree: $dir ($files files, $bytes bytes); $runs runs each, interleaved, $cache cache"
echo "load average before the runs: $load"
echo "median wall time (s):"
for tool in "${tools[@]}"; do
  medians[$tool]=$(median <"$work/$tool.times")
  printf '  %-7s %8.3f   %s\n' "$tool" "$(awk -v m="${medians[$tool]}" 'BEGIN { print m / 1e6 }')" \
    "${commands[$tool]}"
done
echo "ratios (scan_bench / peer; below 1 is faster):"
for mode in deep fast; do
  line="  $mode:"
  for peer in $peers; do
    line+=$(awk -v a="${medians[$mode]}" -v b="${medians[$peer]}" -v p="$peer" \
      'BEGIN { printf "  %s %.3f", p, a / b }')
  done
  echo "$line"
done

for mode in deep fast; do
  kb=$(/usr/bin/time -f %M "$bench" --mode "$mode" "$dir" 2>&1 >/dev/null | tail -1)
  echo "peak memory of scan_bench --mode $mode: $((kb / 1024)) MB"
done

# Deep groups against jdupes' groups. jdupes -H lists every name of a file; the scan lists a
# file once, by the first name its walk found. So both are compared as files: each group as
# the sorted device:inode pairs of its paths, one group a line, lines sorted. A file listed
# twice in one of the scan's groups, or a jdupes group of names of one file alone, shows as
# a difference.
"$bench" --mode deep --groups-out "$work/deep.groups" "$dir" >/dev/null
jdupes -r -H -q -0 "$dir" >"$work/jdupes.raw"
python3 - "$dir" "$work/deep.groups" "$work/jdupes.raw" "$work/deep.files" "$work/jdupes.files" <<'EOF'
import os, sys
root, ours, raw, ours_out, theirs_out = sys.argv[1:6]
def file_of(path):
    info = os.lstat(path)
    return '%d:%d' % (info.st_dev, info.st_ino)
def write(lines, out):
    with open(out, 'w') as f:
        f.writelines(line + '\n' for line in sorted(lines))
lines = []
for line in open(ours, 'rb').read().split(b'\n'):
    if line:
        lines.append(' '.join(sorted(file_of(os.path.join(os.fsencode(root), p))
                                     for p in line.split(b'\t'))))
write(lines, ours_out)
lines = []
for group in open(raw, 'rb').read().split(b'\0\0'):
    files = sorted({file_of(p) for p in group.split(b'\0') if p})
    if len(files) >= 2:
        lines.append(' '.join(files))
write(lines, theirs_out)
EOF
count=$(wc -l <"$work/deep.files")
if cmp -s "$work/deep.files" "$work/jdupes.files"; then
  echo "deep groups equal jdupes' groups, names of one file counted once: yes ($count groups)"
else
  echo "deep groups equal jdupes' groups: NO (deep $count, jdupes $(wc -l <"$work/jdupes.files"))"
  diff "$work/deep.files" "$work/jdupes.files" | head -20
  exit 1
fi
