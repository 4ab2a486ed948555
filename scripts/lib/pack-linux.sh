#!/bin/sh
# Packs a static Linux executable of the converter into the tarball a user
# unpacks and runs:
#   scripts/lib/pack-linux.sh BUILD_DIR EXECUTABLE ARCH DIST_DIR
# writes DIST_DIR/murken-convert-<version>-linux-<ARCH>.tar.gz, holding under
# one folder of that name the executable BUILD_DIR/EXECUTABLE (stripped with
# the strip of the build's toolchain) as murken-convert (its Content files
# built in), the manual page, README and LICENSE, packed by
# scripts/lib/reproducible-tar.sh.
set -eu
. "$(dirname "$0")/common.sh"
build=$1 executable=$2 arch=$3 dist=$4
strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
name=murken-convert-$version-linux-$arch

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name" "$dist"
"$strip" -o "$stage/$name/murken-convert" "$build/$executable"
cp "$repo/doc/murken-convert.1" "$stage/$name/murken-convert.1"
sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" "$repo/doc/linux-readme.txt" >"$stage/$name/README"
cp "$repo/LICENSE" "$stage/$name/LICENSE"
"$repo/scripts/lib/reproducible-tar.sh" "$stage" "$name" "$dist/$name.tar.gz"
echo "$dist/$name.tar.gz"
