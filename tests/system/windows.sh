#!/bin/sh
# Builds the Windows executables and the zip (scripts/build-windows.sh) and
# checks them under Wine, against the Linux build's fixture executable and
# image tool (built with the tests, by default in build/):
#   tests/system/windows.sh [linux-build-directory]
# - the executables import Windows' own DLLs alone;
# - the test suite, cross-built, runs under Wine through ctest (the tests
#   that need a Linux program skip themselves);
# - murken-convert-fixture.exe converts the fixture image of every identity,
#   stored in every byte order, minimal and structured (which holds CR LF and
#   0x1A bytes), with its built-in Content files, into the Linux build's
#   files, printing its console text (CR LF made LF); a second run replaces
#   the earlier, read-only, outputs;
# - refusals (a dump, a missing ROM, a missing output folder), a directory in
#   the way of an output, a ROM and an output folder with names beyond
#   ASCII: the Linux build's messages and files, and nothing else left
#   behind. Two things differ, as each system says them: the system's reason
#   on standard error, and the '\' that joins a named folder and a file;
# - the zip holds the executable, README.txt and LICENSE.txt alone; unpacked
#   into an empty folder and run from another one: --version, --help,
#   --identify, a conversion with no Content folder anywhere, and one with a
#   Content file beside the executable, which replaces the built-in copy;
# - a start as Explorer makes it (the process alone on its console): the
#   outputs beside the ROM, where they are, and a wait for Enter;
# - the same start without a ROM, on a virtual display: the Open dialog
#   (a screenshot of it is kept as build-windows/test/dialog.png) converts
#   the ROM whose path is typed into it beside that ROM, and a cancelled one
#   says how to name a ROM.
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
linux=$(cd "${1:-$repo/build}" && pwd)
build=$repo/build-windows
"$repo/scripts/build-windows.sh"

wine=/usr/lib/wine/wine64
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
# At the end Wine's server and services go, and the virtual display of the
# Open dialog's check, so that nothing of them takes a processor from what
# runs next.
xvfb=
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
fail() { echo "test-windows: $*" >&2; exit 1; }

echo "== imports: Windows' own DLLs alone"
for exe in "$build/murken-convert.exe" "$fixture_exe"; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z'); do
        case "$dll" in
            kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | shell32.dll | ntdll.dll | bcrypt.dll | \
                comdlg32.dll) ;;
            *) fail "$(basename "$exe") imports $dll, which Windows does not have" ;;
        esac
    done
done

echo "== the test suite under Wine"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# run_both DIRECTORY ARGUMENT...: runs the Linux fixture executable in
# DIRECTORY/linux and the Windows one in DIRECTORY/windows, each holding
# what the directory holds, with the same arguments; their exit statuses,
# console texts (standard error without the system's reasons) and files
# must be the same.
run_both() {
    dir=$1
    shift
    for side in linux windows; do
        mkdir -p "$dir/$side"
        find "$dir" -maxdepth 1 -type f -exec cp {} "$dir/$side/" \;
    done
    run_sides "$dir" "$@"
}

# The Windows text in file $1 as Linux prints it: LF line ends, and the
# output folder named with -o ($named_folder, when set) joined to a file
# with '/'.
as_on_linux() {
    if [ -n "${named_folder:-}" ]; then
        tr -d '\r' <"$1" | sed "s#$named_folder\\\\\\(MURKEN\\.WAD\\|ROVAROD\\.SF2\\)#$named_folder/\\1#g"
    else
        tr -d '\r' <"$1"
    fi
}

# Standard error with the system's reasons for refused files left out
# (strerror's words on Linux, FormatMessageW's on Windows): what stays of
# "murken-convert: PATH: REASON" is "murken-convert: PATH: ...".
without_reasons() {
    sed 's/^\(murken-convert: .*\): [^:][^:]*$/\1: .../'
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
    for stream in out err; do
        [ "$(tr -cd '\r' <"$dir/windows.$stream" | wc -c)" = "$(tr -cd '\n' <"$dir/windows.$stream" | wc -c)" ] ||
            fail "$dir $*: a line of standard $stream does not end in CR LF"
    done
    as_on_linux "$dir/windows.out" | cmp -s - "$dir/linux.out" ||
        fail "$dir $*: the console text differs from the Linux build's: $(as_on_linux "$dir/windows.out" | diff "$dir/linux.out" - | head -5)"
    as_on_linux "$dir/windows.err" | without_reasons >"$dir/windows.err.shown"
    without_reasons <"$dir/linux.err" | cmp -s - "$dir/windows.err.shown" ||
        fail "$dir $*: standard error differs from the Linux build's: $(without_reasons <"$dir/linux.err" | diff - "$dir/windows.err.shown" | head -5)"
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

echo "== refusals: the Linux build's lines; a refused file's reason in Windows' words"
# CASE|ARGUMENTS|the Linux build's last line|lines on standard error
while IFS='|' read -r case arguments last errors; do
    dir=$work/refused-$case
    mkdir -p "$dir"
    head -c 4096 "$work/convert-minimal-E0-cartridge/game.z64" >"$dir/trimmed.z64"
    cp "$work/convert-minimal-E0-cartridge/game.z64" "$dir/"
    case "$arguments" in -o\ *) named_folder=$(echo "$arguments" | cut -d' ' -f2) ;; esac
    # shellcheck disable=SC2086
    run_both "$dir" $arguments </dev/null
    named_folder=
    [ "$windows_status" = 1 ] || fail "$case: exit status $windows_status"
    [ "$(tail -n 1 "$dir/linux.out")" = "$last" ] || fail "$case: the last line is $(tail -n 1 "$dir/linux.out")"
    [ "$(wc -l <"$dir/windows.err")" = "$errors" ] || fail "$case: $(wc -l <"$dir/windows.err") lines on standard error"
    if [ "$errors" = 1 ]; then
        reason=$(tr -d '\r' <"$dir/windows.err" | sed 's/^murken-convert: .*: //')
        if [ -z "$reason" ] || grep -qF "$reason" "$dir/linux.err"; then
            fail "$case: no reason in Windows' words: $(cat "$dir/windows.err")"
        fi
    fi
done <<'CASES'
trimmed|trimmed.z64|  this game, but trimmed: 4096 bytes where its dumps have 8388608 (8 MiB); make a whole dump|0
missing-rom|missing.z64|ERROR: Couldn't read file missing.z64|1
missing-output-folder|-o nowhere game.z64|ERROR: File_Open: Couldn't create nowhere/MURKEN.WAD|1
CASES

echo "== a directory in the way of MURKEN.WAD leaves nothing behind"
dir=$work/blocked
mkdir -p "$dir/linux/MURKEN.WAD" "$dir/windows/MURKEN.WAD"
cp "$work/convert-minimal-E0-cartridge/game.z64" "$dir/"
run_both "$dir" game.z64
[ "$(tail -n 1 "$dir/linux.out")" = "ERROR: File_Open: Unable to overwrite ./MURKEN.WAD" ] ||
    fail "the directory in the way was not reported"
[ "$(ls -A "$dir/windows")" = "$(printf 'MURKEN.WAD\ngame.z64')" ] ||
    fail "left behind: $(ls -A "$dir/windows")"

echo "== names beyond ASCII: the ROM's, its folder's and that of -o"
dir=$work/unicode
folder="Spiele é"
rom="Mürken ロム.z64"
for side in linux windows; do
    mkdir -p "$dir/$side/$folder"
    cp "$work/convert-minimal-P0-cartridge/game.z64" "$dir/$side/$folder/$rom"
done
run_sides "$dir" "$folder/$rom"
[ "$windows_status" = 0 ] || fail "'$folder/$rom' was not converted: $(tail -n 1 "$dir/windows.out")"
named_folder=$folder
run_sides "$dir" -q -o "$folder" "$folder/$rom"
named_folder=
[ -f "$dir/windows/$folder/MURKEN.WAD" ] || fail "-o '$folder' received no MURKEN.WAD"
grep -qF "Sucessfully created $folder\\MURKEN.WAD" "$dir/windows.out" ||
    fail "-o '$folder' was not joined with '\\': $(head -n 1 "$dir/windows.out")"

echo "== the zip, unpacked into an empty folder and run from another one"
unpacked=$work/zip/unpacked
elsewhere=$work/zip/elsewhere
mkdir -p "$unpacked" "$elsewhere"
(cd "$unpacked" && unzip -q "$zip")
[ "$(cd "$unpacked" && find . | sort | tr '\n' ' ')" = ". ./LICENSE.txt ./README.txt ./murken-convert.exe " ] ||
    fail "the zip holds: $(cd "$unpacked" && find . | sort | tr '\n' ' ')"
for file in README.txt LICENSE.txt; do
    [ "$(tr -cd '\r' <"$unpacked/$file" | wc -c)" = "$(wc -l <"$unpacked/$file")" ] ||
        fail "$file: not every line ends in CR LF"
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
# The fixture executable, which differs from the product only by the
# cartridges it accepts, converts in the unpacked folder, with no Content
# folder there or where it runs.
cp "$fixture_exe" "$unpacked/"
"$wine" "$unpacked/murken-convert-fixture.exe" -q game.z64 >/dev/null || fail "no conversion from the zip's folder"
cmp -s MURKEN.WAD "$work/convert-minimal-E0-cartridge/linux/MURKEN.WAD" ||
    fail "the built-in Content files made another MURKEN.WAD than the Linux build's"
if [ -e Content ] || [ -e "$unpacked/Content" ]; then
    fail "a Content folder appeared"
fi
# A Content file beside the executable replaces its built-in copy, as one in
# the Linux build's current directory does.
mkdir -p "$unpacked/Content" "$work/zip/linux/Content"
cp "$repo/Content/BUTTONS.PNG" "$unpacked/Content/CURSOR.PNG"
cp "$repo/Content/BUTTONS.PNG" "$work/zip/linux/Content/CURSOR.PNG"
cp game.z64 "$work/zip/linux/"
"$wine" "$unpacked/murken-convert-fixture.exe" -q game.z64 >/dev/null || fail "no conversion with Content\\CURSOR.PNG"
(cd "$work/zip/linux" && "$linux/murken-convert-fixture" -q game.z64 >/dev/null)
cmp -s MURKEN.WAD "$work/zip/linux/MURKEN.WAD" || fail "Content\\CURSOR.PNG beside the executable made another MURKEN.WAD"
! cmp -s MURKEN.WAD "$work/convert-minimal-E0-cartridge/linux/MURKEN.WAD" ||
    fail "Content\\CURSOR.PNG beside the executable did not replace the built-in copy"
rm -r "$unpacked/Content"

# The text a terminal shows of Wine's console output: the console draws
# each character on its own, between escape sequences, and moves the cursor
# over spaces.
screen_text() {
    sed -e 's/\x1b\[K\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$1" | tr -d '\r'
}

# start_from_explorer ARGUMENT...: starts the zip's fixture executable alone
# on its console, as Explorer starts it: in a terminal of its own (script),
# where Wine gives it a console that no other process shares. What the
# terminal shows goes to $work/explorer.out; what is written to descriptor 3
# is typed into it.
start_from_explorer() {
    : >"$work/explorer.out"
    rm -f "$work/explorer.in"
    mkfifo "$work/explorer.in"
    script -qec "$wine '$unpacked/murken-convert-fixture.exe' $*" /dev/null <"$work/explorer.in" >"$work/explorer.out" &
    explorer=$!
    exec 3>"$work/explorer.in"
}

# end_from_explorer STATUS: once the prompt shows and the process still
# waits, Enter is typed; then it must end with STATUS.
end_from_explorer() {
    expected=$1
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

# run_from_explorer STATUS ARGUMENT...: both.
run_from_explorer() {
    expected=$1
    shift
    start_from_explorer "$@"
    end_from_explorer "$expected"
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

echo "== a start from Explorer without a ROM: the Open dialog, on a virtual display"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
waited=0
until [ -s "$work/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended at once: $(cat "$work/xvfb.log")"
    sleep 1
    waited=$((waited + 1))
    [ "$waited" -lt 60 ] || fail "Xvfb named no display within a minute"
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# open_dialog: starts the fixture executable as from Explorer, without a ROM,
# in the current directory, waits for its Open dialog ($dialog) and gives it
# the keyboard.
open_dialog() {
    start_from_explorer
    waited=0
    until dialog=$(xdotool search --name '^Choose your ROM to convert$' 2>/dev/null | head -n 1) && [ -n "$dialog" ]; do
        kill -0 "$explorer" 2>/dev/null ||
            fail "no Open dialog: the start without a ROM ended with: $(screen_text "$work/explorer.out" | tail -n 2)"
        sleep 1
        waited=$((waited + 1))
        [ "$waited" -lt 120 ] || { kill "$explorer"; fail "no Open dialog within 2 minutes"; }
    done
    timeout 30 xdotool windowfocus --sync "$dialog" || fail "the Open dialog took no keyboard focus"
}

# The dialog starts in the current folder, which holds a ROM and a text
# file: only the ROM shows, behind the ROM files' filter. (It starts where
# the executable's last one ended, as Windows' does, once that is known.)
"$wine" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU' /f \
    >/dev/null 2>&1 || true
mkdir -p "$work/dialog/shown" "$work/dialog/roms"
cp "$work/convert-minimal-E0-cartridge/game.z64" "$work/dialog/shown/other.z64"
printf 'not a ROM\n' >"$work/dialog/shown/notes.txt"
cp "$work/convert-structured-P0-cartridge/game.z64" "$work/dialog/roms/"
rom_windows_path=Z:$(printf '%s' "$work/dialog/roms/game.z64" | sed 's|/|\\|g')
cd "$work/dialog/shown"
open_dialog
xdotool type --delay 20 "$rom_windows_path"
sleep 1
mkdir -p "$build/test"
import -window root "$build/test/dialog.png" || fail "no screenshot of the Open dialog"
xdotool key Return
end_from_explorer 0
for output in MURKEN.WAD ROVAROD.SF2; do
    cmp -s "$work/dialog/roms/$output" "$work/convert-structured-P0-cartridge/linux/$output" ||
        fail "the ROM chosen in the Open dialog gave no $output beside it as the Linux build's"
done
[ "$(ls -A)" = "$(printf 'notes.txt\nother.z64')" ] || fail "the Open dialog's start wrote where it ran: $(ls -A)"
screen_text "$work/explorer.out" | grep -qxF "MURKEN.WAD and ROVAROD.SF2 are in ${rom_windows_path%\\*}" ||
    fail "the Open dialog's start did not say where the files are: $(screen_text "$work/explorer.out" | tail -n 3)"

open_dialog
xdotool key Escape
end_from_explorer 0
screen_text "$work/explorer.out" | grep -qxF "Provide the location of the Murken Rom as a command line parameter." ||
    fail "a cancelled Open dialog did not say how to name a ROM: $(screen_text "$work/explorer.out" | tail -n 3)"
[ "$(ls -A)" = "$(printf 'notes.txt\nother.z64')" ] || fail "a cancelled Open dialog left files: $(ls -A)"
wineserver -k 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true
xvfb=

echo "test-windows: all checks passed"
