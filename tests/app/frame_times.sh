#!/bin/sh
# --frame-times writes one line per frame drawn: its number, its CPU milliseconds and its screen; a file
# that cannot be written is one error line, and the run's exit code stays the game's.
set -eu
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$bin" --headless --seconds 1 --data-dir "$dir/data" --frame-times "$dir/times.txt" 2>/dev/null
lines=$(wc -l <"$dir/times.txt")
[ "$lines" -eq 60 ] || { echo "expected 60 frames, got $lines"; exit 1; }
awk 'NR == 1 && $1 != 1 { bad = 1 }
     NF != 3 || $2 !~ /^[0-9]+\.[0-9]+$/ || $3 !~ /^(intro|menu|settings|play|over|armed|countdown|paused|ending|other)$/ { bad = 1 }
     END { exit bad }' "$dir/times.txt" || { echo "malformed lines:"; head -3 "$dir/times.txt"; exit 1; }
grep -q ' intro$' "$dir/times.txt" || { echo "the intro's frames are not named"; exit 1; }
"$bin" --headless --seconds 0.1 --data-dir "$dir/data" --frame-times "$dir/no/such/dir/t.txt" 2>"$dir/err.txt"
grep -q "Cannot write the frame times" "$dir/err.txt" || { echo "no error line"; cat "$dir/err.txt"; exit 1; }
