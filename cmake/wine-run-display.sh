#!/bin/sh
# wine-run-display.sh FOLDER PREFIX PROGRAM.exe ARGS...: wine-run.sh on the virtual display that
# xvfb-display.sh started in FOLDER (without it, as wine-run.sh alone: listing the tests needs none).
folder="$1"
shift
if [ -s "$folder/display" ]; then
  DISPLAY=":$(cat "$folder/display")"
  export DISPLAY
fi
exec "$(dirname "$0")/wine-run.sh" "$@"
