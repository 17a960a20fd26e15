# Shell functions, sourced by scripts/setup and scripts/web: Debian source packages fetched with
# `apt-get source` through a private APT configuration in $APTDIR (its own source list made from the
# system's deb entries as deb-src, its own lists and cache), unpacked under $SRC. The system's APT
# configuration is never touched. $APT_SOURCE_TAG starts the lines these functions print.

write_sources() {
  local out=$1
  : >"$out"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # One-line format: "deb [options] URI suite components" becomes the same line with deb-src.
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >>"$out"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 format: each stanza's Types line gets deb-src instead of deb; disabled stanzas stay out.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Enabled:[[:space:]]*no/ { next }
         { n = split($0, lines, "\n"); out = ""
           for (i = 1; i <= n; i++) {
             l = lines[i]
             if (l ~ /^#/) continue
             if (l ~ /^Types:/) l = "Types: deb-src"
             out = out l "\n"
           }
           printf "%s\n", out }' "$f" >>"$out.822"
  done
}

apt_private() {
  APT_CONFIG=$APTDIR/apt.conf apt-get -o Debug::NoLocking=1 "$@"
}

setup_apt() {
  mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial" "$APTDIR/sources.list.d" "$APTDIR/preferences.d"
  write_sources "$APTDIR/sources.list"
  # deb822 entries go to a .sources file of the private source directory.
  rm -f "$APTDIR/sources.list.d/"*
  if [ -s "$APTDIR/sources.list.822" ]; then mv "$APTDIR/sources.list.822" "$APTDIR/sources.list.d/system.sources"; fi
  rm -f "$APTDIR/sources.list.822"
  cat >"$APTDIR/apt.conf" <<CONF
Dir::Etc::SourceList "$APTDIR/sources.list";
Dir::Etc::SourceParts "$APTDIR/sources.list.d";
Dir::Etc::Preferences "$APTDIR/preferences";
Dir::Etc::PreferencesParts "$APTDIR/preferences.d";
Dir::State::Lists "$APTDIR/lists";
Dir::Cache "$APTDIR/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "$(id -un)";
CONF
  if ! grep -qs . "$APTDIR/sources.list" && [ ! -s "$APTDIR/sources.list.d/system.sources" ]; then
    echo "$APT_SOURCE_TAG: the system lists no Debian package sources to take source packages from" >&2
    exit 1
  fi
  if [ ! -f "$APTDIR/updated" ] || [ -n "$(find "$APTDIR/updated" -mtime +6 2>/dev/null)" ]; then
    echo "$APT_SOURCE_TAG: reading the source package lists (private APT configuration in ${APTDIR#"$ROOT"/}/)"
    apt_private update -qq
    touch "$APTDIR/updated"
  fi
}

# fetch_source PACKAGE: unpacks the Debian source package into build-web/src/ (once) and prints its directory.
fetch_source() {
  local pkg=$1
  local mark=$SRC/.$pkg.dir
  if [ -f "$mark" ] && [ -d "$(cat "$mark")" ]; then cat "$mark"; return; fi
  [ -f "$APTDIR/apt.conf" ] || setup_apt >&2
  mkdir -p "$SRC/$pkg.fetch"
  if ! (cd "$SRC/$pkg.fetch" && apt_private source -qq --only-source "$pkg" >&2 2>"$SRC/$pkg.fetch.log"); then
    # The newest version may be missing from the mirror (a security update not yet there) or the
    # lists may be stale: read them again, then take the versions the archive offers, newest first.
    rm -f "$APTDIR/updated"; setup_apt >&2
    local version ok=0
    for version in $(APT_CONFIG=$APTDIR/apt.conf apt-cache showsrc --only-source "$pkg" 2>/dev/null |
                     sed -n 's/^Version: //p' | sort -ruV); do
      rm -rf "${SRC:?}/$pkg.fetch"; mkdir -p "$SRC/$pkg.fetch"
      if (cd "$SRC/$pkg.fetch" && apt_private source -qq --only-source "$pkg=$version" >&2 2>>"$SRC/$pkg.fetch.log"); then
        ok=1; break
      fi
    done
    [ "$ok" -eq 1 ] || { cat "$SRC/$pkg.fetch.log" >&2; echo "$APT_SOURCE_TAG: apt-get source $pkg failed" >&2; exit 1; }
  fi
  local dir
  dir=$(find "$SRC/$pkg.fetch" -mindepth 1 -maxdepth 1 -type d | head -n1)
  [ -n "$dir" ] || { echo "$APT_SOURCE_TAG: apt-get source $pkg gave no source tree" >&2; exit 1; }
  echo "$dir" >"$mark"
  echo "$dir"
}

