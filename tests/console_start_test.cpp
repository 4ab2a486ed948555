// A start from Windows' Explorer, told by the number of processes on the
// console, and the folder beside the ROM where its outputs then go.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "cli/console_start.h"

namespace {

TEST(ConsoleStart, OnlyAProcessAloneOnItsConsoleWasStartedFromExplorer) {
    // 0: no console at all (a service, output redirected by Wine, POSIX);
    // 2 and more: a command prompt, a script or a batch file shares it.
    const std::pair<unsigned, bool> cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {64, false}};
    for (const auto& [processes, fromExplorer] : cases) {
        EXPECT_EQ(cli::StartedFromExplorer(processes), fromExplorer) << processes;
    }
}

TEST(ConsoleStart, TheOutputsGoToTheFolderThatHoldsTheRom) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Users\\me\\Roms\\game.z64", "C:\\Users\\me\\Roms"},
        {"C:\\game.z64", "C:"},  // with "/MURKEN.WAD": the root of C:
        {"\\\\server\\share\\Spiele é\\Mürken ロム.z64", "\\\\server\\share\\Spiele é"},
        {"D:/roms/game.v64", "D:/roms"},
        {"roms\\a.b\\game.n64", "roms\\a.b"},
        {"game.z64", "."},
    };
    for (const auto& [rom, folder] : cases) {
        EXPECT_EQ(cli::FolderOfRom(rom), folder) << rom;
    }
}

}  // namespace
