#!/usr/bin/env bash
# Builds the windows preset and packs dist/tintora-windows-x64.zip: tintora-cli.exe (static, no DLL
# beside it) and a short read-me in Japanese. Then checks that the .exe taken out alone runs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tintora-cli

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/tintora" dist
cp build/windows/src/cli/tintora-cli.exe "$stage/tintora/"
# The read-me in UTF-8 with a byte order mark and CR LF, so that Notepad shows it right.
printf '\xEF\xBB\xBF' >"$stage/tintora/お読みください.txt"
sed 's/$/\r/' packaging/windows/readme-ja.txt >>"$stage/tintora/お読みください.txt"
rm -f dist/tintora-windows-x64.zip
root=$(pwd)
(cd "$stage/tintora" && zip -q -X -r "$root/dist/tintora-windows-x64.zip" .)

# The .exe alone, in a fresh folder and a fresh Wine prefix.
check=$(mktemp -d)
trap 'rm -rf "$stage" "$check"' EXIT
unzip -q dist/tintora-windows-x64.zip tintora-cli.exe -d "$check/only"
cmake/wine-run.sh "$check/prefix" "$check/only/tintora-cli.exe" --help >"$check/help.txt"
grep -q "tintora-cli" "$check/help.txt"
WINEPREFIX="$check/prefix" wineserver -k 2>/dev/null || true
echo "dist/tintora-windows-x64.zip: $(unzip -Z1 dist/tintora-windows-x64.zip | tr '\n' ' ')"
