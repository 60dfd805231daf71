#!/bin/sh
# Sourced by tools/test_windows.sh: the lanes in which the Windows test
# programs run side by side under CTest. A lane is an X display (Xvfb) with
# a Wine prefix and a Wine server of its own, so that the windows, the focus
# and the activation of one lane's tests never meet another's. CTest hands
# the lanes out as resources (tests/CMakeLists.txt: a window test takes all
# of a lane's slots, a test without windows one); run_test_under_wine.sh
# reads the lane it was given from lanes/N.env.
#
# Needs: wine, wineserver, base (the stage's build folder). Lane 0's prefix
# is the stage's own (base/wineprefix), the others lie beside it.

LANE_SLOTS=4

lane_prefix() {
    if [ "$1" -eq 0 ]; then
        echo "$base/wineprefix"
    else
        echo "$base/wineprefix-lane$1"
    fi
}

# make_prefix PREFIX: makes the Wine prefix unless an earlier run made it,
# and empties its temporary folder (a test killed at its time-out keeps its
# scratch folders there).
make_prefix() {
    if [ ! -f "$1/.made" ]; then
        rm -rf "$1"
        WINEPREFIX="$1" "$wine" wineboot --init </dev/null >/dev/null 2>&1
        WINEPREFIX="$1" "$wineserver" -w
        touch "$1/.made"
    fi
    rm -rf "$1"/drive_c/users/*/Temp/*
}

# make_lane_prefixes COUNT: the prefixes of lanes 0 to COUNT-1, made side by
# side.
make_lane_prefixes() {
    pids=""
    for lane in $(seq 0 $(($1 - 1))); do
        make_prefix "$(lane_prefix "$lane")" &
        pids="$pids $!"
    done
    for pid in $pids; do
        wait "$pid" || return 1
    done
}

# start_lanes COUNT: an X display and a running Wine server for each lane,
# the Wine desktop of each started on its display (the first program of a
# server brings up its desktop, on that program's display), and CTest's
# resource file lanes/resources.json.
start_lanes() {
    rm -rf "$base/lanes"
    mkdir -p "$base/lanes"
    spec='{"version":{"major":1,"minor":0},"local":[{"lanes":['
    for lane in $(seq 0 $(($1 - 1))); do
        prefix="$(lane_prefix "$lane")"
        # Xvfb picks a free display and writes its number when it is ready.
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$base/lanes/$lane.display" \
            </dev/null >/dev/null 2>&1 &
        echo "$!" >>"$base/lanes/xvfb.pids"
        for _ in $(seq 600); do
            [ -s "$base/lanes/$lane.display" ] && break
            sleep 0.1
        done
        number="$(tr -dc 0-9 <"$base/lanes/$lane.display")"
        if [ -z "$number" ]; then
            echo "test_windows: no X display for lane $lane" >&2
            return 1
        fi
        printf "export DISPLAY=':%s' WINEPREFIX='%s'\n" "$number" "$prefix" >"$base/lanes/$lane.env"
        WINEPREFIX="$prefix" "$wineserver" -p
        DISPLAY=":$number" WINEPREFIX="$prefix" "$wine" wineboot </dev/null >/dev/null 2>&1
        spec="$spec{\"id\":\"$lane\",\"slots\":$LANE_SLOTS},"
    done
    echo "${spec%,}]}]}" >"$base/lanes/resources.json"
}

# stop_lanes: ends every lane's Wine server with its programs, then its X
# display.
stop_lanes() {
    for env in "$base"/lanes/*.env; do
        [ -f "$env" ] || continue
        (. "$env" && "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null) || true
    done
    if [ -f "$base/lanes/xvfb.pids" ]; then
        for pid in $(cat "$base/lanes/xvfb.pids"); do
            kill "$pid" 2>/dev/null || true
        done
        rm -f "$base/lanes/xvfb.pids"
    fi
    return 0
}
