#!/usr/bin/env bash
# Builds everything and runs every test through CTest: in the normal build, then under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, then cross-built for Windows
# with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset windows
