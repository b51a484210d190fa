#!/usr/bin/env bash
# Builds the windows preset and packs dist/tintora-windows-x64.zip: tintora.exe and tintora-cli.exe
# (static, no DLL beside them) and a short read-me in Japanese. Then checks that each .exe taken out
# alone runs under Wine: the command line prints its help, the window shows on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tintora-cli tintora

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/tintora" dist
cp build/windows/src/cli/tintora-cli.exe build/windows/src/win/tintora.exe "$stage/tintora/"
# The read-me in UTF-8 with a byte order mark and CR LF, so that Notepad shows it right.
printf '\xEF\xBB\xBF' >"$stage/tintora/お読みください.txt"
sed 's/$/\r/' packaging/windows/readme-ja.txt >>"$stage/tintora/お読みください.txt"
rm -f dist/tintora-windows-x64.zip
root=$(pwd)
(cd "$stage/tintora" && zip -q -X -r "$root/dist/tintora-windows-x64.zip" .)

# Each .exe alone, in a fresh folder and a fresh Wine prefix.
check=$(mktemp -d)
trap 'cmake/xvfb-display.sh stop "$check/display"; rm -rf "$stage" "$check"' EXIT
unzip -q dist/tintora-windows-x64.zip tintora-cli.exe -d "$check/only"
cmake/wine-run.sh "$check/prefix" "$check/only/tintora-cli.exe" --help >"$check/help.txt"
grep -q "tintora-cli" "$check/help.txt"
WINEPREFIX="$check/prefix" wineserver -k 2>/dev/null || true
unzip -q dist/tintora-windows-x64.zip tintora.exe -d "$check/window"
cmake/xvfb-display.sh start "$check/display"
DISPLAY=":$(cat "$check/display/display")" cmake/wine-run.sh "$check/display/prefix" \
  "$check/window/tintora.exe" >/dev/null 2>&1 &
shown=
for _ in $(seq 1 150); do
  shown=$(DISPLAY=":$(cat "$check/display/display")" xdotool search --name 'Tintora Ver.1.10' 2>/dev/null | head -n 1) &&
    [ -n "$shown" ] && break
  sleep 0.2
done
[ -n "$shown" ] || { echo "tintora.exe showed no window" >&2; exit 1; }
DISPLAY=":$(cat "$check/display/display")" xdotool windowclose "$shown" 2>/dev/null || true
wait
echo "dist/tintora-windows-x64.zip: $(unzip -Z1 dist/tintora-windows-x64.zip | tr '\n' ' ')"
