#!/bin/sh
# xvfb-display.sh start|stop FOLDER: a virtual display for the window tests under Wine. start runs
# Xvfb on a free display number, writes the number to FOLDER/display and returns once the server
# takes connections; stop ends the Wine server of the display's prefix (FOLDER/prefix, see
# wine-run-display.sh) and Xvfb, and removes FOLDER.
set -e
folder="$2"
case "$1" in
start)
  mkdir -p "$folder"
  rm -f "$folder/display" "$folder/pid"
  # With no output of ours: CTest waits for the test's output to close, not for Xvfb.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$folder/display" </dev/null >/dev/null 2>&1 &
  echo $! >"$folder/pid"
  i=0
  while [ ! -s "$folder/display" ] && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  [ -s "$folder/display" ]
  ;;
stop)
  # A server that has already gone after its last program is no failure.
  [ -d "$folder/prefix" ] && { WINEPREFIX="$folder/prefix" wineserver -k 2>/dev/null || true; }
  [ -f "$folder/pid" ] && kill "$(cat "$folder/pid")" 2>/dev/null || true
  rm -rf "$folder"
  ;;
*)
  echo "usage: xvfb-display.sh start|stop FOLDER" >&2
  exit 2
  ;;
esac
