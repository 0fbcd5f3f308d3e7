#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr, as the Debian package does) and
# checks the installed tree: the four programs (korvelinctl with its manual page and bash
# completion), Korvelin's desktop entry, icon and AppStream
# metadata (naming the project's version), the udev rule and the package documentation; that the
# installed Korvelin starts on the virtual keyboard and exits 0 without the build tree's
# libraries; and, where desktop-file-validate and appstreamcli are installed, that both accept
# the desktop entry and the metadata.
#   install_tree.sh CMAKE BUILD_DIR PROJECT_VERSION
set -euo pipefail
cmake="$1" build="$2" version="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage="$work/stage"
DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr > "$work/install.log" \
  || fail "cmake --install failed: $(cat "$work/install.log")"
root="$stage/usr"
app_id=com.tessaro.korvelin

for program in korvelin korvelinctl fimbrel fimbrel-pack; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is missing or not executable"
done
for file in "share/applications/$app_id.desktop" "share/icons/hicolor/scalable/apps/$app_id.svg" \
            "share/metainfo/$app_id.metainfo.xml" lib/udev/rules.d/70-korvelin-keyboard.rules \
            share/doc/korvelin/copyright share/doc/korvelin/changelog.gz \
            share/man/man1/korvelin.1.gz share/man/man1/korvelinctl.1.gz share/man/man1/fimbrel.1.gz \
            share/man/man1/fimbrel-pack.1.gz share/bash-completion/completions/korvelinctl; do
  [ -f "$root/$file" ] || fail "$file is missing"
  [ "$(stat -c %a "$root/$file")" = 644 ] || fail "$file has mode $(stat -c %a "$root/$file"), expected 644"
done

# The desktop entry starts a program of the tree and shows an icon of the tree.
desktop="$root/share/applications/$app_id.desktop"
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$root/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name is not installed"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" \
  "$root/share/metainfo/$app_id.metainfo.xml" || fail "the metadata has no release $version"
for program in korvelin korvelinctl fimbrel fimbrel-pack; do
  gzip -dc "$root/share/man/man1/$program.1.gz" | grep -q "^\.TH ${program^^}" \
    || fail "the manual page of $program is not one"
done
gzip -dc "$root/share/doc/korvelin/changelog.gz" | head -n 1 | grep -qF "korvelin ($version)" \
  || fail "the changelog does not start with version $version"

# Nothing installed may look for libraries in the build tree.
for program in korvelin korvelinctl fimbrel fimbrel-pack; do
  ! readelf -d "$root/bin/$program" | grep -E 'R(UN)?PATH' | grep -qF "$build" \
    || fail "bin/$program keeps a library path into the build tree"
done

home="$work/home"
mkdir -p "$home"
chmod 700 "$home"
status=0
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    QT_QPA_PLATFORM=offscreen \
    timeout 60 "$root/bin/korvelin" --quit-after-show --virtual-keyboard > "$work/korvelin.log" 2>&1 \
  || status=$?
[ "$status" -eq 0 ] || fail "the installed korvelin exited $status: $(cat "$work/korvelin.log")"

# Each installed program names itself and the release's version.
for program in korvelin korvelinctl fimbrel fimbrel-pack; do
  said="$(env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
          timeout 60 "$root/bin/$program" --version 2>&1)" || fail "$program --version failed: $said"
  [ "$said" = "$program $version" ] || fail "$program --version said: $said"
done

checked="files, desktop entry, metadata version, start on the virtual keyboard, --version"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejected the desktop entry"
  checked="$checked, desktop-file-validate"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" > "$work/appstream.log" \
    || fail "appstreamcli rejected the metadata: $(cat "$work/appstream.log")"
  checked="$checked, appstreamcli"
fi
echo "install tree: $checked"
