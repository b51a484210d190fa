#!/usr/bin/env bash
# Builds the libraries Debian has no MinGW-w64 package of, for the Windows build, from Debian's own
# source packages: HarfBuzz with its subsetter, and libdeflate; static, for the compilers of
# cmake/mingw-w64-x86_64.cmake, with no other library. Each is built once per Debian version into the
# cache cmake/mingw-libraries.conf names; quiet when they are there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../cmake/mingw-libraries.conf
. "$here/../cmake/mingw-libraries.conf"
cache=$MINGW_LIBRARIES
read -ra libraries <<<"$MINGW_LIBRARY_NAMES"
triple=x86_64-w64-mingw32

# The version of source package $1 that `apt-get source` would fetch; empty without source package lists.
source_version() {
  { apt-get source --print-uris "$1" 2>/dev/null || true; } |
    sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p"
}
# The file a library's installation ends with: its folder is complete when that is there.
pc_file() {
  case $1 in
    harfbuzz) echo harfbuzz-subset.pc ;;
    libdeflate) echo libdeflate.pc ;;
    *) echo "mingw-libraries.sh: no build of $1" >&2; exit 1 ;;
  esac
}
built() { [ -f "$cache/$1-$2/lib/pkgconfig/$(pc_file "$1")" ]; }
# The link names the folder of the version apt would fetch; without source lists to compare with,
# what was built stays.
current() {
  if [ -n "$2" ]; then
    built "$1" "$2" && [ "$(readlink "$cache/$1")" = "$1-$2" ]
  else
    [ -f "$cache/$1/lib/pkgconfig/$(pc_file "$1")" ]
  fi
}

declare -A versions
stale=()
for name in "${libraries[@]}"; do
  pc_file "$name" >/dev/null
  versions[$name]=$(source_version "$name")
  current "$name" "${versions[$name]}" || stale+=("$name")
done
[ ${#stale[@]} -eq 0 ] && exit 0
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

fail() {
  cat "$log" >&2
  echo "mingw-libraries.sh: $1 failed" >&2
  exit 1
}

# Each build_<name> builds the unpacked source in $src and installs it under $root, which becomes
# $prefix; the .pc files name $prefix.
build_harfbuzz() {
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
}

build_libdeflate() {
  # The static library alone, no DLL and no programs; named libdeflate.a, as the linker looks for
  # -ldeflate (the Makefile would call it libdeflatestatic.lib for Windows).
  make -C "$src" -j2 CC="$triple-gcc-posix" AR="$triple-ar" DISABLE_SHARED=1 \
    STATIC_LIB_SUFFIX=.a libdeflate.a >>"$log" 2>&1 || fail "the build"
  install -d "$root/include" "$root/lib/pkgconfig"
  install -m644 "$src/libdeflate.h" "$root/include"
  install -m644 "$src/libdeflate.a" "$root/lib"
  # The pkg-config file as the Makefile's install writes it.
  local upstream
  upstream=$(sed -n 's/#define LIBDEFLATE_VERSION_STRING.*"\(.*\)"/\1/p' "$src/libdeflate.h")
  sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
    -e "s|@VERSION@|$upstream|" "$src/libdeflate.pc.in" >"$root/lib/pkgconfig/libdeflate.pc"
}

# Source package $1 at version $2, built in a folder of its own that goes when the build ends.
build() (
  name=$1
  version=$2
  prefix=$cache/$name-$version
  echo "Building $name $version for MinGW-w64 into $prefix" >&2
  work=$(mktemp -d "$cache/.build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 1' INT TERM
  chmod 755 "$work" # apt fetches as the _apt user
  log=$work/build.log
  root=$work/root$prefix
  cd "$work"
  apt-get source -qq "$name=$version" >"$log" 2>&1 || fail "apt-get source $name=$version"
  src=$work/$(find . -mindepth 1 -maxdepth 1 -type d -name "$name-*" -printf '%f\n')
  "build_$name"
  mv "$root" "$prefix"
)

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
for name in "${stale[@]}"; do
  [ -n "${versions[$name]}" ] && continue
  # Origins are known only once the lists are there.
  apt-get indextargets --format '$(ORIGIN)' | grep -x Debian >/dev/null || apt-get update -qq
  add_source_entries
  apt-get update -qq
  for known in "${libraries[@]}"; do
    versions[$known]=$(source_version "$known")
    [ -n "${versions[$known]}" ] || { echo "mingw-libraries.sh: no source package of $known" >&2; exit 1; }
  done
  break
done
for name in "${stale[@]}"; do
  version=${versions[$name]}
  prefix=$cache/$name-$version
  # Another run may have built it while this one waited for the lock.
  built "$name" "$version" || build "$name" "$version"
  ln -sfn "${prefix##*/}" "$cache/.link"
  mv -T "$cache/.link" "$cache/$name"
  for old in "$cache/$name"-[0-9]*; do
    [ "$old" = "$prefix" ] || rm -rf "$old"
  done
done
