# shellcheck shell=sh
# What every script of the project starts from. Sourced, not run, right after
# `set -eu`:
#   . "$(dirname "$0")/lib/common.sh"              from scripts/
#   . "$(dirname "$0")/common.sh"                  from scripts/lib/
#   . "$(dirname "$0")/../../scripts/lib/common.sh"  from tests/system/
# It sets
#   repo     the project's root: the directory that holds scripts/lib/common.sh
#   version  the project's version, as CMakeLists.txt's project() names it
#   jobs     how many processors the builds and tests may use
repo=$(cd "$(dirname "$0")" && while [ ! -f scripts/lib/common.sh ] && [ "$PWD" != / ]; do cd ..; done && pwd)
# shellcheck disable=SC2034 # read by the scripts that source this file
version=$(sed -n 's/^project(murken-convert VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
# shellcheck disable=SC2034
jobs=$(nproc 2>/dev/null || echo 2)
