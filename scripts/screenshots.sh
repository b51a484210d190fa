#!/usr/bin/env bash
# Renders docs/screenshots/main-window.png (the window listing ../shared/samples/jww) and
# docs/screenshots/settings-dialog.png from the offscreen window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tintora_screenshots
QT_QPA_PLATFORM=offscreen build/default/src/ui/tintora_screenshots ../shared/samples/jww docs/screenshots
