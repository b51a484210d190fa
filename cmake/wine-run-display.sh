#!/bin/sh
# wine-run-display.sh FOLDER PREFIX PROGRAM.exe ARGS...: wine-run.sh on the virtual display that
# xvfb-display.sh started in FOLDER, in a Wine prefix of that display (FOLDER/prefix). Wine's
# desktop process keeps the display of the program that started it, so windows never share a
# prefix with programs started without one. Before the display is there (listing the tests), as
# wine-run.sh in PREFIX.
folder="$1"
shift
if [ -s "$folder/display" ]; then
  DISPLAY=":$(cat "$folder/display")"
  export DISPLAY
  shift
  exec "$(dirname "$0")/wine-run.sh" "$folder/prefix" "$@"
fi
exec "$(dirname "$0")/wine-run.sh" "$@"
