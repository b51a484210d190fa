#!/usr/bin/env bash
# Builds Tintora and starts it. Without the desktop window, shows what tintora-cli finds
# in the sample drawings beside the project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ -x build/default/src/ui/tintora ]; then
  exec build/default/src/ui/tintora "$@"
fi
samples=../shared/samples/jww
exec build/default/src/cli/tintora-cli info "$samples"/*.jww
