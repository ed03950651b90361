#!/usr/bin/env bash
# Starts the desktop program on a virtual X display with a window manager, as a user's desktop would
# start it, waits for its first window ("Cartolin"), and checks a screenshot of that window: it is on
# screen, of a sensible size, and drawn (not one flat colour). Leaves the screenshot in OUT.png.
#   first-window.sh OUT.png PROGRAM [ARGS...]   (PROGRAM may be a runner such as wine-run.sh)
set -euo pipefail
out=$1
shift
work=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts clients.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "first-window: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$(head -n 1 "$work/display")
# A window system of its own: not the offscreen platform tests otherwise run under.
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
HOME=$work "$@" >"$work/program.log" 2>&1 &
program=$!

window=""
shot=no
end=$((SECONDS + ${CARTOLIN_WINDOW_WAIT:-120}))
while [ $SECONDS -lt $end ] && kill -0 "$program" 2>/dev/null; do
  window=$(xdotool search --onlyvisible --name '^Cartolin$' 2>/dev/null | tail -n 1 || true)
  if [ -n "$window" ]; then
    # Let it finish drawing; a window that goes meanwhile (a splash) is looked for again.
    sleep 2
    window=$(xdotool search --onlyvisible --name '^Cartolin$' 2>/dev/null | tail -n 1 || true)
    if [ -n "$window" ] && import -window "$window" "$out" 2>/dev/null; then
      shot=yes
      break
    fi
  fi
  sleep 0.5
done
if [ $shot = no ]; then
  echo "first-window: no window 'Cartolin' appeared on $DISPLAY; windows there:" >&2
  for w in $(xdotool search --name . 2>/dev/null); do echo "  $w '$(xdotool getwindowname "$w")'" >&2; done
  echo "first-window: the program said:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
colours=$(convert "$out" -format '%k' info:)
echo "first-window: 'Cartolin' is ${WIDTH}x${HEIGHT} at ${X},${Y}, drawn in $colours colours ($out)"
if [ "$WIDTH" -lt 200 ] || [ "$HEIGHT" -lt 100 ] || [ "$colours" -lt 8 ]; then
  echo "first-window: the window is not drawn as expected" >&2
  exit 1
fi
