#!/usr/bin/env bash
# The installed game, proven from a temporary root.
#
#   package_test.sh BUILD_DIR     installs the build (cmake --install) into <root>/usr
#   package_test.sh FILE.deb      unpacks the package (dpkg-deb -x) into <root>
#
# Then checks what a desktop needs (menu entry, icons of every size, AppStream metainfo, copyright,
# changelog, manual page), that the versions told in each agree with the game's --version, and runs the
# game from the root, headless and offscreen: it must find its data relative to its own executable,
# where nothing outside the root has any, and its SDL module in the private library folder. A copy of
# the executable alone, with no data and no module beside it, must say so: that is what shows the
# lookups are relative.
# Exit status: 0 passed, 1 failed.
set -u

SRC=${1:?usage: package_test.sh BUILD_DIR|FILE.deb}
TMP=$(mktemp -d "${TMPDIR:-/tmp}/rg-package.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
ROOT="$TMP/root"
fail() {
  echo "FAIL: $*"
  [ -s "$TMP/log" ] && { echo "--- the game's log (last 20 lines):"; tail -n 20 "$TMP/log"; }
  exit 1
}

if [ -d "$SRC" ]; then
  cmake --install "$SRC" --prefix "$ROOT/usr" >"$TMP/install.log" 2>&1 || {
    cat "$TMP/install.log"
    fail "cmake --install $SRC failed"
  }
  echo "installed $SRC into $ROOT/usr"
elif [ -f "$SRC" ]; then
  dpkg-deb -x "$SRC" "$ROOT" || fail "dpkg-deb cannot unpack $SRC"
  echo "unpacked $SRC into $ROOT"
else
  fail "no build folder or package at $SRC"
fi

U="$ROOT/usr"
GAME="$U/games/ringguard"
[ -x "$GAME" ] || fail "no executable at usr/games/ringguard"
for f in share/ringguard/ringguard.png share/applications/ringguard.desktop \
  share/metainfo/com.ringguard.game.metainfo.xml share/icons/hicolor/scalable/apps/ringguard.svg \
  share/doc/ringguard/copyright share/doc/ringguard/changelog.gz; do
  [ -s "$U/$f" ] || fail "missing usr/$f"
done

# Every icon is a PNG of the size its folder names (width and height are the IHDR's big-endian words).
png_size() {
  local w1 w2 w3 w4 h1 h2 h3 h4
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 1
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}
for size in 16 32 48 64 128 256; do
  icon="$U/share/icons/hicolor/${size}x${size}/apps/ringguard.png"
  [ -s "$icon" ] || fail "missing the ${size}x${size} icon"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(png_size "$icon")"
done
grep -q '<svg' "$U/share/icons/hicolor/scalable/apps/ringguard.svg" || fail "the scalable icon is not an SVG"
echo "icons: 16 to 256 pixels and scalable"

# The menu entry: the game's class, icon and path.
DESKTOP="$U/share/applications/ringguard.desktop"
entry() { sed -n "s/^$1=//p" "$DESKTOP"; }
[ "$(entry StartupWMClass)" = ringguard ] || fail "StartupWMClass is '$(entry StartupWMClass)', not the window's class ringguard"
[ "$(entry Icon)" = ringguard ] || fail "the menu entry's icon is '$(entry Icon)'"
case "$(entry Exec)" in */games/ringguard) ;; *) fail "the menu entry runs '$(entry Exec)'" ;; esac
case "$(entry Categories)" in *Game\;*ArcadeGame\;*) ;; *) fail "categories '$(entry Categories)'" ;; esac
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$DESKTOP" || fail "desktop-file-validate refuses the menu entry"
  echo "desktop-file-validate: clean"
fi
METAINFO="$U/share/metainfo/com.ringguard.game.metainfo.xml"
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$METAINFO" >"$TMP/as.log" 2>&1 || {
    cat "$TMP/as.log"
    fail "appstreamcli refuses the metainfo"
  }
  echo "appstreamcli validate: clean"
fi
grep -q '<launchable type="desktop-id">ringguard.desktop</launchable>' "$METAINFO" ||
  fail "the metainfo does not name the menu entry"
head -n 1 "$U/share/doc/ringguard/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"

# One version everywhere: the game, the newest release of the metainfo, the changelog (and the package).
VERSION=$("$GAME" --version | sed -n 's/^ringguard \([0-9][0-9.]*\).*/\1/p' | head -n 1)
[ -n "$VERSION" ] || fail "--version says '$("$GAME" --version)'"
RELEASE=$(grep -o '<release version="[^"]*"' "$METAINFO" | head -n 1 | cut -d'"' -f2)
CHANGELOG=$(gzip -dc "$U/share/doc/ringguard/changelog.gz" | head -n 1 | sed -n 's/^ringguard (\([^)]*\)).*/\1/p')
[ "$RELEASE" = "$VERSION" ] || fail "the metainfo's newest release is $RELEASE, the game is $VERSION"
[ "$CHANGELOG" = "$VERSION" ] || fail "the changelog's newest entry is $CHANGELOG, the game is $VERSION"
if [ -f "$SRC" ]; then
  DEB_VERSION=$(dpkg-deb -f "$SRC" Version)
  [ "$DEB_VERSION" = "$VERSION" ] || fail "the package is version $DEB_VERSION, the game $VERSION"
fi
echo "version $VERSION in the game, the metainfo and the changelog"

MAN="$U/share/man/man6/ringguard.6.gz"
[ -s "$MAN" ] || fail "missing usr/share/man/man6/ringguard.6.gz"
gzip -t "$MAN" || fail "the manual page is not a sound gzip file"
gzip -dc "$MAN" | grep -q '^\.TH RINGGUARD 6' || fail "the manual page has no .TH header for section 6"
echo "manual page: section 6"

# The SDL backend: one module in the game's private library folder, not on the loader's path.
MODULES=$(find "$U/lib" -path '*/ringguard/ringguard-sdl.so' 2>/dev/null)
[ "$(printf '%s\n' "$MODULES" | grep -c .)" = 1 ] || fail "not one ringguard-sdl.so under usr/lib/*/ringguard: '$MODULES'"
case "$MODULES" in "$U"/lib/ringguard/* | "$U"/lib/*-*-*/ringguard/*) ;; *) fail "the module is at $MODULES" ;; esac
[ -x "$MODULES" ] && fail "the module $MODULES is executable"
echo "module: ${MODULES#"$ROOT"}"

# Played from the root: the data next to the executable is found, headless and offscreen. (The
# lookup happens before the log is set up, so its warning goes to standard error.)
"$GAME" --headless --seconds 1 --data-dir "$TMP/data" --dump-state >"$TMP/state" 2>"$TMP/log" ||
  fail "the game from the root exited with $?"
grep -q '"scene"' "$TMP/state" || fail "no state dump from the game run from the root"
grep -q "data is not installed" "$TMP/log" && fail "the game from the root did not find its data: $(grep 'not installed' "$TMP/log")"
printf '1 screenshot %s\n1.1 quit\n' "$TMP/shot.png" >"$TMP/script"
"$GAME" --offscreen --size 270x480 --data-dir "$TMP/data" --script "$TMP/script" >/dev/null 2>"$TMP/log" ||
  fail "the offscreen game from the root exited with $?"
[ "$(png_size "$TMP/shot.png" 2>/dev/null)" = 270x480 ] || fail "the offscreen game from the root took no 270x480 screenshot"
grep -q "data is not installed" "$TMP/log" && fail "the offscreen game from the root did not find its data"
echo "played from the root: headless and offscreen, data found beside the executable"

# The control: the same executable with nothing beside it says its data is missing, and still plays.
mkdir -p "$TMP/lone"
cp "$GAME" "$TMP/lone/ringguard"
"$TMP/lone/ringguard" --headless --seconds 0.5 --data-dir "$TMP/data" >/dev/null 2>"$TMP/log" ||
  fail "the executable alone exited with $?"
grep -q "data is not installed beside $TMP/lone/ringguard" "$TMP/log" ||
  fail "the executable alone did not say that its data is missing"
echo "the executable alone says its data is missing"
# ... and, with no module beside it, a run that shows frames stops at once with one line that names
# where it looked; a headless run needs no module.
"$TMP/lone/ringguard" --offscreen --seconds 0.5 --data-dir "$TMP/data" >/dev/null 2>"$TMP/log"
code=$?
[ "$code" -ne 0 ] || fail "the executable alone played offscreen without its module"
grep -q "module is missing: no ringguard-sdl.so in $TMP/lone or " "$TMP/log" ||
  fail "the executable alone did not say that its module is missing"
echo "the executable alone says its module is missing (exit $code)"
echo "PASS"
