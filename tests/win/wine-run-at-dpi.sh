#!/bin/sh
# wine-run-at-dpi.sh FOLDER PREFIX DPI PROGRAM.exe ARGS...: a program on the virtual display that
# xvfb-display.sh started in FOLDER, in a Wine prefix of its own whose screen has DPI dots per
# inch (LogPixels, as a larger text size sets it), so that the other window tests keep 96.
# TINTORA_TEST_DPI tells the program the DPI to expect.
set -e
folder="$1"
prefix="$2"
dpi="$3"
shift 3
DISPLAY=":$(cat "$folder/display")"
export DISPLAY
run="$(dirname "$0")/../../cmake/wine-run.sh"
# A server of this prefix left from an earlier run would keep that run's display.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
  "$run" "$prefix" reg.exe add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
done
# The screen's DPI is read as the prefix's processes start: all start again with the new one.
WINEPREFIX="$prefix" wineserver -w
status=0
TINTORA_TEST_DPI="$dpi" "$run" "$prefix" "$@" || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status
