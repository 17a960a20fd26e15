# Sourced by the window tests, after they set KEEP_LOADED (sanitized builds: the library that keeps
# run-time loaded libraries mapped until exit, so that the leak report names them): the game's
# environment, a private Xvfb display of their own, and the skip that says why none can be had here.

# Leaks are judged in these runs too: only the system libraries' own are suppressed (by library name).
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *) export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/sanitizers/lsan.supp" ;;
esac
# The game's own environment: with the keep-loaded library first (ASan then does not come first).
GAME_ENV=(env SDL_AUDIODRIVER=dummy)
if [ -n "${KEEP_LOADED:-}" ]; then
  GAME_ENV+=(LD_PRELOAD="$KEEP_LOADED" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi

skip() {
  echo "SKIP: $*"
  exit 77
}

# start_private_display WIDTHxHEIGHT (TMP: a scratch folder; XPID: the server, for the caller's cleanup):
# Xvfb picks a free number and writes it to fd 5; DISPLAY is set.
start_private_display() {
  command -v Xvfb >/dev/null 2>&1 || skip "no X server can be started: Xvfb is not installed (scripts/setup installs xvfb)"
  Xvfb -displayfd 5 -screen 0 "$1x24" -nolisten tcp 5>"$TMP/display" 2>"$TMP/xvfb.log" &
  XPID=$!
  for _ in $(seq 300); do  # up to 30 s on a busy machine
    [ -s "$TMP/display" ] && break
    kill -0 "$XPID" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$TMP/display" ] || skip "no X server can be started: $(tail -n 2 "$TMP/xvfb.log" | tr '\n' ' ')"
  export DISPLAY=":$(head -n 1 "$TMP/display")"
}
