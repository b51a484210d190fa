#!/usr/bin/env bash
# Renders docs/screenshots/main-window.png (the window listing ../shared/samples/jww),
# docs/screenshots/settings-dialog.png and docs/screenshots/batch-result.png (the result list
# of a batch in which some files could not be converted) from the offscreen window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tintora_screenshots
# A screen large enough for the window as the pictures show it, without the offscreen frame.
screen=build/default/offscreen-screen.json
cat >"$screen" <<'JSON'
{"windowFrameMargins": false,
 "screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 1024,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
QT_QPA_PLATFORM="offscreen:configfile=$PWD/$screen" \
  build/default/src/ui/tintora_screenshots ../shared/samples/jww docs/screenshots
