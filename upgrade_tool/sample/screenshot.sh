#!/usr/bin/env bash
# Photographs the packed sample tool part-way through an unattended run on the virtual keyboard,
# under a virtual X server, and writes the window's picture.
#   screenshot.sh SAMPLE_TOOL OUTPUT.png [SECONDS_INTO_THE_RUN]
# Needs xvfb-run and ImageMagick. The window (500 x 290) is centred on an 800 x 600 screen.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  [ $# -ge 2 ] || { echo "usage: screenshot.sh SAMPLE_TOOL OUTPUT.png [SECONDS]" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 800x600x24" "$0" --inside "$1" "$(realpath -m "$2")" "${3:-9}"
fi
tool="$2" out="$3" seconds="$4"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
env -u XDG_DOCUMENTS_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
  "$tool" slient --virtual-keyboard &
pid=$!
sleep "$seconds"
import -window root -crop 500x290+150+155 +repage "$out"
wait "$pid"
