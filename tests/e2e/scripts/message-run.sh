#!/bin/sh
# Run inside xvfb-run: starts openbox and the Installer, waits for its "Message" box, reports the
# box's Motif hints, presses Return in it and prints the Installer's exit status.
. "$(dirname "$0")/find-window.sh"
start_openbox
start_and_find "Message"
echo BOX
echo "BOX_MOTIF=$(motif_hints "$wid")"
xdotool windowfocus --sync "$wid"
xdotool key Return
wait $pid
echo "STATUS=$?"
kill $wm
exit 0
