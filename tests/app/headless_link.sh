#!/bin/sh
# A link opened in a headless or an offscreen run writes one log line, saying that it was not opened,
# and starts no program: an opener put first on PATH would leave a mark, and leaves none.
#   headless_link.sh GAME
game=$1
dir=$(mktemp -d)
err=$(mktemp)
mkdir "$dir/bin"
printf '#!/bin/sh\ntouch "%s/opened"\n' "$dir" >"$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"
ok=0
for mode in --headless --offscreen; do
  rm -rf "$dir/data"
  printf '0.3 button btnCloseInstruction\n0.5 button btnSetting\n0.8 button btnAbout\n1 quit\n' |
    PATH="$dir/bin:$PATH" "$game" "$mode" --scene Game --data-dir "$dir/data" --script - >/dev/null 2>"$err"
  if [ "$(grep -c 'ringguard.example' "$err")" -ne 1 ]; then echo "$mode: not one line about the link"; ok=1; fi
  if ! grep -qF 'Cannot open link: https://ringguard.example' "$err"; then echo "$mode: no line that says so"; ok=1; fi
  if [ -e "$dir/opened" ]; then echo "$mode: the opener was started"; ok=1; fi
  if [ $ok -ne 0 ]; then echo "--- standard error:"; head -c 4000 "$err"; break; fi
done
rm -rf "$dir" "$err"
exit $ok
