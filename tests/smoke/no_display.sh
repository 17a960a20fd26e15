#!/usr/bin/env bash
# A windowed start with no display: exit status 1 and one line on standard error that says so, names
# DISPLAY and points to --headless and --offscreen; nothing is written (not even the data directory).
# The same start with --headless still plays.
#   no_display.sh RINGGUARD
set -u
BIN=${1:?usage: no_display.sh RINGGUARD}
TMP=$(mktemp -d "${TMPDIR:-/tmp}/rg-no-display.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- standard error:"
  cat "$TMP/err" 2>/dev/null
  exit 1
}

for mode in "" --fullscreen; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BIN" $mode --seconds 1 --data-dir "$TMP/data" \
    >"$TMP/out" 2>"$TMP/err"
  code=$?
  [ "$code" -eq 1 ] || fail "a windowed start ${mode:+($mode) }without a display exited with $code, not 1"
  [ "$(wc -l <"$TMP/err")" -eq 1 ] || fail "expected one line on standard error"
  for part in "no display" DISPLAY --headless --offscreen; do
    grep -q -e "$part" "$TMP/err" || fail "the message does not mention '$part'"
  done
  [ ! -s "$TMP/out" ] || fail "something was written on standard output"
  [ ! -e "$TMP/data" ] || fail "the data directory was made although the game could not start"
done
echo "no display: $(cat "$TMP/err")"

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BIN" --headless --seconds 0.5 --data-dir "$TMP/data" \
  >"$TMP/out" 2>"$TMP/err" || fail "a headless start without a display failed"
echo "PASS"
