#!/bin/sh
# What a run maps, read from /proc/PID/maps while it waits for its next script line: a headless run
# maps neither SDL (nor its module) nor libcurl; an offscreen run maps the SDL module and SDL, and still
# no libcurl, which only a download loads, and no SDL_mixer with its codecs (the device mixes itself).
#   mapped_libraries.sh GAME
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ok=0

# maps MODE: runs the game in MODE until its first dump, copies its maps to $dir/maps.MODE, quits it.
maps() {
  rm -f "$dir/in" && mkfifo "$dir/in"
  "$game" "--$1" --size 270x480 --data-dir "$dir/data" --script - <"$dir/in" >"$dir/out" 2>"$dir/err" &
  pid=$!
  exec 3>"$dir/in"
  echo "0.1 dump" >&3
  i=0
  while ! grep -q '"scene"' "$dir/out" 2>/dev/null && [ $i -lt 400 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  cp "/proc/$pid/maps" "$dir/maps.$1" 2>/dev/null || : >"$dir/maps.$1"
  echo "0.2 quit" >&3
  exec 3>&-
  wait $pid || { echo "FAIL: the $1 run exited with $?"; head -c 2000 "$dir/err"; ok=1; }
  [ -s "$dir/maps.$1" ] || { echo "FAIL: no maps of the $1 run"; ok=1; }
}

# check MODE yes|no PATTERN WHAT
check() {
  if grep -q -- "$3" "$dir/maps.$1"; then found=yes; else found=no; fi
  if [ "$found" != "$2" ]; then
    echo "FAIL: the $1 run maps $4: $found, expected $2"
    grep -- "$3" "$dir/maps.$1" | awk '{print $6}' | sort -u | head
    ok=1
  fi
}

maps headless
check headless no 'libSDL2' "SDL"
check headless no 'ringguard-sdl.so' "the SDL module"
check headless no 'libcurl' "libcurl"
maps offscreen
check offscreen yes 'ringguard-sdl.so' "the SDL module"
check offscreen yes 'libSDL2-2.0' "SDL"
check offscreen no 'libcurl' "libcurl"
check offscreen no 'libSDL2_mixer' "SDL_mixer"
[ $ok -eq 0 ] && echo "headless: $(awk '$6 ~ /\.so/ {print $6}' "$dir/maps.headless" | sort -u | wc -l) libraries," \
  "offscreen: $(awk '$6 ~ /\.so/ {print $6}' "$dir/maps.offscreen" | sort -u | wc -l)"
exit $ok
