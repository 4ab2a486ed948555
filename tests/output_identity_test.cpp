// The converter's outputs stay byte for byte what they were when these
// digests were recorded: a structured image of realistic content (every
// stage, every packing, palettes shared and own, maps full of texture
// references, music and waves) converted by the fixture executable. Work
// on speed or memory must keep every byte of both files and of the
// progress output.

#include <gtest/gtest.h>

#include "support/run_converter.h"
#include "support/structured_game.h"

namespace {

std::string Md5sumOf(const ScratchDir& dir, const std::string& file) {
    const RunResult run = RunProgram("/usr/bin/md5sum", {file}, dir.path());
    return run.output.substr(0, 32);
}

TEST(OutputIdentity, AStructuredImageConvertsToTheRecordedBytes) {
    ScratchDir dir;
    dir.InstallContent();
    dir.WriteFile("game.z64", fixture::StructuredImage(fixture::SmallScale()));
    // A different image digest means the generator changed, not the converter.
    ASSERT_EQ(Md5sumOf(dir, "game.z64"), "6ee211c8684fe21e0317ac1fd0bade75");

    const RunResult run = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    dir.WriteFile("output.txt", Bytes(run.output.begin(), run.output.end()));
    EXPECT_EQ(Md5sumOf(dir, "MURKEN.WAD"), "5419d251adf8f08178651866cd00fbfb");
    EXPECT_EQ(Md5sumOf(dir, "ROVAROD.SF2"), "c78ff08f71be903eae7a330712506406");
    EXPECT_EQ(Md5sumOf(dir, "output.txt"), "affe4a56706f785e79ccb7e20bee5d2c");
}

}  // namespace
