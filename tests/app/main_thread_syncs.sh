#!/bin/sh
# A start never waits for the disk: the game's every sync of a store (its log, its file, their
# directory) is made by the store's worker, never on the main thread, over a first start, a returning
# start that quits at the menu, and a returning start that plays a game (a new best is written) and
# quits. The preloaded counter (SyncCounter.c) notes each call that syncs and the thread it came from.
#   main_thread_syncs.sh GAME COUNTER
game=$1
counter=$2
dir=$(mktemp -d)
logs=$(mktemp -d)
trap 'rm -rf "$dir" "$logs"' EXIT
ok=0
run() {  # NAME ARGS...: runs the game headless with the counter, its syncs noted in $logs/NAME
  name=$1
  shift
  RG_SYNC_LOG="$logs/$name" LD_PRELOAD="$counter" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$game" --headless --data-dir "$dir" "$@" 2>/dev/null
}
on_main() {  # NAME: fails when the run synced on its main thread
  if grep -q '^main ' "$logs/$1" 2>/dev/null; then
    echo "$1: the main thread synced:"
    grep '^main ' "$logs/$1"
    ok=1
  fi
}

run first --seconds 2 >/dev/null
on_main first
if ! grep -q 'prefs.sqlite' "$logs/first" 2>/dev/null; then
  echo "first: the new stores were never synced"
  ok=1
fi

# Nothing changed, so nothing is written, and nothing is synced on any thread.
printf '1 quit\n' | run returning --script - --seconds 5 >/dev/null
if [ -s "$logs/returning" ]; then
  echo "returning: a start that changes nothing synced:"
  cat "$logs/returning"
  ok=1
fi

# A game to its end: the best is written in play and the log merged at quit, all on the workers.
best=$(printf '35 quit\n' | run played --autoplay --seed 11 --script - --seconds 40 --dump-state |
  grep -o '"HighScore":[0-9]*')
on_main played
if ! grep -q 'prefs.sqlite-wal' "$logs/played" 2>/dev/null; then
  echo "played: the new best was never synced"
  ok=1
fi
case "$best" in '"HighScore":'[1-9]*) ;; *) echo "played: no best was stored ($best)"; ok=1 ;; esac

# The next start finds the best as the played game left it.
again=$(printf '0.5 quit\n' | run again --script - --seconds 2 --dump-state | grep -o '"HighScore":[0-9]*')
if [ "$again" != "$best" ]; then
  echo "again: the next start reads $again, the played game stored $best"
  ok=1
fi
on_main again
exit $ok
