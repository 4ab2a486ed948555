#!/bin/sh
# Builds the converter and runs the test suite in a fresh minimal root of the
# Debian release this machine does not run (13 "trixie" on Debian 12, 12
# "bookworm" on Debian 13), so that what the other release's compilers
# (GCC and clang, warnings as errors) or libraries break fails the tests
# here too:
#   tests/system/other-release.sh [STEP...]     both phases below
#   tests/system/other-release.sh prepare       the root, ready to build in
#   tests/system/other-release.sh run [STEP...] the STEPs in a prepared root
# Preparing makes the root anew with debootstrap, from this machine's own
# Debian archives (as its apt entries name them), in build-other-release/root,
# copies the project there as it stands here (scripts/lib/copy-sources.sh), and
# installs what its tests
# need with scripts/install-deps.sh, as a user of that release would; the
# packages downloaded are kept in build-other-release/cache for the next
# time. Running runs scripts/test.sh STEP... in it (by default release,
# suite and sanitize: both compilers build everything, and the suite runs as
# built for use and under the sanitizers). scripts/test.sh prepares the root
# while its first steps run, which use the processors rather than the
# network. Run as root.
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
work=$repo/build-other-release
root=$work/root
case "${1:-}" in
    prepare | run) phases=$1 && shift ;;
    *) phases="prepare run" ;;
esac
steps=${*:-release suite sanitize}

# unmount_under DIRECTORY: unmounts whatever is mounted below DIRECTORY, the
# deepest first.
unmount_under() {
    for mount in $(awk -v below="$1/" 'index($2, below) == 1 { print $2 }' /proc/mounts | sort -r); do
        umount -l "$mount"
    done
}

# in_root COMMAND...: runs COMMAND in the root, with its own /proc and /dev
# and the download cache mounted in a mount namespace of this command's
# own, private, so that they go when it ends, however it ends. Where no
# namespace can be made private (inside a chroot, whose / is no mount
# point), they are unmounted as the command ends, or by the next prepare if
# it is killed.
in_root() {
    propagation=private
    unshare --mount --propagation private true 2>/dev/null || propagation=unchanged
    status=0
    unshare --mount --propagation "$propagation" sh -eu -c '
        root=$1 cache=$2
        shift 2
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --bind "$cache" "$root/var/cache/apt/archives"
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            sh -c "cd /src && \"\$@\"" sh "$@"
    ' sh "$root" "$work/cache/apt" "$@" || status=$?
    unmount_under "$root"
    return "$status"
}

# The machine's archive of a release, as apt's entries name it.
archive_of() {
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
        awk -v release="$1" '$1 == release { print $2; exit }'
}

prepare() {
    "$repo/scripts/install-deps.sh" other-release
    # shellcheck disable=SC1091
    . /etc/os-release
    case "${VERSION_CODENAME:-}" in
        bookworm) other=trixie ;;
        *) other=bookworm ;;
    esac
    archive=$(archive_of "$VERSION_CODENAME")
    security=$(archive_of "$VERSION_CODENAME-security")
    if [ -z "$archive" ]; then
        echo "test-other-release: no Debian archive for $VERSION_CODENAME among apt's entries" >&2
        exit 1
    fi

    echo "== a fresh root of Debian $other"
    # Whatever an earlier run left mounted there, if it was killed where its
    # mounts could not be private, goes first; nothing on another file
    # system is removed in any case.
    unmount_under "$root"
    rm -rf --one-file-system "$root"
    mkdir -p "$root" "$work/cache/debootstrap" "$work/cache/apt/partial"
    debootstrap --variant=minbase --cache-dir="$work/cache/debootstrap" "$other" "$root" "$archive" \
        >"$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
            "$archive" "$other" "$other" /usr/share/keyrings/debian-archive-keyring.gpg
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
                "$security" "$other" /usr/share/keyrings/debian-archive-keyring.gpg
        fi
    } >"$root/etc/apt/sources.list.d/debian.sources"
    rm -f "$root/etc/apt/sources.list"

    "$repo/scripts/lib/copy-sources.sh" "$root/src"
    in_root scripts/install-deps.sh
}

for phase in $phases; do
    case "$phase" in
        prepare) prepare ;;
        run)
            echo "== scripts/test.sh $steps, on Debian $(sed -n 's/^VERSION_CODENAME=//p' "$root/etc/os-release")"
            # shellcheck disable=SC2086
            in_root scripts/test.sh $steps
            ;;
    esac
done
