#!/usr/bin/env bash
# The library's threads hand work over with the system's lock and condition
# variable on Windows (unlha32/core/Sync.h); the unit tests run natively, with
# the standard ones. This runs the Windows build's under Wine: exclusion,
# threads taking turns, and wait_for's answer when its time runs out and when
# it is woken in time.
source "$(dirname "$0")/lib.sh"

CHECK="$SORVANI_WIN_BUILD/sorvani-sync-check.exe"
[ -f "$CHECK" ] || fail "no $CHECK (build the Windows tree)"
out=$(wine "$CHECK" 2>/dev/null) && status=0 || status=$?
out=${out//$'\r'/}
echo "$out"
[ "$status" -eq 0 ] || fail "the checks ended with status $status"
grep -q '^FAIL' <<<"$out" && fail "a check failed"
grep -q '^ok:' <<<"$out" || fail "the checks printed nothing"

finish
