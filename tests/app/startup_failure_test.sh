#!/usr/bin/env bash
# Start-up that cannot have what it needs (threads, memory) ends with its message and status
# 101, never with an abort. The address-space limit is raised step by step: at the lowest
# limits the program's libraries cannot even be loaded and initialised (status 127, or a
# library's own trap or abort in its initialiser before main; nothing of the program runs,
# and no C++ exception escapes, so "terminate called" never shows); from the first start-up
# failure on, every run must end 101 with a message, until the limit is high enough to reach
# the missing display. No run may abort, and the thread failures must be among the runs.
set -uo pipefail
program=$1
reached_main=0 thread_failures=0
for ((limit = 200000; limit <= 1200000; limit += 4000)); do
  output=$( (ulimit -v $limit; env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 "$program") 2>&1)
  status=$?
  if [[ $output == *"terminate called"* || ($status -eq 134 && $reached_main -eq 1) ]]; then
    echo "limit $limit: aborted: $output"
    exit 1
  fi
  if [[ $status -eq 101 ]]; then
    reached_main=1
    [[ -n $output ]] || { echo "limit $limit: status 101 without a message"; exit 1; }
    [[ $output == *"unable to create"* ]] && thread_failures=$((thread_failures + 1))
    if [[ $output == *"cannot open a display"* ]]; then
      echo "start-up failures up to ${limit} KiB: $thread_failures thread failures, all status 101"
      [[ $thread_failures -gt 0 ]] || { echo "no run failed to create a thread"; exit 1; }
      exit 0
    fi
  elif [[ $reached_main -eq 1 ]]; then
    echo "limit $limit: status $status: $output"
    exit 1
  fi
done
echo "the program never reached the missing display"
exit 1
