#!/bin/sh
# Prints the time the artifacts of a build carry, in seconds since 1970, so
# that they depend on the sources alone: SOURCE_DATE_EPOCH when it is set; in
# a git checkout, the time of the commit checked out; in an unpacked source
# tarball (which git archive makes with every file carrying the commit's
# time), the time of CMakeLists.txt.
set -eu
. "$(dirname "$0")/common.sh"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
elif [ -e "$repo/.git" ]; then
    git -C "$repo" log -1 --format=%ct
else
    stat -c %Y "$repo/CMakeLists.txt"
fi
