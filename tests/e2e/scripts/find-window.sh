# Sourced by the window scripts: starts the Installer ($1) with its error output in $2/err and waits
# (polling, up to 30 s) for a visible window of the exact title given to start_and_find. Sets pid
# and wid; ends the script with status 1 when no such window comes up. Also gives the scripts
# wait_for, dot_is_blue, menu_open, start_openbox and motif_hints.
installer=$1
out=$2

start_and_find() {
    "$installer" 2>"$out/err" &
    pid=$!
    i=0
    wid=""
    while [ $i -lt 300 ] && [ -z "$wid" ]; do
        wid=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -z "$wid" ] && sleep 0.1
        i=$((i + 1))
    done
    if [ -z "$wid" ]; then
        kill -9 $pid
        echo "NO_WINDOW $1"
        exit 1
    fi
}

# wait_for [count] command...: runs the command every 0.1 s, up to count times (100 when no count is
# given), until it succeeds; fails when it never does.
wait_for() {
    tries=100
    case $1 in
        '' | *[!0-9]*) ;;
        *) tries=$1; shift ;;
    esac
    i=0
    while [ $i -lt $tries ]; do
        "$@" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# Takes a screenshot into $out/shot.png and succeeds when the dot of step $1 is blue in it. The dots
# lie at (28, 68 + 25 * step) of the 620 x 418 content below the menu bar, of the window whose
# geometry was read last (X, Y and HEIGHT from xdotool getwindowgeometry --shell).
dot_is_blue() {
    dotx=$((X + 28))
    doty=$((Y + HEIGHT - 418 + 68 + 25 * $1))
    import -window root "$out/shot.png"
    blueness=$(convert "$out/shot.png" -format "%[fx:int(255*p{$dotx,$doty}.b)-int(255*p{$dotx,$doty}.r)]" info:)
    [ "$blueness" -gt 80 ]
}

# Succeeds while the Installer shows a second visible window, as an open menu is.
menu_open() {
    [ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -ge 2 ]
}

# Starts openbox with its own configuration folder (the system-wide defaults, never a user's) and
# waits until it manages the screen. Sets wm; ends the script with status 1 when it never does.
start_openbox() {
    XDG_CONFIG_HOME="$out/config" openbox --sm-disable >"$out/openbox.log" 2>&1 &
    wm=$!
    wait_for 300 wm_running || { echo NO_WM; exit 1; }
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# The window's _MOTIF_WM_HINTS as "flags functions decorations" (hexadecimal), or nothing.
motif_hints() {
    xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ' ' | cut -d, -f1-3 | tr ',' ' '
}
