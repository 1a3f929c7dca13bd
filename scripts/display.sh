# Sourced: makes sure an X display is available for windows shown under wine64 (Xvfb on :97).
# A socket or lock left by an Xvfb that no longer runs (a machine restored from a snapshot, a
# killed session) does not count: the server is started again.
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:97
  velmora_xvfb_pid=$(tr -d ' \n' </tmp/.X97-lock 2>/dev/null || true)
  if [ -z "$velmora_xvfb_pid" ] || ! kill -0 "$velmora_xvfb_pid" 2>/dev/null; then
    rm -f /tmp/.X97-lock /tmp/.X11-unix/X97
    Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X97 ] && break; sleep 0.1; done
  fi
  unset velmora_xvfb_pid
fi
