#!/usr/bin/env bash
# Builds Korvelin and starts it. With no arguments it runs on the virtual keyboard;
# pass --real to talk to a keyboard on the USB bus instead. Other arguments are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target korvelin
args=("$@")
if [ "${1:-}" = "--real" ]; then args=("${@:2}"); else args=(--virtual-keyboard "$@"); fi
exec build/korvelin/korvelin "${args[@]}"
