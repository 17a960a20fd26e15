#!/bin/sh
# Hostile bytes in what the game repeats on standard error: a script file, a streamed script, a scene
# name and a flag's value, each carrying control bytes, C1 controls or bytes that are not UTF-8.
#   hostile_bytes.sh GAME
# Every run must refuse with its status, and every line it writes must be printable UTF-8 (no control
# byte but the line break, no C1 control), with one line that holds the bytes escaped as \xhh.
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ok=0
c1=$(printf '\302[\200-\237]')

# Pairs: the bytes as a printf format without blanks (a script's token ends at a blank), their escape.
set -- '\000nul' '\x00nul' '\033[31mred' '\x1b[31mred' '\033]0;t\007' '\x1b]0;t\x07' '\010\177' '\x08\x7f' \
  '\302\233' '\xc2\x9b' '\377\376' '\xff\xfe' '\300\200' '\xc0\x80' '\355\240\200' '\xed\xa0\x80' \
  'cut\342\202' 'cut\xe2\x82' '\200stray' '\x80stray'

run() {  # COMMAND... (standard input as given)
  "$@" >/dev/null 2>"$dir/err"
  status=$?
}

check() {  # WHAT EXPECTED-STATUS ESCAPE
  bad=0
  if [ "$status" -ne "$2" ]; then echo "$1: exit status $status, expected $2"; bad=1; fi
  if LC_ALL=C grep -aq '[[:cntrl:]]' "$dir/err"; then echo "$1: a control byte was written"; bad=1; fi
  if LC_ALL=C grep -aq "$c1" "$dir/err"; then echo "$1: a C1 control was written"; bad=1; fi
  if ! iconv -f UTF-8 -t UTF-8 "$dir/err" >/dev/null 2>&1; then echo "$1: not UTF-8"; bad=1; fi
  lines=$(grep -acF -- "$3" "$dir/err")
  if [ "$lines" -ne 1 ]; then echo "$1: $lines lines hold $3, expected 1"; bad=1; fi
  if [ $bad -ne 0 ]; then od -c "$dir/err" | head -8; ok=1; fi
}

while [ $# -ge 2 ]; do
  bytes=$1 escape=$2
  shift 2
  printf "0 tap 1$bytes 2\n" >"$dir/script.txt"
  # A script file, refused before the run; the same line streamed, refused through the log.
  run "$game" --headless --seconds 1 --data-dir "$dir/data" --script "$dir/script.txt"
  check "script file $escape" 2 "tap: '1$escape' is not a number"
  run "$game" --headless --seconds 1 --data-dir "$dir/data" --script - <"$dir/script.txt"
  check "streamed script $escape" 2 "script:1: tap: '1$escape' is not a number"
  # An argument cannot hold a NUL byte.
  case "$bytes" in '\000'*) continue ;; esac
  value=$(printf "$bytes")
  run "$game" --headless --seconds 1 --data-dir "$dir/data" --scene "$value"
  check "scene name $escape" 2 "unknown scene: $escape"
  run "$game" --headless --seconds "$value"
  check "flag value $escape" 2 "$escape"
done
exit $ok
