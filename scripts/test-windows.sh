#!/bin/sh
# Builds the Windows executables and the zip (scripts/build-windows.sh) and
# checks them under Wine, against the Linux build's fixture executable and
# image tool (built with the tests, by default in build/):
#   scripts/test-windows.sh [linux-build-directory]
# - the executables import Windows' own DLLs alone;
# - the test suite, cross-built, runs under Wine through ctest (the tests
#   that need a Linux program skip themselves);
# - murken-convert-fixture.exe converts the fixture image of every identity,
#   stored in every byte order, minimal and structured (which holds CR LF and
#   0x1A bytes), into the Linux build's files, printing its console text (CR
#   LF made LF); a second run replaces the earlier, read-only, outputs;
# - a refused dump, a directory in the way of an output, a ROM and an output
#   folder with names beyond ASCII: the Linux build's messages and files, and
#   nothing else left behind;
# - the zip, unpacked into an empty folder and run from another one:
#   --version, --help, --identify, and a conversion that finds the Content
#   files beside the executable;
# - a start as Explorer makes it (the process alone on its console): the
#   outputs beside the ROM, where they are, and a wait for Enter.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "${1:-$repo/build}" && pwd)
build=$repo/build-windows
"$repo/scripts/build-windows.sh"

jobs=$(nproc 2>/dev/null || echo 2)
wine=/usr/lib/wine/wine64
version=$(sed -n 's/^project(murken-convert VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
zip=$build/dist/murken-convert-$version-win64.zip
fixture_exe=$build/murken-convert-fixture.exe
# Wine keeps its own Windows in the build directory and speaks UTF-8 with
# Linux (arguments, file names). Its server stays through all the runs and
# a minute after the last, or each run would wait for it to end (one that
# runs already for this prefix serves as well).
export WINEPREFIX="$build/wine" WINEDEBUG=-all LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"
wineserver -p 60 2>/dev/null || true
"$wine" wineboot >/dev/null 2>&1
work=$(mktemp -d)
# At the end Wine's server and services go, so that nothing of them takes a
# processor from what runs next.
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
fail() { echo "test-windows: $*" >&2; exit 1; }

echo "== imports: Windows' own DLLs alone"
for exe in "$build/murken-convert.exe" "$fixture_exe"; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z'); do
        case "$dll" in
            kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | shell32.dll | ntdll.dll | bcrypt.dll) ;;
            *) fail "$(basename "$exe") imports $dll, which Windows does not have" ;;
        esac
    done
done

echo "== the test suite under Wine"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# run_both DIRECTORY ARGUMENT...: runs the Linux fixture executable in
# DIRECTORY/linux and the Windows one in DIRECTORY/windows, each holding
# the Content files and what the directory holds besides, with the same
# arguments; their exit statuses, console texts and files must be the same.
run_both() {
    dir=$1
    shift
    for side in linux windows; do
        mkdir -p "$dir/$side"
        cp -r "$repo/Content" "$dir/$side/"
        find "$dir" -maxdepth 1 -type f -exec cp {} "$dir/$side/" \;
    done
    run_sides "$dir" "$@"
}

# run_sides DIRECTORY ARGUMENT...: the same, in the two directories as they
# are.
run_sides() {
    dir=$1
    shift
    linux_status=0
    (cd "$dir/linux" && "$linux/murken-convert-fixture" "$@" >"$dir/linux.out" 2>"$dir/linux.err") ||
        linux_status=$?
    windows_status=0
    (cd "$dir/windows" && "$wine" "$fixture_exe" "$@" >"$dir/windows.out" 2>"$dir/windows.err") ||
        windows_status=$?
    [ "$linux_status" = "$windows_status" ] ||
        fail "$dir $*: exit status $windows_status on Windows, $linux_status on Linux"
    # Every line that Windows prints ends in CR LF.
    [ "$(tr -cd '\r' <"$dir/windows.out" | wc -c)" = "$(tr -cd '\n' <"$dir/windows.out" | wc -c)" ] ||
        fail "$dir $*: a line of the console text does not end in CR LF"
    tr -d '\r' <"$dir/windows.out" | cmp -s - "$dir/linux.out" ||
        fail "$dir $*: the console text differs from the Linux build's: $(tr -d '\r' <"$dir/windows.out" | diff "$dir/linux.out" - | head -5)"
    diff -r "$dir/linux" "$dir/windows" >/dev/null || fail "$dir $*: the files differ from the Linux build's"
}

# Whether both outputs in DIRECTORY are read-only, as Wine shows the
# read-only attribute on Linux: no write permission for anyone.
expect_read_only() {
    for file in "$1/MURKEN.WAD" "$1/ROVAROD.SF2"; do
        case "$(stat -c %A "$file")" in
            *w*) fail "$file is not read-only" ;;
        esac
    done
}

echo "== every identity in every byte order: the Linux build's files and console text"
for content in minimal structured; do
    for identity in E0 E1 J0 P0; do
        for stored in cartridge:z64 swapped16:v64 reversed32:n64; do
            dir=$work/convert-$content-$identity-${stored%%:*}
            rom=game.${stored##*:}
            mkdir -p "$dir"
            "$linux/tests/murken-fixture-image" "$dir/$rom" "$identity" "${stored%%:*}" "$content"
            run_both "$dir" "$rom"
            [ "$windows_status" = 0 ] || fail "$dir: no conversion: $(tail -n 1 "$dir/windows.out")"
            expect_read_only "$dir/windows"
        done
    done
done
# A text-mode read would turn CR LF into LF and stop at the first 0x1A.
image=$work/convert-structured-E0-cartridge/game.z64
[ "$(tr -cd '\032' <"$image" | wc -c)" -gt 0 ] || fail "the structured image holds no 0x1A byte"
[ "$(LC_ALL=C grep -c -a "$(printf '\r')\$" "$image")" -gt 0 ] || fail "the structured image holds no CR LF"

echo "== earlier read-only outputs are replaced"
dir=$work/replaced
cp -a "$work/convert-minimal-E0-cartridge" "$dir"
for side in linux windows; do
    for output in MURKEN.WAD ROVAROD.SF2; do
        chmod u+w "$dir/$side/$output"
        printf 'earlier' >"$dir/$side/$output"
        chmod 0444 "$dir/$side/$output"
    done
    cp "$work/convert-structured-J0-swapped16/game.v64" "$dir/$side/"
done
run_sides "$dir" game.v64
[ "$windows_status" = 0 ] || fail "earlier read-only outputs were not replaced: $(tail -n 1 "$dir/windows.out")"
expect_read_only "$dir/windows"

echo "== a refused dump"
dir=$work/refused
mkdir -p "$dir"
head -c 4096 "$work/convert-minimal-E0-cartridge/game.z64" >"$dir/trimmed.z64"
run_both "$dir" trimmed.z64
grep -q '^ERROR: Rom checksum verification failed' "$dir/linux.out" || fail "the trimmed dump was not refused"

echo "== a directory in the way of MURKEN.WAD leaves nothing behind"
dir=$work/blocked
mkdir -p "$dir/linux/MURKEN.WAD" "$dir/windows/MURKEN.WAD"
cp "$work/convert-minimal-E0-cartridge/game.z64" "$dir/"
run_both "$dir" game.z64
[ "$(tail -n 1 "$dir/linux.out")" = "ERROR: File_Open: Unable to overwrite ./MURKEN.WAD" ] ||
    fail "the directory in the way was not reported"
[ "$(ls -A "$dir/windows")" = "$(printf 'Content\nMURKEN.WAD\ngame.z64')" ] ||
    fail "left behind: $(ls -A "$dir/windows")"

echo "== names beyond ASCII: the ROM's, its folder's and that of -o"
dir=$work/unicode
folder="Spiele é"
rom="Mürken ロム.z64"
for side in linux windows; do
    mkdir -p "$dir/$side/$folder"
    cp -r "$repo/Content" "$dir/$side/"
    cp "$work/convert-minimal-P0-cartridge/game.z64" "$dir/$side/$folder/$rom"
done
run_sides "$dir" "$folder/$rom"
[ "$windows_status" = 0 ] || fail "'$folder/$rom' was not converted: $(tail -n 1 "$dir/windows.out")"
run_sides "$dir" -q -o "$folder" "$folder/$rom"
[ -f "$dir/windows/$folder/MURKEN.WAD" ] || fail "-o '$folder' received no MURKEN.WAD"

echo "== the zip, unpacked into an empty folder and run from another one"
unpacked=$work/zip/unpacked
elsewhere=$work/zip/elsewhere
mkdir -p "$unpacked" "$elsewhere"
(cd "$unpacked" && unzip -q "$zip")
[ "$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')" = "./Content/ANIMDEFS.TXT ./Content/BUTTONS.PNG \
./Content/CONFONT.PNG ./Content/CRSHAIRS.PNG ./Content/CURSOR.PNG ./Content/FANCRED.PNG ./Content/MAPINFO.TXT \
./Content/PALPLAY3.ACT ./Content/SKYDEFS.TXT ./LICENSE.txt ./README.txt ./murken-convert.exe " ] ||
    fail "the zip holds: $(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')"
for file in README.txt LICENSE.txt; do
    [ "$(tr -cd '\r' <"$unpacked/$file" | wc -c)" = "$(wc -l <"$unpacked/$file")" ] ||
        fail "$file: not every line ends in CR LF"
done
for file in "$repo"/Content/*; do
    cmp -s "$file" "$unpacked/Content/$(basename "$file")" || fail "the zip's Content/$(basename "$file") differs"
done
cd "$elsewhere"
[ "$("$wine" "$unpacked/murken-convert.exe" --version | tr -d '\r')" = "murken-convert $version" ] ||
    fail "--version from the zip"
"$wine" "$unpacked/murken-convert.exe" --help | tr -d '\r' >help.txt
head -n 1 help.txt | grep -q '^Usage: murken-convert \[OPTIONS\] ROM$' || fail "--help from the zip"
grep -q 'Content\\NAME' help.txt || fail "--help names no Content\\NAME"
cp "$work/convert-minimal-E0-cartridge/game.z64" .
"$wine" "$unpacked/murken-convert.exe" --identify game.z64 | tr -d '\r' >identify.txt
"$linux/murken-convert" --identify game.z64 | cmp -s - identify.txt || fail "--identify from the zip differs"
grep -q '^Verdict: ' identify.txt || fail "--identify from the zip gave no verdict"
cp "$fixture_exe" "$unpacked/"
"$wine" "$unpacked/murken-convert-fixture.exe" -q game.z64 >/dev/null || fail "no conversion beside the zip's Content"
cmp -s MURKEN.WAD "$work/convert-minimal-E0-cartridge/linux/MURKEN.WAD" || fail "the zip's Content made another MURKEN.WAD"
[ ! -d Content ] || fail "a Content folder where the conversion ran"

# The text a terminal shows of Wine's console output: the console draws
# each character on its own, between escape sequences, and moves the cursor
# over spaces.
screen_text() {
    sed -e 's/\x1b\[K\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$1" | tr -d '\r'
}

# run_from_explorer STATUS ARGUMENT...: the zip's fixture executable alone
# on its console, as Explorer starts it: in a terminal of its own (script),
# where Wine gives it a console that no other process shares. Once the
# prompt shows and the process still waits, Enter is typed; then it must end
# with STATUS.
run_from_explorer() {
    expected=$1
    shift
    : >"$work/explorer.out"
    mkfifo "$work/explorer.in"
    script -qec "$wine '$unpacked/murken-convert-fixture.exe' $*" /dev/null <"$work/explorer.in" >"$work/explorer.out" &
    explorer=$!
    exec 3>"$work/explorer.in"
    waited=0
    until screen_text "$work/explorer.out" | grep -q 'Press Enter to close this window\.'; do
        sleep 1
        waited=$((waited + 1))
        [ "$waited" -lt 300 ] || { kill "$explorer"; fail "no Enter prompt from a start as from Explorer"; }
    done
    sleep 1
    kill -0 "$explorer" 2>/dev/null || fail "a start as from Explorer did not wait for Enter"
    printf '\r' >&3
    exec 3>&-
    status=0
    wait "$explorer" || status=$?
    [ "$status" = "$expected" ] || fail "a start as from Explorer ended with $status after Enter"
    rm -f "$work/explorer.in"
}

echo "== a start from Explorer: outputs beside the ROM, where they are, a wait for Enter"
mkdir -p "$work/explorer/roms"
cp "$work/convert-minimal-J0-cartridge/game.z64" "$work/explorer/roms/"
cd "$elsewhere"
rm -f MURKEN.WAD ROVAROD.SF2
run_from_explorer 0 -q "'$work/explorer/roms/game.z64'"
cmp -s "$work/explorer/roms/MURKEN.WAD" "$work/convert-minimal-J0-cartridge/linux/MURKEN.WAD" ||
    fail "a start from Explorer wrote no MURKEN.WAD beside the ROM"
[ ! -e MURKEN.WAD ] || fail "a start from Explorer wrote into the working directory"
screen_text "$work/explorer.out" | grep -q "MURKEN.WAD and ROVAROD.SF2 are in $work/explorer/roms\$" ||
    fail "a start from Explorer did not say where the files are"
run_from_explorer 1 "'$work/explorer/roms/missing.z64'"
screen_text "$work/explorer.out" | grep -q "^ERROR: Couldn't read file $work/explorer/roms/missing.z64" ||
    fail "a start from Explorer showed no error before its prompt"

echo "test-windows: all checks passed"
