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
# The dot of step 0 lies at (28, 68) of the 620 x 418 content, below the menu bar.
dotx=$((X + 28))
doty=$((Y + HEIGHT - 418 + 68))
i=0
while [ $i -lt 100 ]; do
    import -window root "$out/shot.png"
    blueness=$(convert "$out/shot.png" -format "%[fx:int(255*p{$dotx,$doty}.b)-int(255*p{$dotx,$doty}.r)]" info:)
    [ "$blueness" -gt 80 ] && break
    sleep 0.1
    i=$((i + 1))
done
kill -0 $pid && echo RUNNING
kill -9 $pid
exit 0
