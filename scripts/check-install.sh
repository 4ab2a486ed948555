#!/bin/sh
# Checks the installation and the Debian package made from a build directory
# (default: build): every file lands where the converter looks for it, the
# manual page renders without warnings, and an installed package lets the
# converter find its Content files from any directory. Installing the package
# needs root; without it that last step is skipped.
#   scripts/check-install.sh [build-directory]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

content="PALPLAY3.ACT FANCRED.PNG CRSHAIRS.PNG BUTTONS.PNG CONFONT.PNG CURSOR.PNG MAPINFO.TXT ANIMDEFS.TXT SKYDEFS.TXT"

echo "== cmake --install to a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/murken-convert share/man/man1/murken-convert.1; do
    [ -f "$work/prefix/$file" ] || fail "missing $file"
done
for file in $content; do
    cmp -s "$repo/Content/$file" "$work/prefix/share/games/murken/Content/$file" || fail "Content/$file not installed"
done
usage=$("$work/prefix/bin/murken-convert")
[ "$usage" = "Provide the location of the Murken Rom as a command line parameter." ] || fail "usage line: $usage"

echo "== manual page"
warnings=$(groff -ww -man -Tutf8 -z "$repo/doc/murken-convert.1" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
man -l "$repo/doc/murken-convert.1" >/dev/null 2>"$work/man.err" || fail "man -l failed"
[ ! -s "$work/man.err" ] || fail "man -l: $(cat "$work/man.err")"

echo "== Debian package"
(cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/package/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for file in ./usr/bin/murken-convert ./usr/share/man/man1/murken-convert.1; do
    grep -qx "$file" "$work/files" || fail "package lacks $file"
done
for file in $content; do
    grep -qx "./usr/share/games/murken/Content/$file" "$work/files" || fail "package lacks Content/$file"
done
dpkg-deb -f "$deb" Depends | grep -q 'libpng16-16' || fail "package does not depend on libpng16-16"

if [ "$(id -u)" -eq 0 ]; then
    echo "== installed package: Content found from an empty directory"
    dpkg -i "$deb" >/dev/null
    mkdir "$work/elsewhere"
    "$build/tests/murken-fixture-image" "$work/elsewhere/game.z64"
    (cd "$work/elsewhere" && "$build/murken-convert-fixture" game.z64 >"$work/run.log") ||
        { dpkg -r murken-convert >/dev/null; fail "conversion with the installed Content failed: $(tail -1 "$work/run.log")"; }
    dpkg -r murken-convert >/dev/null
    [ -s "$work/elsewhere/MURKEN.WAD" ] || fail "no MURKEN.WAD"
fi
echo "check-install: all good"
