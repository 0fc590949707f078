#!/bin/sh
# Formats the man pages and fails on any warning of the formatter (a bad
# macro, a broken table). Skipped (77) when groff is not installed.
# usage: man_pages.sh PAGE...
command -v groff >/dev/null 2>&1 || { echo "groff not installed: skipped"; exit 77; }
failures=0
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
  # Every page needs its name section for man -k / whatis.
  grep -q '^\.SH NAME' "$page" || { echo "$page: no NAME section"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
