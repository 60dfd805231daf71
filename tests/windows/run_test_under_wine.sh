#!/bin/sh
# Runs a Windows QtTest program under Wine for CTest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR): the test's log goes to a file, since QtTest
# for Windows sends it to the debugger's log instead of a piped standard
# output, and is printed when the program ends, with what the program wrote
# to its standard output and error. Ends with its exit status.
#   run_test_under_wine.sh PROGRAM.exe [ARGUMENTS...]
#
# The logs lie in TARVELO_WINE_LOG_DIR (by default the program's folder),
# named after the program: a passed test's log goes, a failed one's stays
# for the stage to name. A program still running after
# TARVELO_WINE_TEST_SECONDS (default 280, below CTest's time-out of 300) is
# killed here, so that no hung Windows program outlives its test and takes
# the display's focus from the next one.
#
# Under CTest with the stage's resource file (lanes.sh), the lane that CTest
# gave the test ("id:N,slots:S" in CTEST_RESOURCE_GROUP_0_LANES) names the X
# display and the Wine prefix to run in.
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64)"
lane="${CTEST_RESOURCE_GROUP_0_LANES:-}"
if [ -n "$lane" ]; then
    lane="${lane#id:}"
    lane="${lane%%,*}"
    . "$TARVELO_WINE_LANES/$lane.env"
fi
program="$1"
log_dir="${TARVELO_WINE_LOG_DIR:-$(dirname "$program")}"
mkdir -p "$log_dir"
log="$log_dir/$(basename "$program" .exe).log"
rm -f "$log" "$log.out"
# Wine's own processes that a test starts (the desktop window's
# explorer.exe, say) outlive it and keep its standard output open: CTest
# would wait for them until the time-out. They get a file instead.
timeout -s KILL "${TARVELO_WINE_TEST_SECONDS:-280}" \
    "$wine" "$@" -o "$(printf 'Z:%s' "$log" | tr / '\\'),txt" </dev/null >"$log.out" 2>&1
status=$?
[ -f "$log" ] && cat "$log"
cat "$log.out"
if [ "$status" -eq 137 ]; then
    echo "run_test_under_wine: $(basename "$program") still ran after ${TARVELO_WINE_TEST_SECONDS:-280} s and was killed"
fi
if [ "$status" -eq 0 ]; then
    rm -f "$log" "$log.out"
else
    cat "$log.out" >>"$log"
    rm -f "$log.out"
fi
exit $status
