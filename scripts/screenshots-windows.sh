#!/usr/bin/env bash
# Renders docs/screenshots/windows-main-window.png and windows-settings-dialog.png: the client
# areas of tintora.exe's window under Wine on a virtual display, listing ../shared/samples/jww, and
# of its settings dialog; then the main window at a text size of 150 % (144 DPI) into
# windows-main-window-150.png, the same stored window (the settings dialog at 150 % goes to
# build/windows). (Without a window manager the frame is the window manager's to draw, so the
# pictures have none.) SCALE=100 or SCALE=150 makes one scale only.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${SCALE:-}" ]; then
  SCALE=100 "$0"
  SCALE=150 "$0"
  exit
fi
scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tintora

scale=$SCALE
picture=docs/screenshots/windows-main-window.png
dialogPicture=docs/screenshots/windows-settings-dialog.png
if [ "$scale" != 100 ]; then
  picture=docs/screenshots/windows-main-window-$scale.png
  dialogPicture=build/windows/windows-settings-dialog-$scale.png
fi

work=$(mktemp -d)
export TINTORA_XVFB_SCREEN=$((1280 * scale / 100))x$((1024 * scale / 100))x24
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
# pen 2 in blue, so that the site plan's preview shows the change. Sizes are stored in 96-DPI
# pixels: at 150 % the same file makes a window half as large again, on a screen as much larger.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
# The samples beside the project, or where TINTORA_SAMPLES_DIR says (a worktree elsewhere).
samples="Z:$(realpath "${TINTORA_SAMPLES_DIR:-../shared/samples}/jww" | sed 's|/|\\|g')"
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
# The list is filled once the window shows; the click waits for it on a busy machine.
sleep 5
# The site plan, the last row, selected for the preview.
xdotool mousemove --window "$window" $((300 * scale / 100)) $((130 * scale / 100)) click 1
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
sleep 3
import -window "$dialog" "$dialogPicture"
xdotool windowclose "$dialog" 2>/dev/null || true
sleep 0.5
xdotool windowclose "$window" 2>/dev/null || true
echo "$picture" "$dialogPicture"
