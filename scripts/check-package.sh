#!/usr/bin/env bash
# Builds the .deb from a build folder, unpacks it into a throwaway root and
# checks what it holds: the desktop entry and the AppStream metadata pass
# their validators, the icons are there, the dependencies are Debian's Qt
# packages, and the installed programs run.
# Usage: check-package.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
id=org.tavik.TavikDiag

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/*.deb)"
echo "package: $(basename "$deb")"

fail() { echo "FAIL: $*" >&2; exit 1; }

depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 libqt6sql6 \
         libqt6sql6-sqlite libqt6texttospeech6 qt6-qpa-plugins; do
    grep -q "\b$p\b" <<<"$depends" || fail "the package does not depend on $p"
done
recommends="$(dpkg-deb -f "$deb" Recommends)"
echo "recommends: $recommends"
for p in libqt6sql6-psql qt6-speech-speechd-plugin speech-dispatcher-espeak-ng; do
    grep -q "\b$p\b" <<<"$recommends" || fail "the package does not recommend $p"
done

dest="$work/root"
dpkg-deb -x "$deb" "$dest"
for f in usr/bin/tavik-diag usr/bin/tavik-repeater-sim \
         "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
         "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/doc/tavik-diag/README.md; do
    [ -e "$dest/$f" ] || fail "$f is missing"
done
for size in 16 24 32 48 64 128 256; do
    [ -s "$dest/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "the ${size}x${size} icon is missing"
done

desktop-file-validate "$dest/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$dest/usr/share/metainfo/$id.metainfo.xml"

# As over SSH or from a script: no display of any kind.
headless=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
version="$("${headless[@]}" "$dest/usr/bin/tavik-diag" --version)" || fail "--version fails without a display"
echo "installed tavik-diag --version: $version"
"${headless[@]}" "$dest/usr/bin/tavik-diag" --help | grep -q -- "--replay" || fail "--help fails without a display"
set +e
"${headless[@]}" "$dest/usr/bin/tavik-diag" --no-such-option 2>/dev/null
code=$?
set -e
[ "$code" = 1 ] || fail "a wrong option ends with $code without a display, not 1"
grep -q "$(dpkg-deb -f "$deb" Version)" <<<"$version" || fail "the installed tool reports \"$version\""
"$dest/usr/bin/tavik-repeater-sim" --help > /dev/null || fail "the installed simulator does not start"
echo "package check passed"
