#!/usr/bin/env bash
# Runs a Windows program under wine64 in the project's private prefix (created on first use).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Windows are not handed to an X window manager: the test display runs none, and Wine would wait
# two seconds for one at every window it hides. Wine draws the frames and captions itself.
if [ ! -f "$WINEPREFIX/system.reg" ] || ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  mkdir -p "$WINEPREFIX"
  # One initialisation at a time, whoever gets here first.
  # (An existing prefix gets the setting without waiting: the server writes it out later.)
  ( flock 9
    fresh=0
    [ -f "$WINEPREFIX/system.reg" ] || { fresh=1; /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true; }
    grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null ||
      /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
    [ "$fresh" = 0 ] || /usr/lib/wine/wineserver -w || true
  ) 9>"$WINEPREFIX.lock"
fi
exec /usr/lib/wine/wine64 "$@"
