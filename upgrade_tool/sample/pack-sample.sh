#!/usr/bin/env bash
# Packs the sample upgrade package (settings, skin, firmware) onto the fimbrel executable,
# giving a runnable sample upgrade tool.
#   pack-sample.sh --fimbrel FIMBREL --pack FIMBREL_PACK --firmware FIRMWARE.hex \
#                  --lang en|zh --out OUTPUT [--config CONFIG.ini]
# --config replaces the language's sample settings.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
fimbrel="" pack="" firmware="" lang="en" out="" config=""
while [ $# -gt 0 ]; do
  case "$1" in
    --fimbrel) fimbrel="$2"; shift 2 ;;
    --pack) pack="$2"; shift 2 ;;
    --firmware) firmware="$2"; shift 2 ;;
    --lang) lang="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --config) config="$2"; shift 2 ;;
    *) echo "pack-sample: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$fimbrel" ] || [ -z "$pack" ] || [ -z "$firmware" ] || [ -z "$out" ]; then
  echo "usage: pack-sample.sh --fimbrel F --pack P --firmware HEX --lang en|zh --out OUT" >&2
  exit 2
fi
case "$lang" in en|zh) ;; *) echo "pack-sample: --lang must be en or zh" >&2; exit 2 ;; esac

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp "${config:-$here/config_$lang.ini}" "$stage/config.ini"
cp "$here/skin/main_bkg.png" "$here/skin/exit_button_n.png" "$here/skin/exit_button_h.png" "$stage/"
cp "$here/skin/$lang/start_button.png" "$here/skin/$lang/start_button_h.png" "$stage/"
cp "$firmware" "$stage/firmware.hex"
"$pack" --tool "$fimbrel" --from "$stage" --out "$out"
