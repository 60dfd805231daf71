#!/bin/sh
# Runs a Windows QtTest program under Wine for CTest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR): the test's log goes to a file, since QtTest
# for Windows sends it to the debugger's log instead of a piped standard
# output, and is printed when the program ends. Ends with its exit status.
#   run_test_under_wine.sh PROGRAM.exe [ARGUMENTS...]
set -u
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64)"
log="$(mktemp "${TMPDIR:-/tmp}/tarvelo-wine-test-XXXXXX")"
"$wine" "$@" -o "$(printf 'Z:%s' "$log" | tr / '\\'),txt" </dev/null
status=$?
cat "$log"
rm -f "$log"
exit $status
