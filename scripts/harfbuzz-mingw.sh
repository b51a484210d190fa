#!/usr/bin/env bash
# Builds HarfBuzz and its subsetter for the Windows build from Debian's own source package: static,
# for the MinGW-w64 compilers of cmake/mingw-w64-x86_64.cmake, with no other library. Built once per
# Debian version into the cache cmake/harfbuzz-mingw.conf names; quiet when it is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../cmake/harfbuzz-mingw.conf
. "$here/../cmake/harfbuzz-mingw.conf"
link=$HARFBUZZ_MINGW
cache=$(dirname "$link")
triple=x86_64-w64-mingw32

# The version `apt-get source` would fetch; empty without source package lists.
source_version() {
  { apt-get source --print-uris harfbuzz 2>/dev/null || true; } |
    sed -n "s/^'[^']*' harfbuzz_\(.*\)\.dsc .*/\1/p"
}
built() { [ -f "$link-$1/lib/pkgconfig/harfbuzz-subset.pc" ]; }

version=$(source_version)
if [ -n "$version" ]; then
  built "$version" && [ "$(readlink "$link")" = "${link##*/}-$version" ] && exit 0
elif [ -f "$link/lib/pkgconfig/harfbuzz-subset.pc" ]; then
  exit 0 # no source lists to compare with: what was built stays
fi
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi

# A deb-src entry beside each of Debian's own deb entries, in a file of ours, in the same format.
add_source_entries() {
  local entries entry file n
  entries=$(apt-get indextargets --format '$(ORIGIN) $(TARGET_OF) $(SOURCESENTRY)' |
    awk '$1 == "Debian" { print $2, $3 }' | sort -u)
  grep -q '^deb-src ' <<<"$entries" && return 0
  local list=/etc/apt/sources.list.d/tintora-deb-src.list
  local sources=/etc/apt/sources.list.d/tintora-deb-src.sources
  rm -f "$list" "$sources"
  for entry in $(sed -n 's/^deb //p' <<<"$entries"); do
    file=${entry%:*}
    n=${entry##*:}
    case $file in
      *.sources)
        awk -v n="$n" 'BEGIN { stanza = 1; blank = 1 }
          /^[ \t]*$/ { if (!blank) stanza++; blank = 1; next }
          { blank = 0 }
          stanza == n { if ($0 ~ /^Types:/) $0 = "Types: deb-src"; print }
          END { print "" }' "$file" >>"$sources" ;;
      *) sed -n "${n}s/^[[:space:]]*deb[[:space:]]/deb-src /p" "$file" >>"$list" ;;
    esac
  done
}

build() {
  echo "Building HarfBuzz $version for MinGW-w64 into $prefix" >&2
  work=$(mktemp -d "$cache/.build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM
  chmod 755 "$work" # apt fetches as the _apt user
  log=$work/build.log
  fail() {
    cat "$log" >&2
    echo "harfbuzz-mingw.sh: $1 failed" >&2
    exit 1
  }
  cd "$work"
  apt-get source -qq "harfbuzz=$version" >"$log" 2>&1 || fail "apt-get source harfbuzz=$version"
  src=$(find . -mindepth 1 -maxdepth 1 -type d -name 'harfbuzz-*')

  # The POSIX thread model, as the compilers of the Windows build.
  cat >cross.ini <<EOF_CROSS
[binaries]
c = '$triple-gcc-posix'
cpp = '$triple-g++-posix'
ar = '$triple-ar'
strip = '$triple-strip'
windres = '$triple-windres'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF_CROSS
  # Every optional feature off (no FreeType, GLib, Cairo, ICU, Graphite, Windows font back-ends, tests,
  # tools or documentation): the library and the subsetter alone.
  meson setup build "$src" --cross-file cross.ini --prefix="$prefix" --libdir=lib \
    --buildtype=release --default-library=static --wrap-mode=nofallback -Dauto_features=disabled \
    -Dtests=disabled -Ddocs=disabled -Dintrospection=disabled -Dbenchmark=disabled \
    >>"$log" 2>&1 || fail "meson setup"
  ninja -C build -j2 >>"$log" 2>&1 || fail "the build"
  meson install -C build --destdir "$work/root" >>"$log" 2>&1 || fail "meson install"
  mv "$work/root$prefix" "$prefix"
}

mkdir -p "$cache"
exec 9>"$cache/.harfbuzz-mingw.lock"
flock 9
if [ -z "$version" ]; then
  # Origins are known only once the lists are there.
  apt-get indextargets --format '$(ORIGIN)' | grep -x Debian >/dev/null || apt-get update -qq
  add_source_entries
  apt-get update -qq
  version=$(source_version)
  [ -n "$version" ] || { echo "harfbuzz-mingw.sh: no source package of harfbuzz" >&2; exit 1; }
fi
prefix=$link-$version
built "$version" || build
ln -sfn "${prefix##*/}" "$cache/.link"
mv -T "$cache/.link" "$link"
for old in "$link"-*; do
  [ "$old" = "$prefix" ] || rm -rf "$old"
done
