#!/bin/sh
# Run inside xvfb-run: chooses About in the main window's application menu from the keyboard (F10
# opens the first menu), reports the about window's geometry, closes it with Ctrl+W, then quits with
# Ctrl+Q and reports the exit status.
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

has_about() { about=$(about_window); [ -n "$about" ]; }
no_about() { [ -z "$(about_window)" ]; }
ended() { ! kill -0 $pid 2>/dev/null; }

# The application menu is the first menu of the menu bar; About is its first item. Down and Return
# go only to an open menu (a second visible window), never to the wizard.
xdotool windowfocus --sync "$wid" key F10
wait_for menu_open && echo MENU_OPEN && xdotool key Down Return
if ! wait_for has_about; then
    kill -9 $pid
    echo NO_ABOUT
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$about")"
echo "ABOUT_X=$X"
echo "ABOUT_Y=$Y"
import -window root "$out/about.png"

xdotool windowfocus --sync "$about" key ctrl+w
wait_for no_about && echo ABOUT_HIDDEN
kill -0 $pid && echo RUNNING

xdotool windowfocus --sync "$wid" key ctrl+q
if wait_for ended; then
    wait $pid
    echo "EXIT=$?"
else
    kill -9 $pid
    echo STILL_RUNNING
fi
exit 0
