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
# Debian's Wine comes without the preloader that reserves the low addresses a Windows process
# needs; with the address space randomised, a process now and then fails to start ("failed to map
# the shared user data") and exits 1 without a word. Without randomisation the layout is the same
# every time.
norandom=""
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom="setarch $(uname -m) -R"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One process makes the prefix while the others wait for it.
  (
    flock 9
    # The server wineboot starts must not hold the lock.
    [ -f "$WINEPREFIX/system.reg" ] || $norandom "$loader" wineboot.exe -i >/dev/null 2>&1 </dev/null 9>&-
  ) 9>"$WINEPREFIX.lock"
fi
# The server and the services it starts outlive a program for a while; started here with no output of
# ours, so that a reader of a program's output through a pipe (CTest) is not kept waiting for them.
server="$(dirname "$loader")/wineserver64"
[ -x "$server" ] || server=wineserver
if "$server" -p5 </dev/null >/dev/null 2>&1; then
  $norandom "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
fi
exec $norandom "$loader" "$@"
