// The converter's outputs stay byte for byte what they were when these
// digests were recorded: a structured image of realistic content (every
// stage, every packing, palettes shared and own, maps full of texture
// references, music and waves) converted by the fixture executable, for
// every fixture identity, stored in every byte order under every name. Work
// on the design, speed or memory must keep every byte of both files and of
// the progress output.

#include <gtest/gtest.h>

#include "support/byte_orders.h"
#include "support/run_converter.h"
#include "support/structured_game.h"

namespace {

struct RecordedOutputs {
    fixture::Identity identity;
    const char* image;
    const char* iwad;
    const char* soundFont;
    const char* console;
};

// The identities differ in where the IWAD lies and in which graphics and HUD
// sprites their region's tables convert; the sound is the same for all.
constexpr RecordedOutputs kRecorded[] = {
    {{'E', 0}, "", "440ca85c94e47b99fe8190c6070aba0c", "c78ff08f71be903eae7a330712506406",
     "1f2a4d5bb0747790f2b8e632b32506ba"},
    {{'E', 1}, "", "a95ce72bbb5b73f0c7d5fd4d16b140c2", "c78ff08f71be903eae7a330712506406",
     "a2d6bc8d403f8f91a3924c518ec7b459"},
    {{'J', 0}, "6ee211c8684fe21e0317ac1fd0bade75", "5419d251adf8f08178651866cd00fbfb",
     "c78ff08f71be903eae7a330712506406", "affe4a56706f785e79ccb7e20bee5d2c"},
    {{'P', 0}, "", "2b6b82328f2a860f7d654c2009990ca6", "c78ff08f71be903eae7a330712506406",
     "252df8fd2425983f65e864bde5c57a0c"},
};

TEST(OutputIdentity, EveryIdentityConvertsToTheRecordedBytesInEveryByteOrderUnderEveryName) {
    for (const RecordedOutputs& recorded : kRecorded) {
        fixture::GameContent game = fixture::StructuredGame(fixture::SmallScale());
        game.identity = recorded.identity;
        const Bytes cartridge = game.Build().image;
        for (StoredOrder order : {StoredOrder::Cartridge, StoredOrder::Swapped16, StoredOrder::Reversed32}) {
            for (const char* name : {"game.z64", "game.n64", "game.v64"}) {
                SCOPED_TRACE(fixture::IdentityName(recorded.identity) + " " + OrderName(order) + " " + name);
                ScratchDir dir;
                dir.InstallContent();
                dir.WriteFile(name, StoreInOrder(cartridge, order));
                if (*recorded.image != '\0' && order == StoredOrder::Cartridge) {
                    // A different image digest means the generator changed, not the converter.
                    ASSERT_EQ(Md5sumOf(dir, name), recorded.image);
                }
                const RunResult run = RunProgram(kFixtureExe, {name}, dir.path());
                ASSERT_EQ(run.exitStatus, 0) << run.output;
                dir.WriteFile("output.txt", Bytes(run.output.begin(), run.output.end()));
                EXPECT_EQ(Md5sumOf(dir, "MURKEN.WAD"), recorded.iwad);
                EXPECT_EQ(Md5sumOf(dir, "ROVAROD.SF2"), recorded.soundFont);
                EXPECT_EQ(Md5sumOf(dir, "output.txt"), recorded.console);
            }
        }
    }
}

}  // namespace
