#!/usr/bin/env bash
# compare.sh [--cold] [--make SHAPE] DIR: times scan_bench's scan (deep and fast) beside
# jdupes, rmlint and fdupes on the same tree, runs interleaved; prints the medians of wall
# time and CPU time, the ratios, the peak memory of scan_bench and of the headless host
# (host_memory.py), the read-back of every group as page JSON (apart from the scan), and
# whether the deep mode's groups equal jdupes' groups (as files, not names).
#
# scan_bench runs with --scan-only: the process ends at scan_complete, so its wall time, CPU
# time and peak memory are the scan's, as the peers' are theirs.
#
# Warm cache by default. --cold empties the page cache before every run of every tool
# (sync; echo 3 > /proc/sys/vm/drop_caches: needs root); the emptying is not timed.
#
# --make SHAPE first makes DIR unless it exists, as one of the trees the goals are set on:
#   many      60,000 files of every kind (make_tree.py --files 60000)
#   small     300,000 files, mostly a few KB (make_tree.py --files 300000)
#   million   1,000,000 files (make_tree.py --files 1000000 --target-bytes 3G)
#   large     40 files of 200-600 MB in pairs: copies, pairs differing only in the last
#             byte, pairs differing only in the first byte (make_tree.py --large; ~16 GB)
# Any other tree make_tree.py makes (see its header) is measured the same way.
#
# Environment: RUNS (default 5), SCAN_BENCH (default build/release/bin/scan_bench),
# PEERS (default "jdupes rmlint fdupes"; drop a slow one to save time).
set -euo pipefail

cold=0
shape=
while [[ $# -gt 1 ]]; do
  case $1 in
    --cold) cold=1; shift ;;
    --make) shape=$2; shift 2 ;;
    *) break ;;
  esac
done
usage() {
  echo "usage: $0 [--cold] [--make many|small|million|large] DIR" >&2
  exit 2
}
[[ $# -eq 1 ]] || usage
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
if [[ -n $shape && ! -e $dir ]]; then
  make_tree=$here/make_tree.py
  case $shape in
    many) python3 "$make_tree" "$dir" --files 60000 ;;
    small) python3 "$make_tree" "$dir" --files 300000 ;;
    million) python3 "$make_tree" "$dir" --files 1000000 --target-bytes 3G ;;
    large) python3 "$make_tree" "$dir" --large ;;
    *) usage ;;
  esac
fi
[[ -d $dir ]] || usage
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
  [deep]="$bench --scan-only --mode deep $(printf %q "$dir")"
  [fast]="$bench --scan-only --mode fast $(printf %q "$dir")"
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

# Wall time of one run in microseconds; its CPU time (user + system, seconds) is appended to
# $work/$2.cpu when a name is given.
time_run() {
  local start end
  if ((cold)); then drop_caches; fi
  start=$(date +%s%N)
  (cd "$work" && eval "/usr/bin/time -f '%U %S' -o $work/last.cpu $1") >/dev/null 2>&1
  end=$(date +%s%N)
  if [[ -n ${2:-} ]]; then awk '{ print $1 + $2 }' "$work/last.cpu" >>"$work/$2.cpu"; fi
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm the page cache (unless cold) and every program once.
for tool in "${tools[@]}"; do time_run "${commands[$tool]}" >/dev/null; done

load=$(cut -d' ' -f1-3 /proc/loadavg)
for ((run = 1; run <= runs; ++run)); do
  for tool in "${tools[@]}"; do time_run "${commands[$tool]}" "$tool" >>"$work/$tool.times"; done
done

declare -A medians
files=$(find "$dir" -type f | wc -l)
bytes=$(du -sb "$dir" | cut -f1)
cache=warm
if ((cold)); then cache="cold (page cache emptied before every run)"; fi
echo "tree: $dir ($files files, $bytes bytes); $runs runs each, interleaved, $cache cache"
echo "load average before the runs: $load, after: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
declare -A cpu
echo "median wall time (s), median CPU time (user + system, s):"
for tool in "${tools[@]}"; do
  medians[$tool]=$(median <"$work/$tool.times")
  cpu[$tool]=$(median <"$work/$tool.cpu")
  printf '  %-7s %8.3f %8.2f   %s\n' "$tool" \
    "$(awk -v m="${medians[$tool]}" 'BEGIN { print m / 1e6 }')" "${cpu[$tool]}" "${commands[$tool]}"
done
echo "ratios (scan_bench / peer; below 1 is faster), wall time and CPU time:"
for mode in deep fast; do
  line="  $mode:"
  for peer in $peers; do
    line+=$(awk -v a="${medians[$mode]}" -v b="${medians[$peer]}" -v c="${cpu[$mode]}" \
      -v d="${cpu[$peer]}" -v p="$peer" \
      'BEGIN { printf "  %s %.3f (CPU %.2f)", p, a / b, (d > 0 ? c / d : 0) }')
  done
  echo "$line"
done

for mode in deep fast; do
  kb=$(/usr/bin/time -f %M "$bench" --scan-only --mode "$mode" "$dir" 2>&1 >/dev/null | tail -1)
  echo "peak memory of scan_bench --mode $mode: $((kb / 1024)) MB"
done
host=$(dirname "$bench")/pairloom-headless
if [[ -x $host ]]; then
  echo "the headless host through a deep scan (peak as VmHWM, and by tenth of the scan):"
  echo "  $(python3 "$here/host_memory.py" --host "$host" "$dir")"
fi

# Deep groups against jdupes' groups. jdupes -H and the scan both list every name of a file.
# Both are compared as files: each group as the sorted device:inode pairs of its paths, each
# once, one group a line, lines sorted; names of one file alone are no group on either side.
"$bench" --mode deep --groups-out "$work/deep.groups" "$dir" >"$work/deep.json"
python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))
print("read-back of every group as page JSON, apart from the scan: %.3f s (%d groups, %d files)"
      % (r["read_back_seconds"], r["groups"], r["files"]))' "$work/deep.json"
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
        lines.append(' '.join(sorted({file_of(os.path.join(os.fsencode(root), p))
                                      for p in line.split(b'\t')})))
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
