#!/bin/sh
# Run inside xvfb-run: the Installer from the welcome page through the installation type and the
# update page (which presets the installation it finds) to the end of the installation; each page is
# pressed on only once its step is marked current. Keeps a screenshot of the destination page and
# prints the Installer's exit status after Close.
. "$(dirname "$0")/find-window.sh"
start_and_find "Tarnhold II 1.8.4 Installer"
eval "$(xdotool getwindowgeometry --shell "$wid")"
top=$((Y + HEIGHT - 418))

# Polls (up to 30 s) until the dot of step $1 is blue; the screenshot stays in $out/shot.png.
wait_step() {
    wait_for 300 dot_is_blue "$1" && return 0
    echo "NO_STEP $1"
    kill -9 $pid
    exit 1
}

press_continue() {
    xdotool mousemove $((X + 557)) $((top + 392)) click 1
}

wait_step 0
press_continue
wait_step 1
press_continue
wait_step 2
cp "$out/shot.png" "$out/destination.png"
echo DESTINATION
press_continue
wait_step 4
echo SUMMARY
press_continue
wait $pid
echo "STATUS=$?"
exit 0
