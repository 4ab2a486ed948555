#!/bin/sh
# Builds the release twice (scripts/release.sh), from two clones of the
# current commit in different directories (from an unpacked source tarball:
# two copies of it), under different umasks, time zones and locales, and
# requires the same SHA256SUMS. Where they differ,
# Debian's diffoscope (installed for it) shows how the first artifact that
# differs does, and the test fails. Both builds share the libraries built
# from Debian's source packages (build-deps/), nothing of the project's own.
#   tests/system/reproducible.sh
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
work=$repo/build-reproducible
export MURKEN_DEPS_DIR=${MURKEN_DEPS_DIR:-$repo/build-deps}

rm -rf "$work"
# release COPY UMASK TZ LC_ALL: a clone of the commit (or a copy of the
# sources) in COPY, released into COPY/dist under that umask, time zone and
# locale.
release() {
    if [ -e "$repo/.git" ]; then
        git clone -q --no-hardlinks "$repo" "$1"
        git -C "$1" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
    else
        "$repo/scripts/lib/copy-sources.sh" "$1"
    fi
    (umask "$2" && TZ=$3 LC_ALL=$4 "$1/scripts/release.sh" "$1/dist")
}
release "$work/first/murken-convert" 022 UTC C
release "$work/second/in/a/deeper/directory/murken-convert" 002 XYZ-5:30 C.UTF-8

first=$work/first/murken-convert/dist
second=$work/second/in/a/deeper/directory/murken-convert/dist
if cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
    echo "test-reproducible: both builds made the same files:"
    cat "$first/SHA256SUMS"
    exit 0
fi
differing=$(diff "$first/SHA256SUMS" "$second/SHA256SUMS" | sed -n 's/^< [0-9a-f]*  //p' | head -n 1)
echo "test-reproducible: the two builds differ in ${differing:-the list of files}:" >&2
diff "$first/SHA256SUMS" "$second/SHA256SUMS" >&2 || true
if [ -n "$differing" ]; then
    "$repo/scripts/install-deps.sh" diffoscope
    diffoscope --text - "$first/$differing" "$second/$differing" | head -n 300 >&2 || true
fi
exit 1
