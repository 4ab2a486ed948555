#!/bin/sh
# Checks the installation and the Debian package made from a build directory
# (default: build): every file lands where the converter looks for it, the
# manual page is installed gzipped and renders without warnings, no Content
# file is installed (they are built in), Debian's lintian finds no error and
# no warning in the package, the package's version is the CMake project's and
# the changelog's, --help names no option that the manual page and the README
# leave out, and an installed package runs and lets `man` find the manual
# page. Installing the package needs root; without it that last step is
# skipped.
#   tests/system/install.sh [build-directory]
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
build=$(cd "${1:-$repo/build}" && pwd)
work=$(mktemp -d)
installed=
cleanup() {
    [ -z "$installed" ] || dpkg -r murken-convert >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

docs="share/man/man1/murken-convert.1.gz share/doc/murken-convert/copyright share/doc/murken-convert/changelog.gz"
[ -n "$version" ] || fail "no version in CMakeLists.txt"
usage_line="Provide the location of the Murken Rom as a command line parameter."

echo "== version $version: changelog and manual page"
changelog_version=$(sed -n '1s/^murken-convert (\([^)]*\)).*/\1/p' "$repo/doc/changelog")
[ "$changelog_version" = "$version" ] ||
    fail "doc/changelog's top entry is for '$changelog_version', the project is $version"
grep -q "^\.TH .* \"murken-convert $version\"" "$repo/doc/murken-convert.1" ||
    fail "the manual page's .TH line does not name murken-convert $version"

echo "== licence: doc/copyright holds LICENSE's terms"
sed -n 's/^ //p' "$repo/doc/copyright" | sed 's/^\.$//' >"$work/terms"
tail -n +5 "$repo/LICENSE" | cmp -s - "$work/terms" || fail "doc/copyright's MIT text differs from LICENSE"

echo "== cmake --install to a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/murken-convert $docs; do
    [ -f "$work/prefix/$file" ] || fail "missing $file"
done
[ ! -e "$work/prefix/share/man/man1/murken-convert.1" ] || fail "uncompressed manual page installed"
[ ! -e "$work/prefix/share/games" ] || fail "Content files installed beside the executable that holds them"
usage=$("$work/prefix/bin/murken-convert")
[ "$usage" = "$usage_line" ] || fail "usage line: $usage"
# Once the converter has --version, it must print the project's version.
if reported=$("$work/prefix/bin/murken-convert" --version 2>/dev/null); then
    case "$reported" in
        *"$version"*) ;;
        *) fail "--version prints '$reported', the project is $version" ;;
    esac
fi

echo "== manual page"
warnings=$(groff -ww -man -Tutf8 -z "$repo/doc/murken-convert.1" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
gzip -t "$work/prefix/share/man/man1/murken-convert.1.gz" || fail "the installed manual page is not gzip"
MANPATH="$work/prefix/share/man" MANWIDTH=80 man murken-convert >"$work/man.txt" 2>"$work/man.err" ||
    fail "man murken-convert failed on the installed page"
[ ! -s "$work/man.err" ] || fail "man: $(cat "$work/man.err")"
grep -q "ROVAROD.SF2" "$work/man.txt" || fail "man murken-convert shows no manual page"

echo "== --help, the manual page and the README name the same options"
"$work/prefix/bin/murken-convert" --help >"$work/help.txt" || fail "--help failed"
sed 's/\\-/-/g' "$repo/doc/murken-convert.1" >"$work/man-source.txt"
for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u); do
    grep -q -- "$option" "$work/man-source.txt" || fail "the manual page does not describe $option"
    grep -q -- "\`$option" "$repo/README.md" || fail "the README does not describe $option"
done

echo "== Debian package"
(cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/package/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for file in ./usr/bin/murken-convert $(printf './usr/%s ' $docs); do
    grep -qx "$file" "$work/files" || fail "package lacks $file"
done
! grep -q "^./usr/share/games" "$work/files" || fail "the package holds Content files, which are built in"
dpkg-deb -f "$deb" Depends | grep -q 'libpng16-16' || fail "package does not depend on libpng16-16"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), project $version"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/murken-convert/changelog.gz | gzip -dc >"$work/changelog"
cmp -s "$repo/doc/changelog" "$work/changelog" || fail "the package's changelog.gz is not doc/changelog"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian:
$(cat "$work/lintian.log")"
cat "$work/lintian.log"

if [ "$(id -u)" -eq 0 ]; then
    echo "== installed package: it runs, and man finds its page"
    installed=yes
    dpkg -i "$deb" >/dev/null
    [ "$(/usr/bin/murken-convert)" = "$usage_line" ] || fail "the installed /usr/bin/murken-convert does not run"
    man -aw murken-convert | grep -qx /usr/share/man/man1/murken-convert.1.gz ||
        fail "man does not find the package's manual page"
    installed=
    dpkg -r murken-convert >/dev/null
fi
echo "check-install: all good"
