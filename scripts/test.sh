#!/bin/sh
# Builds the converter and runs every test, step by step; each step's time
# is printed as it ends, and all of them at the end:
#   scripts/test.sh [STEP...]    every step by default, in the table's order
#   scripts/test.sh --help       the steps, what each needs and checks
# The steps are the table tests/system/steps: its name, the package sets it
# needs, its command and what it checks. The packages of every step asked
# for are installed first, in one apt-get run. The steps after suite compare
# with its build/ and build what they need of it when run alone. Every build
# treats compiler warnings as errors. Run as root: some steps make chroots
# and mounts.
set -eu
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"
table=$repo/tests/system/steps

# The table's lines without comments, its fields separated by '|'.
rows() { grep -v '^#' "$table"; }
field() { rows | awk -F'|' -v step="$1" -v n="$2" '{ gsub(/^ +| +$/, "", $1) } $1 == step { gsub(/^ +| +$/, "", $n); print $n }'; }

if [ "${1:-}" = --help ]; then
    sed -n '2,11s/^# \{0,1\}//p' "$0"
    echo
    rows | awk -F'|' '{ for (i = 1; i <= 4; i++) gsub(/^ +| +$/, "", $i); printf "%-14s %s\n%14s (packages: %s)\n", $1, $4, "", $2 }'
    exit 0
fi
# The steps separated by single spaces, so that one can be looked for in them.
steps=${*:-$(rows | awk -F'|' '{ gsub(/ /, "", $1); printf "%s%s", sep, $1; sep = " " }')}
for step in $steps; do
    [ -n "$(field "$step" 1)" ] || { echo "test.sh: no step named '$step'; see scripts/test.sh --help" >&2; exit 2; }
done

# A line of the table of times: a name, and seconds as minutes and seconds.
time_line() {
    printf '%-14s %3d min %2d s' "$1" $(($2 / 60)) $(($2 % 60))
}

started=$(date +%s)
# shellcheck disable=SC2086
"$repo/scripts/install-deps.sh" --steps $steps
times=$(time_line packages $(($(date +%s) - started)))
# The other release's root is made, and its packages installed, while the
# first steps keep the processors busy.
case " $steps " in
    *" other-release "*)
        mkdir -p "$repo/build-other-release"
        "$repo/tests/system/other-release.sh" prepare >"$repo/build-other-release/prepare.log" 2>&1 &
        preparing=$!
        ;;
esac
for step in $steps; do
    echo "==== $step"
    begun=$(date +%s)
    if [ "$step" = other-release ]; then
        wait "$preparing" || { cat "$repo/build-other-release/prepare.log" >&2; exit 1; }
    fi
    (cd "$repo" && eval "$(field "$step" 3)")
    took=$(($(date +%s) - begun))
    echo "==== $step: passed in $((took / 60)) min $((took % 60)) s"
    times="$times
$(time_line "$step" "$took")"
done
printf '==== every step passed:\n%s\n%s\n' "$times" "$(time_line total $(($(date +%s) - started)))"
