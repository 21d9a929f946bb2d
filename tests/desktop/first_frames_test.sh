#!/usr/bin/env bash
# Reads back every frame of the splash window and of the main window from the moment each
# is mapped, as fast as the display allows, until it settles: no frame may be black where
# the settled page is not (a window shown before its page has painted).
set -euo pipefail
program=$1 xframes=$2

if [[ -z ${PAIRLOOM_UNDER_XVFB:-} ]]; then
  export PAIRLOOM_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi

home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null || true; }
}
trap cleanup EXIT
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config

"$xframes" first 'Starting...' 1000 20000 >"$home/splash" &
splash_watch=$!
"$xframes" first 'Pairloom' 1000 20000 >"$home/main" &
main_watch=$!
pids+=("$splash_watch" "$main_watch")
"$program" &
pids+=($!)
wait "$splash_watch" || { echo "the splash window was not seen settling"; cat "$home/splash"; exit 1; }
wait "$main_watch" || { echo "the main window was not seen settling"; cat "$home/main"; exit 1; }

# Each frame: ms after the window was mapped, and its share of black pixels.
failed=0
for name in splash main; do
  report=$(awk '
    $1 == "mapped" { mapped = $2; next }
    { n++; t[n] = ($1 - mapped) / 1e6; black[n] = $3 }
    END {
      settled = black[n]
      for (i = 1; i <= n; i++) {
        bad = black[i] > settled + 0.2
        printf "%s %6.0f ms black %.3f\n", bad ? "BLACK" : "ok   ", t[i], black[i]
      }
      printf "%d frames, settled black share %.3f\n", n, settled
    }' "$home/$name")
  echo "$name window:"
  echo "$report"
  if grep -q '^BLACK' <<<"$report"; then
    echo "the $name window showed a frame that is not its page"
    failed=1
  fi
done
exit $failed
