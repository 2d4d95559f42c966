# Sourced by the window scripts: starts the Installer ($1) with its error output in $2/err and waits
# (polling, up to 30 s) for a visible window of the exact title given to start_and_find. Sets pid
# and wid; ends the script with status 1 when no such window comes up.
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
