#!/usr/bin/env bash
# run_test.sh SCRIPT: runs one Wine test with its output in a file, then
# prints it and exits with its status. A Wine daemon started while the test
# runs (the desktop's explorer when it has to start again, and the server
# that holds the handles of what it starts) inherits the test's output; were
# that ctest's pipe, ctest would wait on the daemon after the test had ended,
# until the time limit, and report a test whose checks all passed as timed
# out. It did once.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
bash "$1" >"$log" 2>&1
status=$?
cat "$log"
exit "$status"
