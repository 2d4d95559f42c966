#!/bin/sh
# Run inside xvfb-run: starts the Installer, waits for its "Message" box, presses Return in it and
# prints the Installer's exit status.
. "$(dirname "$0")/find-window.sh"
start_and_find "Message"
echo BOX
xdotool windowfocus --sync "$wid"
xdotool key Return
wait $pid
echo "STATUS=$?"
exit 0
