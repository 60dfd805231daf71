#!/bin/sh
# Runs a Windows QtTest program under Wine for CTest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR): the test's log goes to a file, since QtTest
# for Windows sends it to the debugger's log instead of a piped standard
# output, and is printed when the program ends, with what the program wrote
# to its standard output and error. Ends with its exit status.
#   run_test_under_wine.sh PROGRAM.exe [ARGUMENTS...]
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64)"
# Wine's own processes that a test starts (the desktop window's
# explorer.exe, say) outlive it and keep its standard output open: CTest
# would wait for them until the time-out. They get a file instead.
log="$(mktemp "${TMPDIR:-/tmp}/tarvelo-wine-test-XXXXXX")"
"$wine" "$@" -o "$(printf 'Z:%s' "$log" | tr / '\\'),txt" </dev/null >"$log.out" 2>&1
status=$?
cat "$log" "$log.out"
rm -f "$log" "$log.out"
exit $status
