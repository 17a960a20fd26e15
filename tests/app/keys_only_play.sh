#!/bin/sh
# The game played headless by a script of keys and controller buttons alone (the script verb `key`):
#   keys_only_play.sh GAME
# Closes the first-launch instructions, presses PLAY, starts, turns the guns, pauses, mutes; then the
# controller resumes, and its B goes back to the menu. Each dump is checked for its state.
game=$1
dir=$(mktemp -d)
out=$(mktemp)
cat <<'SCRIPT' | "$game" --headless --scene Game --data-dir "$dir" --script - --seconds 9 >"$out" 2>/dev/null
0.3 key return
0.5 key return
0.6 dump
1 key space
1.1 dump
1.2 key left 0.5
2 key p
2.1 key m
2.2 dump
2.5 key pad_start
3 dump
6 key pad_lx=1 0.5
7 key pad_b
7.2 dump
SCRIPT
ok=0
check() {  # LINE PATTERN...
  line=$(sed -n "$1p" "$out")
  shift
  for p in "$@"; do
    case "$line" in *"$p"*) ;; *) echo "dump lacks $p: $(printf '%s' "$line" | cut -c1-300)"; ok=1 ;; esac
  done
}
check 1 '"state":"Armed"'
check 2 '"state":"Running"'
check 3 '"state":"Paused"' '"Music":0' '"Sound":0'
check 4 '"state":"Countdown"'
check 5 '"state":"Menu"' '"focus":"btnStart"'
rm -rf "$dir" "$out"
exit $ok
