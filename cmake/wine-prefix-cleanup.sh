#!/bin/sh
# Ends the Wine server of the tests' prefix and removes the prefix: every test run starts afresh.
export WINEPREFIX="$1"
[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
exit 0
