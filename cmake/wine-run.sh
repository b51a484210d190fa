#!/bin/sh
# wine-run.sh PREFIX PROGRAM.exe ARGS...: runs a 64-bit Windows program under Wine in the prefix
# PREFIX, making the prefix on first use. Quiet: no debug channels, no Mono or Gecko prompts.
set -e
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
export WINELOADER="$loader"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One process makes the prefix while the others wait for it.
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot.exe -i >/dev/null 2>&1 </dev/null
  ) 9>"$WINEPREFIX.lock"
fi
exec "$loader" "$@"
