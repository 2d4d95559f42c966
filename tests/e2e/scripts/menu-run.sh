#!/bin/sh
# Run inside xvfb-run: chooses About in the main window's application menu, reports the about
# window's geometry, closes it with Ctrl+W, then quits with Ctrl+Q and reports the exit status.
. "$(dirname "$0")/find-window.sh"
start_and_find "Tarnhold II 1.8.4 Installer"

# The visible window of the Installer that is 284 x 186, or nothing.
about_window() {
    for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" = 284 ] && [ "$HEIGHT" = 186 ]; then
            echo "$w"
            return
        fi
    done
}

visible_count() {
    xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l
}

# The application menu is the first title of the menu bar; About is its first item. The keys go
# only to an open menu (a second visible window), never to the wizard.
xdotool mousemove --window "$wid" 30 10 click 1
i=0
while [ $i -lt 100 ] && [ "$(visible_count)" -lt 2 ]; do
    sleep 0.1
    i=$((i + 1))
done
[ "$(visible_count)" -ge 2 ] && xdotool key Down Return
i=0
about=""
while [ $i -lt 100 ] && [ -z "$about" ]; do
    about=$(about_window)
    [ -z "$about" ] && sleep 0.1
    i=$((i + 1))
done
if [ -z "$about" ]; then
    kill -9 $pid
    echo NO_ABOUT
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$about")"
echo "ABOUT_X=$X"
echo "ABOUT_Y=$Y"
import -window root "$out/about.png"

xdotool windowfocus --sync "$about" key ctrl+w
i=0
while [ $i -lt 100 ] && [ -n "$(about_window)" ]; do
    sleep 0.1
    i=$((i + 1))
done
[ -z "$(about_window)" ] && echo ABOUT_HIDDEN
kill -0 $pid && echo RUNNING

xdotool windowfocus --sync "$wid" key ctrl+q
i=0
while [ $i -lt 100 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
done
if kill -0 $pid 2>/dev/null; then
    kill -9 $pid
    echo STILL_RUNNING
else
    wait $pid
    echo "EXIT=$?"
fi
exit 0
