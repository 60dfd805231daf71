# Sourced by the scripts that take the README pictures: starts Tarvelo under
# the X server they run in, waits for its window, pictures it and closes it.
# The script sets $here (the source tree), $program, $scratch (where
# program.log goes) and $docs; these functions set $pid and $window.

# Starts the program with its data folder in $1 and waits until its main
# window shows.
start_program() {
    APPDATA="$1" QT_QPA_PLATFORM=xcb "$program" >>"$scratch/program.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 100); do
        window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tarvelo$' 2>/dev/null | head -n 1)" || true
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "$(basename "$0" .sh): no window" >&2; exit 1; }
    sleep 1.5
}

# Pictures the window into docs/$1.
shoot() {
    # No pointer in the picture: it rests outside the window.
    xdotool mousemove 1450 880
    sleep 0.4
    import -window "$window" "$docs/$1"
    echo "docs/$1"
}

# Closes the window as a user does and waits for the program to end.
stop() {
    python3 "$here/tests/packaging/close_window.py" "$window"
    wait "$pid"
}
