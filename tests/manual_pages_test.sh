#!/usr/bin/env bash
# Every manual page renders without a single groff warning, for the terminal
# and for print.
set -euo pipefail
doc=${1:?usage: manual_pages_test.sh DOC_DIR}
status=0
for page in "$doc"/*.[1-8]; do
  for device in utf8 ps; do
    warnings=$(groff -ww -z -man -T"$device" "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "$(basename "$page") (-T$device):" >&2
      echo "$warnings" >&2
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "manual pages: no warnings"
exit "$status"
