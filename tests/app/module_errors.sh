#!/bin/sh
# A run that shows frames without a fitting SDL module beside the executable stops at once, with exit
# status 1 and one line that names the module's path and why it cannot be used; no crash, and a
# headless run beside the same module still plays.
#   module_errors.sh GAME OLD_INTERFACE.so OTHER_RELEASE.so MISSING_SYMBOL.so
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ok=0
cp "$game" "$dir/ringguard"

# expect CASE TEXT: an offscreen run fails with status 1 and TEXT in its one line of error.
expect() {
  "$dir/ringguard" --offscreen --seconds 0.2 --data-dir "$dir/data" >/dev/null 2>"$dir/err"
  code=$?
  lines=$(grep -c 'Cannot start the display' "$dir/err")
  if [ "$code" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$2" "$dir/err"; then
    echo "FAIL $1: status $code, $lines error lines, expected: $2"
    head -c 2000 "$dir/err"
    ok=1
  else
    echo "ok $1: $(grep 'Cannot start the display' "$dir/err")"
  fi
  if ! "$dir/ringguard" --headless --seconds 0.2 --data-dir "$dir/data" >/dev/null 2>&1; then
    echo "FAIL $1: a headless run beside it did not play"
    ok=1
  fi
}

expect missing "module is missing: no ringguard-sdl.so in $dir or "
printf 'not a shared object\n' >"$dir/ringguard-sdl.so"
expect garbage "cannot load $dir/ringguard-sdl.so: "
cp "$2" "$dir/ringguard-sdl.so"
expect old_interface "$dir/ringguard-sdl.so is not a module of this game's version: it has no entry point ringguard_sdl_backend_v1"
cp "$3" "$dir/ringguard-sdl.so"
expect other_release "$dir/ringguard-sdl.so is the module of RingGuard 0.0.1, not of this game's"
cp "$4" "$dir/ringguard-sdl.so"
expect missing_symbol "cannot load $dir/ringguard-sdl.so: undefined symbol: rg_nothing_defines_this"
exit $ok
