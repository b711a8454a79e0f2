#!/usr/bin/env bash
# Makes docs/screenshot.png: the program in a private X server, a dozen records typed in (Cyrillic
# too), more than the grid shows at once, and one searched for, then a picture of its window.
# Usage: scripts/screenshot.sh [OUTPUT.png]
#   BUILD_DIR=dir   the build to take the program from (default build/, as run.sh builds it)
#   QT_SCALE_FACTOR=2 for the window as a high-density screen shows it
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
build=${BUILD_DIR:-build}
scale=${QT_SCALE_FACTOR:-1}

if [ -z "${DQ_SCREENSHOT_X:-}" ]; then
  scripts/setup.sh run docs
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target diskqueue -j"$(nproc)" >/dev/null
  # The rest in an X server of its own, started as the end-to-end tests start theirs.
  DQ_SCREENSHOT_X=1 PYTHONPATH=scripts exec /usr/bin/python3 -m xsession xvfb 1920x1080x24 -- "$0" "$@"
fi

tmp=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime"
# The picture shows the program as it looks by default, whatever style or theme this desktop names.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME

# A session bus of its own, as on a desktop; without one the toolkit autolaunches one that stays.
dbus-run-session -- "$build/app/diskqueue" >"$tmp/program.log" 2>&1 &
program_pid=$!
window=
for _ in $(seq 100); do
  window=$(xwininfo -name Form1 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p') || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window Form1 did not show: $(cat "$tmp/program.log")" >&2; exit 1; }

# The middle of the control NAME as the designed layout places it, in pixels of the window:
# xdotool counts the screen's pixels.
at() {
  PYTHONPATH=scripts /usr/bin/python3 -m xsession.layout middle "$1" "$scale"
}
click() {
  local place
  place=$(at "$1")
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $place click 1
}
type_into() {
  click "$1"
  xdotool key ctrl+a
  # Each letter not on the keyboard map is mapped in on the fly; typed faster, some get lost.
  xdotool type --delay 80 "$2"
}
add() {
  type_into Edit1 "$1"   # фирма
  type_into Edit2 "$2"   # марка
  type_into Edit3 "$3"   # объем
  type_into Edit4 "$4"   # цена
  click Button1          # добавить
}

add "Сигейт" "Баракуда" 80 4000
add WD Caviar 250 2500
add "Хитачи" "Дескстар" 500 3100
# More than the grid shows at once, so that its scroll bar is in the picture too.
add Maxtor DiamondMx 160 1900
add Samsung SpinPoint 320 2100
add Toshiba MK3265 320 2800
add Fujitsu MHV2080 80 1200
add Quantum Fireball 40 600
add IBM Deskstar 120 1500
add Seagate Momentus 250 2300
add WD Raptor 74 5200
add Hitachi Ultrastar 100 1700
type_into Edit5 2500      # цена поиска
click Button3             # поиск
sleep 0.5                 # the last paint

mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "Wrote $out ($(identify -format '%wx%h' "$out"))"

click Button5             # выход
wait "$program_pid" || true
program_pid=
