#!/usr/bin/env bash
# Without a display the program cannot start: it says so and ends with status 101. GTK is
# held to X11, which would otherwise try a Wayland compositor's default socket.
set -uo pipefail
program=$1
output=$(env -u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11 "$program" 2>&1)
status=$?
echo "status $status: $output"
[[ $status -eq 101 ]] || { echo "expected exit status 101"; exit 1; }
[[ $output == *"error while running the application"* ]] || { echo "no failure message"; exit 1; }
