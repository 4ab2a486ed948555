#!/bin/sh
# Packs a folder into a gzipped tarball whose bytes depend on the folder's
# names and contents alone:
#   scripts/lib/reproducible-tar.sh PARENT FOLDER TARBALL
# packs PARENT/FOLDER as FOLDER/... into TARBALL: entries sorted by name,
# owned by root, modes 0755 (folders and executables) and 0644 (the rest)
# whatever the umask they were made under, every time the sources' time
# (scripts/lib/source-date.sh), gzip without a name or time.
set -eu
. "$(dirname "$0")/common.sh"
parent=$1 folder=$2 tarball=$3
chmod -R u=rwX,go=rX "$parent/$folder"
tar -C "$parent" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$("$repo/scripts/lib/source-date.sh")" \
    --format=gnu -cf - "$folder" | gzip -9n >"$tarball"
