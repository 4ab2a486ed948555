#!/bin/sh
# Builds the converter and runs the test suite in a fresh minimal root of the
# Debian release this machine does not run (13 "trixie" on Debian 12, 12
# "bookworm" on Debian 13), so that what the other release's compilers
# (GCC and clang, warnings as errors) or libraries break fails the tests
# here too:
#   scripts/test-other-release.sh [STEP...]
# In the root, as a user of that release would, scripts/install-deps.sh
# installs what the build needs and scripts/test.sh runs the STEPs (by
# default release, suite and sanitize: both compilers build everything, and
# the suite runs as built for use and under the sanitizers).
# The root is made anew each time with debootstrap, from this machine's own
# Debian archives (as its apt entries name them), in
# build-other-release/root; the packages it downloads are kept in
# build-other-release/cache for the next time. Run as root.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
steps=${*:-release suite sanitize}
work=$repo/build-other-release
root=$work/root

"$repo/scripts/install-deps.sh" other-release

# shellcheck disable=SC1091
. /etc/os-release
case "${VERSION_CODENAME:-}" in
    bookworm) other=trixie ;;
    *) other=bookworm ;;
esac

# The machine's archive of its own release, and of its security updates.
archive_of() {
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
        awk -v release="$1" '$1 == release { print $2; exit }'
}
archive=$(archive_of "$VERSION_CODENAME")
security=$(archive_of "$VERSION_CODENAME-security")
[ -n "$archive" ] || { echo "test-other-release: no Debian archive for $VERSION_CODENAME among apt's entries" >&2; exit 1; }

echo "== a fresh root of Debian $other"
# A root left by an earlier run may still have its file systems mounted, if
# that run was killed: those go first.
if [ -d "$root" ]; then
    for mount in $(awk -v root="$root" 'index($2, root) == 1 { print $2 }' /proc/mounts | sort -r); do
        umount -l "$mount"
    done
    rm -rf "$root"
fi
mkdir -p "$root" "$work/cache/debootstrap" "$work/cache/apt/partial"
debootstrap --variant=minbase --cache-dir="$work/cache/debootstrap" "$other" "$root" "$archive" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
{
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
        "$archive" "$other" "$other" /usr/share/keyrings/debian-archive-keyring.gpg
    if [ -n "$security" ]; then
        printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
            "$security" "$other" /usr/share/keyrings/debian-archive-keyring.gpg
    fi
} >"$root/etc/apt/sources.list.d/debian.sources"
rm -f "$root/etc/apt/sources.list"

# The project as it stands here, committed or not (what git ignores stays
# out, the build directories with it).
mkdir -p "$root/src"
(cd "$repo" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -C "$root/src" -xf -

echo "== scripts/test.sh $steps, on Debian $other"
# The root's own /proc and /dev, and the download cache, mounted in a mount
# namespace of this command's own: they go when it ends, however it ends.
unshare --mount --propagation private sh -eu -c '
    root=$1 cache=$2
    shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --bind "$cache" "$root/var/cache/apt/archives"
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        sh -c "cd /src && scripts/test.sh \"\$@\"" test.sh "$@"
' sh "$root" "$work/cache/apt" $steps
