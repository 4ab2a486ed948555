// Where a Linux converter looks for its Content files, seen from outside: the
// current directory's Content/, then the Content/ beside the executable, then
// those of /usr/share/games/murken/, /usr/local/share/games/murken/ and
// /usr/local/share/murken/; the first copy found replaces the one built into
// the executable. The system's own data directories are the test's to fill
// only in a mount namespace of its own, over whose /usr lies a file system
// that lives as long as the namespace.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_builder.h"
#include "support/run_converter.h"
#include "support/wad_reader.h"

namespace {

namespace fs = std::filesystem;

bool RunningAsRoot() {
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}

// Run in the namespace as: sh LAYER EXECUTABLE PLACE...
// A tmpfs at LAYER holds what is written over /usr. Each PLACE gets its own
// copy of CURSOR.PNG, "copy N" for the Nth; then the converter runs in the
// current directory once for every place and once more, the Nth run's IWAD
// kept as ../found-N.wad, and the copy the run found first is removed
// before the next. Exits with 97 where nothing can be mounted.
constexpr char kScript[] = R"(
layer=$1
executable=$2
shift 2
mount -t tmpfs murken-test "$layer" && mkdir "$layer/upper" "$layer/work" &&
    mount -t overlay murken-test -o "lowerdir=/usr,upperdir=$layer/upper,workdir=$layer/work" /usr || exit 97
set -e
n=0
for place in "$@"; do
    mkdir -p "$place"
    printf 'copy %d' $n >"$place/CURSOR.PNG"
    n=$((n + 1))
done
n=0
for place in "$@" none; do
    "$executable" -q game.z64
    cp MURKEN.WAD "../found-$n.wad"
    rm -f "$place/CURSOR.PNG"
    n=$((n + 1))
done
)";

TEST(ContentSearch, EachPlaceAlongTheSearchPathComesBeforeTheNextAndAllBeforeTheBuiltInCopy) {
    if (kOnWindows) {
        GTEST_SKIP() << "after the executable's folder, a Windows converter looks nowhere: the data directories "
                        "are a Linux installation's";
    }
    SKIP_UNDER_EMULATION("the namespace's shell starts the converter itself, which only the emulator can run");
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "filling the system's data directories in a mount namespace of the test's own needs root";
    }
    ScratchDir dir;
    dir.WriteFile("work/game.z64", fixture::MinimalGame().Build().image);
    const fs::path folder = dir / "bin";
    fs::create_directory(folder);
    const fs::path executable = folder / fs::path(kFixtureExe).filename();
    fs::copy_file(kFixtureExe, executable);
    fs::create_directory(dir / "layer");
    const std::vector<std::string> places = {
        (dir / "work" / "Content").string(),  // the current directory's
        (folder / "Content").string(),        // beside the executable
        "/usr/share/games/murken/Content",
        "/usr/local/share/games/murken/Content",
        "/usr/local/share/murken/Content",
    };
    std::vector<std::string> arguments = {"--mount", "--propagation", "private", "/bin/sh", "-c", kScript, "sh",
                                          (dir / "layer").string(), executable.string()};
    arguments.insert(arguments.end(), places.begin(), places.end());
    const RunResult run = RunProgram("/usr/bin/unshare", arguments, dir / "work");
    if (run.exitStatus == 97 || (run.exitStatus != 0 && run.errors.starts_with("unshare: "))) {
        GTEST_SKIP() << "no mount namespace with a file system over /usr can be made here: " << run.errors;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;

    ScratchDir source;
    source.InstallContent();
    const Bytes builtIn = source.ReadFile("Content/CURSOR.PNG");
    for (size_t n = 0; n <= places.size(); ++n) {
        const std::string expected = n < places.size() ? "copy " + std::to_string(n) : "the built-in copy";
        SCOPED_TRACE(n < places.size() ? "found in " + places[n] : "none on the disk");
        const Bytes cursor = ReadWad(dir.ReadFile("found-" + std::to_string(n) + ".wad")).Lump("CURSOR").data;
        EXPECT_EQ(cursor == builtIn ? "the built-in copy" : std::string(cursor.begin(), cursor.end()), expected);
    }
}

}  // namespace
