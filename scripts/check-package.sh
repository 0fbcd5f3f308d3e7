#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it and checks that it holds
# the programs, Korvelin's desktop integration and the udev rule, that the packaged korvelin
# answers --version, and that lintian reports no error.
# Usage: scripts/check-package.sh [BUILD_DIR]   (default: build; built first when needed)
# Needs cpack (cmake), dpkg-dev and lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[ -f "$build/CPackConfig.cmake" ] || { echo "check-package: $build is not a configured build folder" >&2; exit 2; }

# What the package must hold, relative to its root.
app_id=com.tessaro.korvelin
expected=(
  usr/bin/korvelin
  usr/bin/korvelinctl
  usr/share/man/man1/korvelin.1.gz
  usr/share/man/man1/korvelinctl.1.gz
  usr/share/man/man1/fimbrel.1.gz
  usr/share/man/man1/fimbrel-pack.1.gz
  usr/share/bash-completion/completions/korvelinctl
  usr/bin/fimbrel
  usr/bin/fimbrel-pack
  "usr/share/applications/$app_id.desktop"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/lib/udev/rules.d/70-korvelin-keyboard.rules
)
programs=(usr/bin/korvelin usr/bin/korvelinctl usr/bin/fimbrel usr/bin/fimbrel-pack)
# How long the packaged korvelin may take to answer --version, in seconds.
version_timeout=30

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target korvelin korvelinctl fimbrel fimbrel-pack korvelin_manual korvelinctl_manual \
  fimbrel_manual fimbrel-pack_manual package_changelog
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "check-package: cpack failed" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "check-package: expected one .deb, cpack made ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "check-package: built $(basename "$deb")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "missing $f"
done
for p in "${programs[@]}"; do
  [ ! -f "$root/$p" ] || [ -x "$root/$p" ] || fail "$p is not executable"
done

# The packaged program, not the build folder's, with no display needed.
if [ -x "$root/usr/bin/korvelin" ]; then
  status=0
  version=$(QT_QPA_PLATFORM=offscreen timeout "$version_timeout" "$root/usr/bin/korvelin" --version 2>"$work/version.err") || status=$?
  if [ "$status" -ne 0 ]; then
    fail "usr/bin/korvelin --version exited with status $status: $(tail -c 300 "$work/version.err")"
  elif [ -z "${version//[[:space:]]/}" ]; then
    fail "usr/bin/korvelin --version printed nothing"
  else
    echo "check-package: korvelin --version: $(head -n 1 <<<"$version")"
  fi
fi

# Errors (E: lines) fail the check; warnings are shown for reading.
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
if [ "$lintian_status" -ne 0 ] || grep -q '^E:' "$work/lintian.log"; then
  fail "lintian reports errors (status $lintian_status)"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures problem(s)" >&2
  exit 1
fi
echo "check-package: the package is complete and lintian finds no error"
