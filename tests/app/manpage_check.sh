#!/bin/sh
# The man page and --help list the same flags, and the page renders without a warning:
#   manpage_check.sh RINGGUARD MANPAGE
set -u
bin=$1; page=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
"$bin" --help >"$tmp/help" || { echo "--help failed"; exit 1; }
# A flag's own line in the help: two blanks, the flag (and its alias), its value.
grep -oE '^  (-h, )?--[a-z-]+' "$tmp/help" | sed 's/^ *//' | sort >"$tmp/help-flags"
[ -s "$tmp/help-flags" ] || { echo "no flags found in --help"; exit 1; }
if ! command -v groff >/dev/null 2>&1; then echo "groff is not installed"; exit 77; fi
groff -man -Tutf8 -ww -z "$page" 2>"$tmp/warnings"
if [ -s "$tmp/warnings" ]; then echo "groff warns:"; cat "$tmp/warnings"; exit 1; fi
LC_ALL=C.UTF-8 MANWIDTH=200 groff -man -Tascii -P-cbou "$page" 2>/dev/null >"$tmp/page"
# The flags' own lines of the OPTIONS section (examples elsewhere name flags too).
awk '/^OPTIONS$/ {on = 1; next} /^[A-Z][A-Z ]+$/ {on = 0} on' "$tmp/page" | grep -oE '^ {7}(-h, )?--[a-z-]+' | sed 's/^ *//' | sort >"$tmp/page-flags"
if ! diff -u "$tmp/help-flags" "$tmp/page-flags"; then echo "the man page and --help list different flags"; exit 1; fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" "$tmp/page" || { echo "the man page has no $section section"; exit 1; }
done
grep -q "RingGuard $("$bin" --version | cut -d' ' -f2)" "$tmp/page" || { echo "the man page shows another version"; exit 1; }
