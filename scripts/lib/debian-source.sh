#!/bin/sh
# Unpacks Debian's own source packages into a directory, for the libraries
# that Debian does not package for a cross target (Windows, WebAssembly,
# other Linux architectures):
#   scripts/lib/debian-source.sh DIRECTORY PACKAGE...
# Each package ends up in DIRECTORY/PACKAGE (the unpacked tree, renamed).
#
# The version asked for is the one this machine has installed (libpng1.6 is
# the source of libpng-dev), so that a cross build links the library the
# Linux build links; a package with nothing installed asks for the newest.
# Not every version's source is served (a security update's files may be
# missing, or the index may list only the newest stable update): then the
# other versions the index lists are tried, newest first, and the versions
# the stable updates were made from (1.6.48-1 for 1.6.48-1+deb13u6), which
# the index no longer lists but the archive's pool may still hold. Those
# come straight from the pool of the machine's own archives, their files
# checked against the checksums of their .dsc. When none can be fetched, one
# line names the package and the versions tried.
#
# apt needs a deb-src entry: one is made from the machine's own apt entries,
# the same archives with the type changed, and kept for later runs.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 DIRECTORY PACKAGE..." >&2
    exit 2
fi
target=$1
shift

if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
else
    SUDO=
fi

# apt-get source needs dpkg-source.
if ! command -v dpkg-source >/dev/null 2>&1; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq dpkg-dev >/dev/null
fi

if [ -z "$(apt-get indextargets 'Created-By: Sources' 2>/dev/null)" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            $SUDO tee /etc/apt/sources.list.d/murken-deb-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $SUDO tee /etc/apt/sources.list.d/murken-deb-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
fi

# The version of PACKAGE's source that the installed packages were built
# from, if any.
installed_version() {
    dpkg-query -W -f='${source:Package} ${source:Version} ${db:Status-Status}\n' 2>/dev/null |
        awk -v package="$1" '$1 == package && $3 == "installed" { print $2; exit }'
}

# The versions of PACKAGE the index lists, newest first.
listed_versions() {
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# The versions to try, in order, each once: the installed one, those the
# index lists, and the versions their stable updates were made from.
candidates() {
    {
        installed_version "$1"
        listed_versions "$1"
        listed_versions "$1" | sed -n 's/+deb[0-9]*u[0-9]*$//p'
    } | awk 'NF && !seen[$0]++'
}

# Fetches PACKAGE's VERSION from the pool of the machine's archives, into the
# current directory: its .dsc, then the files the .dsc lists, each checked
# against the .dsc's SHA-256.
fetch_from_pool() {
    package=$1 version=$2
    directory=$(apt-cache showsrc "$package" | sed -n 's/^Directory: //p' | grep '^pool/main/' | head -n 1)
    [ -n "$directory" ] || return 1
    dsc=${package}_${version#*:}.dsc
    for archive in $(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Sources' | sort -u); do
        if /usr/lib/apt/apt-helper download-file "$archive$directory/$dsc" "$PWD/$dsc" >/dev/null 2>&1; then
            # The Checksums-Sha256 field: one " SHA256 SIZE NAME" line a file.
            sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1 \2/p' "$dsc" >files.sha256
            while read -r sum name; do
                /usr/lib/apt/apt-helper download-file "$archive$directory/$name" "$PWD/$name" "SHA256:$sum" \
                    >/dev/null 2>&1 || return 1
            done <files.sha256
            dpkg-source -x "$dsc" >/dev/null 2>&1
            return
        fi
    done
    return 1
}

# Unpacks one version of PACKAGE into the current directory.
fetch() {
    if listed_versions "$1" | grep -qx "$2"; then
        apt-get source -qq "$1=$2" >/dev/null 2>&1
    else
        fetch_from_pool "$1" "$2"
    fi
}

mkdir -p "$target"
for package in "$@"; do
    if [ -d "$target/$package" ]; then
        continue
    fi
    tried=""
    for version in $(candidates "$package"); do
        work=$(mktemp -d "$target/.fetch-XXXXXX")
        tree=""
        if (cd "$work" && fetch "$package" "$version"); then
            tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
        fi
        if [ -n "$tree" ]; then
            mv "$tree" "$target/$package"
            rm -rf "$work"
            break
        fi
        rm -rf "$work"
        tried="$tried${tried:+, }$version"
    done
    if [ ! -d "$target/$package" ]; then
        echo "debian-source.sh: no source of $package could be fetched; versions tried: ${tried:-none listed}" >&2
        exit 1
    fi
done
