#!/usr/bin/env bash
# Renders docs/screenshots/windows-main-window.png and windows-settings-dialog.png: the client
# areas of tintora.exe's window under Wine on a virtual display, listing ../shared/samples/jww, and
# of its settings dialog. (Without a window manager the frame is the window manager's to draw, so
# the pictures have none.)
# With SCALE=150 the screen's text size is 150 % and the pictures go to
# build/windows/windows-main-window-150.png and windows-settings-dialog-150.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tintora

scale=${SCALE:-100}
picture=docs/screenshots/windows-main-window.png
dialogPicture=docs/screenshots/windows-settings-dialog.png
if [ "$scale" != 100 ]; then
  picture=build/windows/windows-main-window-$scale.png
  dialogPicture=build/windows/windows-settings-dialog-$scale.png
fi

work=$(mktemp -d)
display="$work/display"
cleanup() {
  cmake/xvfb-display.sh stop "$display"
  rm -rf "$work"
}
trap cleanup EXIT
cmake/xvfb-display.sh start "$display"
export DISPLAY=":$(cat "$display/display")"
prefix="$display/prefix"

mkdir -p "$work/app"
cp build/windows/src/win/tintora.exe "$work/app/"
# The settings file: the window at the desktop's top left as large as the Qt window's picture,
# the samples listed (folders as the hexadecimal digits of their UTF-8), the chosen colours with
# pen 2 in blue, so that the site plan's preview shows the change.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
samples="Z:$(realpath ../shared/samples/jww | sed 's|/|\\|g')"
printf '%s\r\n' 0 0 1280 640 220 "$(hex "$samples")" "$(hex 'C:\出力')" 0 170 44 150 130 64 44 64 64 \
  1 16776960 13660160 65280 65535 16711935 16711680 8421376 255 0 >"$work/app/tintora.dat"

cmake/wine-run.sh "$prefix" cmd.exe /c exit
if [ "$scale" != 100 ]; then
  cmake/wine-run.sh "$prefix" reg.exe add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d $((96 * scale / 100)) /f >/dev/null 2>&1
  WINEPREFIX="$prefix" wineserver -w
fi

root=$(pwd)
(cd "$work/app" && "$root/cmake/wine-run.sh" "$prefix" tintora.exe >/dev/null 2>&1 &)
window=
for _ in $(seq 1 100); do
  window=$(xdotool search --name 'Tintora Ver.1.10' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ]
sleep 2
# The site plan, the last row, selected for the preview.
xdotool mousemove --window "$window" 300 130 click 1
xdotool key End
sleep 3
mkdir -p "$(dirname "$picture")"
import -window "$window" "$picture"

# "変換設定(&S)" through its mnemonic, wherever the tree's width has put it.
xdotool windowfocus --sync "$window"
xdotool key alt+s
dialog=
for _ in $(seq 1 50); do
  dialog=$(xdotool search --name '変換設定' 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ]
sleep 1
import -window "$dialog" "$dialogPicture"
xdotool windowclose "$dialog" 2>/dev/null || true
sleep 0.5
xdotool windowclose "$window" 2>/dev/null || true
echo "$picture" "$dialogPicture"
