#!/bin/sh
# Run inside xvfb-run: starts the Installer, waits (polling) until the window has painted the blue
# dot of the first step, prints its geometry and takes a screenshot of the screen.
. "$(dirname "$0")/find-window.sh"
start_and_find "Tarnhold II 1.8.4 Installer"
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "NAME=$(xdotool getwindowname "$wid")"
echo "X=$X"
echo "Y=$Y"
echo "WIDTH=$WIDTH"
echo "HEIGHT=$HEIGHT"
wait_for dot_is_blue 0
kill -0 $pid && echo RUNNING
kill -9 $pid
exit 0
