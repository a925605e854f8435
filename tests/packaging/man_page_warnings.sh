#!/usr/bin/env bash
# Usage: man_page_warnings.sh PAGE...
# Each page renders without a warning from man and groff (man --warnings).
# Exit 77 (skipped) without man.
set -euo pipefail
command -v man >/dev/null || exit 77
status=0
for page in "$@"; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) || {
    echo "$page: man failed"
    status=1
  }
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
exit $status
