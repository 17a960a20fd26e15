#!/usr/bin/env bash
# Hostile files in the data directory: a named pipe, a symbolic link and a sparse file of 20 GiB at
# each name the game makes there (the lock, the music and its temporary file, the stores and their
# logs). Each run is a window with sound (SDL's offscreen video and dummy audio drivers, so the music
# is made and kept on disk) and must end by itself within its time, with status 0 (or 1 and one line
# naming the lock file, which the game will not take over), leave what a link points to as it was and
# leave the music a regular file of its own size. A pipe at the music's name is also sent SIGTERM.
#
#   hostile_data_files.sh RINGGUARD [KEEP_LOADED]
#     KEEP_LOADED: sanitized builds only, the library that keeps run-time loaded libraries mapped until
#     exit, so that the leak report names them and tests/sanitizers/lsan.supp can suppress them
set -u

BIN=${1:?usage: hostile_data_files.sh RINGGUARD [KEEP_LOADED]}
KEEP_LOADED=${2:-}
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *) export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")/.." && pwd)/sanitizers/lsan.supp" ;;
esac
GAME=(env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy)
if [ -n "$KEEP_LOADED" ]; then
  GAME+=(LD_PRELOAD="$KEEP_LOADED" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
fi
GAME+=("$BIN" --windowed --size 270x480)
LIMIT=${HOSTILE_LIMIT:-30}  # seconds a run of half a second may take on a slow, loaded machine before it counts as stuck

TMP=$(mktemp -d "${TMPDIR:-/tmp}/rg-hostile.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  tail -n 5 "$TMP/err" 2>/dev/null | sed 's/^/    /'
  failed=1
}

# A music file as the game makes it, for the sparse file under its own header.
"${GAME[@]}" --seconds 1 --data-dir "$TMP/made" >/dev/null 2>"$TMP/err"
[ -s "$TMP/made/music.pcm" ] || { fail "a first run made no music.pcm"; exit 1; }

# sparse_music FILE: the made file's header, saying it holds 20 GiB, and 20 GiB of (sparse) zeros.
sparse_music() {
  local keyBytes sizeAt
  keyBytes=$(od -An -tu4 -j12 -N4 "$TMP/made/music.pcm" | tr -d ' ')
  sizeAt=$((16 + keyBytes))
  head -c "$sizeAt" "$TMP/made/music.pcm" >"$1"
  printf '\000\000\000\000\005\000\000\000\000\000\000\000\000\000\000\000' >>"$1"  # 20 GiB, little-endian
  truncate -s $((sizeAt + 16 + (20 << 30))) "$1"
}

for name in game.lock music.pcm music.pcm.tmp prefs.sqlite prefs.sqlite-wal games.sqlite games.sqlite-wal; do
  for kind in pipe link sparse; do
    what="a $kind at $name"
    dir="$TMP/data"
    rm -rf "$dir" && mkdir "$dir"
    printf 'not the game'"'"'s\n' >"$TMP/theirs"
    case $kind in
      pipe) mkfifo "$dir/$name" ;;
      link) ln -s "$TMP/theirs" "$dir/$name" ;;
      sparse) if [ "$name" = music.pcm ]; then sparse_music "$dir/$name"; else truncate -s 20G "$dir/$name"; fi ;;
    esac
    start=$(date +%s)
    timeout -s KILL "$LIMIT" "${GAME[@]}" --seconds 0.5 --data-dir "$dir" >/dev/null 2>"$TMP/err"
    status=$?
    took=$(($(date +%s) - start))
    expected=0
    [ "$name" = game.lock ] && [ "$kind" != sparse ] && expected=1
    if [ $status -eq 137 ]; then
      fail "$what: the run was still going after $LIMIT s"
    elif [ $status -ne $expected ]; then
      fail "$what: exit status $status, expected $expected"
    elif [ $expected -eq 1 ] && ! grep -q "lock file: $dir/game.lock is" "$TMP/err"; then
      fail "$what: no line names the lock file"
    fi
    [ "$(cat "$TMP/theirs")" = "not the game's" ] || fail "$what: the file the link points to was changed"
    if [ $expected -eq 0 ]; then
      [ -f "$dir/music.pcm" ] && [ ! -L "$dir/music.pcm" ] || fail "$what: music.pcm is no regular file of its own"
      [ "$(stat -c %s "$dir/music.pcm" 2>/dev/null || echo 0)" -lt $((4 << 20)) ] || fail "$what: music.pcm is not the music's size"
    fi
    echo "$what: status $status in ${took} s"
  done
done

# A pipe at the music's name and a quit asked for from outside: the run ends on SIGTERM.
dir="$TMP/data"
rm -rf "$dir" && mkdir "$dir" && mkfifo "$dir/music.pcm"
"${GAME[@]}" --seconds 60 --data-dir "$dir" >/dev/null 2>"$TMP/err" &
pid=$!
sleep 1.5
kill -TERM $pid
for _ in $(seq $((LIMIT * 10))); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  kill -KILL $pid
  fail "a pipe at music.pcm: the run did not end on SIGTERM within $LIMIT s"
fi
wait $pid 2>/dev/null
echo "a pipe at music.pcm, SIGTERM: ended"

[ $failed -eq 0 ] && echo "all runs ended by themselves and left every link's file alone"
exit $failed
