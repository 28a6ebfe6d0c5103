#!/bin/sh
# A manual page renders without a warning from man and groff, carries the
# project's version and has the sections a user looks for.
# Usage: man_page_test.sh PAGE VERSION SECTION... Status 77 (skipped) without man.
page=$1
version=$2
shift 2
title=$(basename "$page" .1 | tr '[:lower:]' '[:upper:]')
if ! command -v man >/dev/null 2>&1; then
    echo "man is not installed (packages man-db, groff-base): skipped"
    exit 77
fi
status=0
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man --warnings:"
    echo "$warnings"
    status=1
fi
if ! grep -q "^\.TH $title 1 \"[^\"]*\" \"rrcdesign $version\"" "$page"; then
    echo "the .TH line does not name $title and rrcdesign $version:"
    grep "^\.TH" "$page"
    status=1
fi
rendered=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in "$@"; do
    if ! printf '%s\n' "$rendered" | grep -qx "$section"; then
        echo "no section $section"
        status=1
    fi
done
exit $status
