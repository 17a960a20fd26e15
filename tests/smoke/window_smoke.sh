#!/usr/bin/env bash
# The game in a real X11 window, played through the window system's own input path.
#
# Starts a private Xvfb display, runs `ringguard --windowed` on it with a script streamed on standard
# input (dumps and a screenshot, nothing else), and plays with xdotool: closes the first-launch
# instructions, clicks start, drags on the play area, presses Escape, then plays from the keyboard
# alone. It checks the state after each step (Menu, then Running after the click and drag, Menu again
# after Escape, Running after Return and Space, Paused after P), the window's size, the screenshot (a
# PNG of the window's size) and a clean exit.
#
#   window_smoke.sh RINGGUARD PROBE [KEEP_LOADED]
#     PROBE: rg_window_probe, which says where the buttons are
#     KEEP_LOADED: sanitized builds only, the library that keeps run-time loaded libraries mapped until
#     exit, so that the leak report names them and tests/sanitizers/lsan.supp can suppress them
#
# It also checks the window as a desktop app: its class (the menu entry's StartupWMClass) and icon,
# and its placement remembered: moved and resized before the quit, a second start opens it there.
# Exit status: 0 passed, 1 failed, 77 skipped (only when no X server can be started here).
set -u

BIN=${1:?usage: window_smoke.sh RINGGUARD PROBE [KEEP_LOADED]}
PROBE=${2:?usage: window_smoke.sh RINGGUARD PROBE [KEEP_LOADED]}
KEEP_LOADED=${3:-}
. "$(dirname "$0")/window_common.sh"
W=540
H=960

TMP=$(mktemp -d "${TMPDIR:-/tmp}/rg-window-smoke.XXXXXX")
XPID=""
APID=""
cleanup() {
  exec 3>&- 4>&- 2>/dev/null
  # SIGKILL: SDL turns SIGTERM into a quit event, which a game blocked on its script never reads.
  [ -n "$APID" ] && kill -KILL "$APID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- ringguard's log (last 40 lines):"
  tail -n 40 "$TMP/err" 2>/dev/null
  echo "--- state dumps so far:"
  cut -c1-300 "$TMP/out" 2>/dev/null
  exit 1
}

command -v xdotool >/dev/null 2>&1 || fail "xdotool is not installed (scripts/setup installs it)"
[ -x "$BIN" ] || fail "no ringguard at $BIN"
[ -x "$PROBE" ] || fail "no probe at $PROBE"

start_private_display 1080x1920
echo "display $DISPLAY"

# Where to click, in window pixels (the probe answers in screen pixels with the origin lower-left).
"$PROBE" "${W}x${H}" btnCloseInstruction btnStart playArea >"$TMP/probe" 2>"$TMP/probe.err" ||
  fail "the probe failed: $(cat "$TMP/probe.err")"
# Sets NAME_X NAME_Y (window pixels) for a probed object.
place() {
  local x y
  read -r _ x y <<<"$(grep "^$1 " "$TMP/probe")"
  [ -n "${y:-}" ] || fail "the probe did not place $1"
  printf -v "$2_X" '%s' "$x"
  printf -v "$2_Y" '%s' "$((H - y))"
}
place btnCloseInstruction CLOSE
place btnStart START
place playArea PLAY
echo "btnCloseInstruction $CLOSE_X,$CLOSE_Y  btnStart $START_X,$START_Y  playArea $PLAY_X,$PLAY_Y (window pixels)"

mkfifo "$TMP/script"
"${GAME_ENV[@]}" "$BIN" --windowed --size "${W}x${H}" --data-dir "$TMP/data" --seconds 90 --script - \
  <"$TMP/script" >"$TMP/out" 2>"$TMP/err" &
APID=$!
exec 3>"$TMP/script"

say() { printf '%s\n' "$*" >&3 || fail "ringguard stopped reading its script"; }
dumps() {
  local n
  n=$(grep -c '^{' "$TMP/out" 2>/dev/null)
  echo "${n:-0}"
}
# Waits for the Nth dump (up to $2 seconds, default 30) and prints it.
await_dump() {
  local n=$1 limit=$((${2:-30} * 10)) i=0
  while [ "$(dumps)" -lt "$n" ]; do
    kill -0 "$APID" 2>/dev/null || fail "ringguard exited before dump $n"
    i=$((i + 1))
    [ "$i" -gt "$limit" ] && fail "no dump $n within ${2:-30} s"
    sleep 0.1
  done
  grep '^{' "$TMP/out" | sed -n "${n}p"
}
state_of() { grep -o '"state":"[A-Za-z]*"' <<<"$1" | cut -d'"' -f4; }
expect_state() {
  local got
  got=$(state_of "$2")
  [ "$got" = "$1" ] || fail "expected state $1 $3, got '${got}'"
  echo "state $got $3"
}
click() {
  xdotool mousemove --window "$WID" "$1" "$2" mousedown 1 || fail "xdotool could not press at $1,$2"
  sleep 0.15
  xdotool mouseup 1
}

# The window: titled RingGuard, of the size asked for.
WID=$(timeout 30 xdotool search --sync --name '^RingGuard$' 2>/dev/null | head -n 1)
[ -n "$WID" ] || fail "no window titled RingGuard appeared"
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "${WIDTH:-0}x${HEIGHT:-0}" = "${W}x${H}" ] || fail "the window is ${WIDTH:-?}x${HEIGHT:-?}, not ${W}x${H}"
xdotool windowfocus --sync "$WID" 2>/dev/null || echo "note: could not focus the window explicitly"

# A desktop app's window: the class the menu entry names, and the game's icon.
xdotool search --class '^ringguard$' 2>/dev/null | grep -qx "$WID" || fail "the window's class is not ringguard"
if command -v xprop >/dev/null 2>&1; then
  xprop -id "$WID" WM_CLASS | grep -q '"ringguard", "ringguard"' || fail "WM_CLASS is $(xprop -id "$WID" WM_CLASS)"
  ICON=$(xprop -id "$WID" -notype 32c _NET_WM_ICON | head -c 200)
  case "$ICON" in *"= 128, 128,"*) ;; *) fail "the window has no 128x128 icon: ${ICON:0:80}" ;; esac
  echo "class ringguard, icon 128x128"
else
  echo "class ringguard (xprop missing: the icon is not checked; scripts/setup installs x11-utils)"
fi

# The app opens on the intro; a click anywhere skips it to the game's menu.
say "0.5 dump"
grep -q '"scene":"Intro"' <<<"$(await_dump 1)" || fail "the app did not open on the intro"
echo "scene Intro at start"
say "1.5 dump"
click $((W / 2)) $((H / 2))
expect_state Menu "$(await_dump 2)" "after a click skipped the intro"

# Real input while the game runs on its own clock up to 5 s of game time.
say "5 dump"
click "$CLOSE_X" "$CLOSE_Y"
sleep 0.4
click "$START_X" "$START_Y"
sleep 0.5
xdotool mousemove --window "$WID" "$PLAY_X" "$PLAY_Y" mousedown 1
for k in 1 2 3 4 5 6 7 8; do
  sleep 0.05
  xdotool mousemove --window "$WID" $((PLAY_X + k * 12)) $((PLAY_Y - k * 9))
done
xdotool mouseup 1
expect_state Running "$(await_dump 3)" "after the click on start and a drag"

say "5 screenshot $TMP/shot.png"
say "8 dump"
sleep 0.3
xdotool key Escape
expect_state Menu "$(await_dump 4)" "after Escape"

# The keyboard alone, through the window's real key events: PLAY has the focus on the menu, Return
# arms a game, Space starts it, P pauses it.
say "11 dump"
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key space
expect_state Running "$(await_dump 5)" "after Return and Space"
say "12.5 dump"
xdotool key p
expect_state Paused "$(await_dump 6)" "after P"

# Moved and resized by the player: the next start opens it there (no window manager here, so the
# window is exactly where it is put).
PX=37
PY=41
PW=300
PH=520
xdotool windowmove --sync "$WID" "$PX" "$PY" windowsize --sync "$WID" "$PW" "$PH" ||
  fail "xdotool could not move and resize the window"
sleep 0.5

say "12.5 quit"
exec 3>&-
for _ in $(seq 300); do
  kill -0 "$APID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APID" 2>/dev/null && fail "ringguard did not quit"
wait "$APID"
code=$?
APID=""
[ "$code" -eq 0 ] || fail "ringguard exited with $code"

# The screenshot: a PNG of the window's size (width and height are the IHDR's big-endian words).
[ -s "$TMP/shot.png" ] || fail "no screenshot was written"
[ "$(head -c 8 "$TMP/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the screenshot is not a PNG"
read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$TMP/shot.png")
PNG_W=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
PNG_H=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
[ "${PNG_W}x${PNG_H}" = "${W}x${H}" ] || fail "the screenshot is ${PNG_W}x${PNG_H}, not ${W}x${H}"
echo "screenshot ${PNG_W}x${PNG_H}"

# The second start, without --size: where and as large as the window was left.
mkfifo "$TMP/script2"
"${GAME_ENV[@]}" "$BIN" --data-dir "$TMP/data" --seconds 60 --script - <"$TMP/script2" >"$TMP/out2" 2>"$TMP/err" &
APID=$!
exec 4>"$TMP/script2"
WID=$(timeout 30 xdotool search --sync --name '^RingGuard$' 2>/dev/null | head -n 1)
[ -n "$WID" ] || fail "no window on the second start"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "${X:-?},${Y:-?} ${WIDTH:-?}x${HEIGHT:-?}" = "$PX,$PY ${PW}x${PH}" ] ||
  fail "the second start put the window at ${X:-?},${Y:-?} ${WIDTH:-?}x${HEIGHT:-?}, not $PX,$PY ${PW}x${PH}"
echo "placement remembered: $PX,$PY ${PW}x${PH}"
printf '0 quit\n' >&4
exec 4>&-
for _ in $(seq 300); do
  kill -0 "$APID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$APID" 2>/dev/null && fail "the second start did not quit"
wait "$APID"
code=$?
APID=""
[ "$code" -eq 0 ] || fail "the second start exited with $code"
echo "PASS"
