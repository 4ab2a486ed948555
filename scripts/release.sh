#!/bin/sh
# Builds every file of a release, from the sources of the current commit
# alone, into dist/ (or DIR):
#   scripts/release.sh [DIR]
#   murken-convert-<version>.tar.gz                 the source (git archive)
#   murken-convert_<version>_<arch>.deb             the Debian package
#   murken-convert-<version>-linux-x86_64.tar.gz    static builds for any Linux
#   murken-convert-<version>-linux-aarch64.tar.gz
#   murken-convert-<version>-win64.zip              the Windows build
#   murken-convert-<version>.html                   the page in one file, for
#                                                   any browser
#   murken-convert-<version>-web.tar.gz             the page, for any static host
#   SHA256SUMS                                      as sha256sum -c reads it
# It refuses a checkout with uncommitted changes. Everything is built from
# the source tarball, unpacked into a directory of its own, so that an
# artifact depends on nothing but the commit: every time inside is the
# commit's (SOURCE_DATE_EPOCH), every mode fixed, whatever the umask, time
# zone or locale it runs under, and no build path, user or host name goes
# in. Run from an unpacked source tarball, it builds the same files from it
# (all but the source tarball, which only git makes).
# The libraries built from Debian's source packages are shared with the
# checkout's own builds (MURKEN_DEPS_DIR, by default its build-deps/).
set -eu
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"
dist=${1:-$repo/dist}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
name=murken-convert-$version

if [ -e "$repo/.git" ] && [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "release.sh: the checkout has uncommitted changes; a release is built from a commit alone" >&2
    exit 1
fi

SOURCE_DATE_EPOCH=$("$repo/scripts/lib/source-date.sh")
MURKEN_DEPS_DIR=${MURKEN_DEPS_DIR:-$repo/build-deps}
TZ=UTC
LC_ALL=C.UTF-8
export SOURCE_DATE_EPOCH MURKEN_DEPS_DIR TZ LC_ALL
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$dist"/murken-convert* "$dist/SHA256SUMS"
if [ -e "$repo/.git" ]; then
    echo "== the source: $name.tar.gz"
    git -C "$repo" archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$dist/$name.tar.gz"
    tar -C "$work" -xzf "$dist/$name.tar.gz"
else
    "$repo/scripts/lib/copy-sources.sh" "$work/$name"
fi
source=$work/$name

echo "== the Debian package"
cmake -S "$source" -B "$source/build" -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=OFF \
    -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON >/dev/null
cmake --build "$source/build" -j "$jobs" >/dev/null
(cd "$source/build" && cpack -G DEB >/dev/null)
cp "$source"/build/murken-convert_*.deb "$dist/"

echo "== the static builds for Linux"
for arch in x86_64 arm64; do
    "$source/scripts/build-cross.sh" "$arch" >/dev/null
done
cp "$source"/build-cross/dist/*.tar.gz "$dist/"

echo "== the Windows build"
"$source/scripts/build-windows.sh" --product >/dev/null
cp "$source"/build-windows/dist/*.zip "$dist/"

echo "== the page"
"$source/scripts/build-web.sh" >/dev/null
mkdir -p "$work/web/$name-web"
cp "$source"/build-web/dist/* "$work/web/$name-web/"
chmod 0644 "$work/web/$name-web"/*  # a page holds no program to run
"$source/scripts/lib/reproducible-tar.sh" "$work/web" "$name-web" "$dist/$name-web.tar.gz"
cp "$source/build-web/dist/murken-convert.html" "$dist/$name.html"

cd "$dist"
sha256sum murken-convert* >SHA256SUMS
echo "== $dist"
for file in murken-convert* SHA256SUMS; do
    printf '%-48s %9d  %s\n' "$file" "$(stat -c %s "$file")" "$(sha256sum "$file" | cut -d ' ' -f 1)"
done
