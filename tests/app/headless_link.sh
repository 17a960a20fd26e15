#!/bin/sh
# A link opened in a headless run writes one log line, saying that it was not opened:
#   headless_link.sh GAME
game=$1
dir=$(mktemp -d)
err=$(mktemp)
printf '0.3 button btnCloseInstruction\n0.5 button btnSetting\n0.8 button btnAbout\n1 quit\n' |
  "$game" --headless --scene Game --data-dir "$dir" --script - >/dev/null 2>"$err"
ok=0
if [ "$(grep -c 'ringguard.example' "$err")" -ne 1 ]; then echo "not one line about the link"; ok=1; fi
if ! grep -qF 'Cannot open link: https://ringguard.example' "$err"; then echo "no line that says so"; ok=1; fi
if [ $ok -ne 0 ]; then echo "--- standard error:"; head -c 4000 "$err"; fi
rm -rf "$dir" "$err"
exit $ok
