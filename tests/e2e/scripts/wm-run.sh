#!/bin/sh
# Run inside xvfb-run: starts openbox, then the Installer. Reports the main window's frame, Motif
# hints and icon, the Installer's zombie children, the about window's frame, client area, Motif
# hints and title as the window manager reads them (with a screenshot), then minimises the about
# window, chooses About again and reports its state and whether it is the active window.
. "$(dirname "$0")/find-window.sh"
start_openbox

finish() {
    kill -9 $pid 2>/dev/null
    kill $wm 2>/dev/null
    exit "$1"
}

# "x y width height" of a client window's frame: its position on the screen less the frame's left
# and top, its size plus the frame.
frame_of() {
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    left=${ext%%,*}; rest=${ext#*,}; right=${rest%%,*}; rest=${rest#*,}; top=${rest%%,*}; bottom=${rest#*,}
    ax=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    ay=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$1" | sed -n 's/.*Width: *//p')
    h=$(xwininfo -id "$1" | sed -n 's/.*Height: *//p')
    echo "$((ax - left)) $((ay - top)) $((w + left + right)) $((h + top + bottom))"
}

# "x y width height" of a client window's own area on the screen.
client_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; }
zombies() { ps -o stat=,comm= --ppid $pid | awk '$1 ~ /^Z/ { print $2 }'; }
no_zombies() { [ -z "$(zombies)" ]; }

start_and_find "Tarnhold II 1.8.4 Installer"
wait_for framed "$wid" || { echo NOT_FRAMED; finish 1; }
# The window would have moved by now had it been placed twice.
sleep 0.5
echo "MAIN_FRAME=$(frame_of "$wid")"
echo "MAIN_MOTIF=$(motif_hints "$wid")"
echo "MAIN_ICON=$(xprop -id "$wid" _NET_WM_ICON | sed -n 's/.*Icon (\(.*\)):.*/\1/p' | head -1)"
wait_for no_zombies
echo "ZOMBIES=$(zombies | tr '\n' ' ')"

# The about window: the Installer's other managed, visible window.
about_window() {
    for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do
        [ "$w" != "$wid" ] && xprop -id "$w" WM_STATE 2>/dev/null | grep -q "Normal" && echo "$w" && return
    done
}
choose_about() {
    xdotool windowactivate --sync "$wid" 2>/dev/null
    # The application menu is the first title of the menu bar; About is its first item. The keys go
    # only to an open menu (a second visible window).
    xdotool mousemove --window "$wid" 30 10 click 1
    wait_for menu_open && xdotool key Down Return
}
has_about() { about=$(about_window); [ -n "$about" ]; }

choose_about
wait_for has_about || { echo NO_ABOUT; finish 1; }
wait_for framed "$about"
sleep 0.5
echo "ABOUT_FRAME=$(frame_of "$about")"
echo "ABOUT_CLIENT=$(client_of "$about")"
echo "ABOUT_MOTIF=$(motif_hints "$about")"
echo "ABOUT_NAME=[$(xprop -id "$about" _NET_WM_NAME | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')]"
echo "ABOUT_VISIBLE_NAME=[$(xprop -id "$about" _NET_WM_VISIBLE_NAME | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')]"
import -window root "$out/about.png"

iconic() { xprop -id "$about" WM_STATE | grep -q "Iconic"; }
normal() { xprop -id "$about" WM_STATE | grep -q "Normal"; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$about")"; }
xdotool windowactivate --sync "$about" 2>/dev/null
xdotool key --window "$about" ctrl+m
wait_for iconic && echo ABOUT_ICONIC

choose_about
wait_for normal && echo ABOUT_RESTORED
wait_for active && echo ABOUT_ACTIVE
finish 0
