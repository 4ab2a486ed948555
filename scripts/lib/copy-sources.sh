#!/bin/sh
# Copies the project's sources, as they stand, into a directory:
#   scripts/lib/copy-sources.sh DIRECTORY
# From a git checkout, the files git tracks and those it would track (what
# it ignores, the build directories with it, stays out), committed or not;
# from an unpacked source tarball, everything but the build directories and
# dist/. Times and modes come along.
set -eu
. "$(dirname "$0")/common.sh"
mkdir -p "$1"
if [ -e "$repo/.git" ]; then
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -)
else
    (cd "$repo" && find . -mindepth 1 -maxdepth 1 ! -name 'build*' ! -name dist ! -name node_modules -print0 |
        tar --null -T - -cf -)
fi | tar -C "$1" -xpf -
