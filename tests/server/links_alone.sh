#!/bin/sh
# ringguard-server links neither SDL nor the game: no SDL library among its needed ones, and none of
# the game's or the scenes' code inside it.
set -eu
binary=$1
needed=$(readelf -d "$binary" | grep NEEDED || true)
if echo "$needed" | grep -qi sdl; then
  echo "ringguard-server needs SDL:"; echo "$needed"; exit 1
fi
if nm -C "$binary" | grep -qE 'BuildGameScene|GameManager::|UIManager::'; then
  echo "ringguard-server holds the game's or the scenes' code"; exit 1
fi
echo "ringguard-server needs: $(echo "$needed" | sed 's/.*\[\(.*\)\]/\1/' | tr '\n' ' ')"
