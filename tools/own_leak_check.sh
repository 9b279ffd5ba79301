#!/bin/sh
# own_leak_check.sh PROGRAM SUPPRESSIONS: runs the leaking PROGRAM under the
# leak suppressions; passes only when LeakSanitizer still reports the leak
# and the program fails.
out=$(LSAN_OPTIONS="suppressions=$2" "$1" 2>&1)
rc=$?
printf '%s\n' "$out"
[ "$rc" -ne 0 ] && printf '%s' "$out" | grep -q "detected memory leaks"
