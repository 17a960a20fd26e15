#!/usr/bin/env bash
# The remembered window position under a window manager (openbox on a private Xvfb display), which
# frames the window with a title bar: each start opens the window exactly where the last one left it,
# and the stored position does not move between starts; a window the player moved opens there next.
#
#   window_manager_placement.sh RINGGUARD [KEEP_LOADED]
#     KEEP_LOADED: sanitized builds only (see window_smoke.sh)
# Exit status: 0 passed, 1 failed, 77 skipped (only when no X server or no openbox can be started here).
set -u

BIN=${1:?usage: window_manager_placement.sh RINGGUARD [KEEP_LOADED]}
KEEP_LOADED=${2:-}
. "$(dirname "$0")/window_common.sh"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/rg-wm-placement.XXXXXX")
XPID=""
WMPID=""
APID=""
cleanup() {
  [ -n "$APID" ] && kill -KILL "$APID" 2>/dev/null
  [ -n "$WMPID" ] && kill "$WMPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- ringguard's log (last 20 lines):"
  tail -n 20 "$TMP/err" 2>/dev/null
  exit 1
}

command -v openbox >/dev/null 2>&1 || skip "openbox is not installed (scripts/setup installs it)"
command -v xdotool >/dev/null 2>&1 || fail "xdotool is not installed (scripts/setup installs it)"

start_private_display 1600x1200
# A private configuration directory: the player's openbox settings play no part.
XDG_CONFIG_HOME="$TMP/config" openbox >"$TMP/openbox.log" 2>&1 &
WMPID=$!
for _ in $(seq 300); do  # up to 30 s: a busy machine (the tests run side by side) is slow to start it
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  skip "openbox did not start: $(tail -n 2 "$TMP/openbox.log" | tr '\n' ' ')"

# One start: waits for the window, prints its client area's position ("X,Y"), moves it first when
# asked (xdotool, as a player drags the title bar), and lets the game quit by itself.
start() {
  local move=${1:-}
  "${GAME_ENV[@]}" "$BIN" --windowed --data-dir "$TMP/data" --seconds 2.5 >/dev/null 2>"$TMP/err" &
  APID=$!
  local wid
  wid=$(timeout 30 xdotool search --sync --name '^RingGuard$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] || fail "no window"
  sleep 0.4
  if [ -n "$move" ]; then
    xdotool windowmove --sync "$wid" ${move/,/ } >/dev/null 2>&1 || fail "xdotool could not move the window"
    sleep 0.4
  fi
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  echo "$X,$Y"
  for _ in $(seq 300); do
    kill -0 "$APID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APID" 2>/dev/null && fail "ringguard did not quit"
  wait "$APID" || fail "ringguard exited with $?"
  APID=""
}
stored() {
  "$BIN" --headless --seconds 0.05 --data-dir "$TMP/data" --dump-state 2>/dev/null |
    grep -o '"desktop\.window\.[xy]":-\?[0-9]*' | tr '\n' ' '
}

first=$(start) || exit 1
echo "first start at $first"
saved=$(stored)
[ -n "$saved" ] || fail "no position was stored"
for n in 2 3; do
  at=$(start) || exit 1
  [ "$at" = "$first" ] || fail "start $n opened the window at $at, not $first where it was left"
  [ "$(stored)" = "$saved" ] || fail "after start $n the stored position is $(stored), not $saved"
done
echo "three starts at $first, stored $saved"

moved=$(start 300,200) || exit 1
echo "moved by the player to $moved"
at=$(start) || exit 1
[ "$at" = "$moved" ] || fail "the start after the move opened the window at $at, not $moved"
echo "PASS"
