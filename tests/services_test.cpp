#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/input_file.h"
#include "common/log.h"
#include "common/output_file.h"
#include "common/path.h"
#include "support/game_builder.h"
#include "support/in_process.h"
#include "support/run_converter.h"

namespace {

TEST(PathStripExtension, CutsAtTheLastDotOfTheLastPathComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"PALPLAY3.ACT", "PALPLAY3"}, {"a.b.c", "a.b"},  {"dir.x/file", "dir.x/file"},
        {"dir.x\\file", "dir.x\\file"}, {".hidden", ".hidden"}, {"x.", "x"},
        {"", ""},                       {"noext", "noext"},     {"d/.h", "d/"},
    };
    for (const auto& [text, expected] : cases) {
        std::string cut = text;
        common::StripExtension(cut);
        EXPECT_EQ(cut, expected) << text;
    }
}

TEST(Log, ProgressAddsAnEmptyLineAndMessagesAreCutAt1023Characters) {
    common::CollectedMessages messages;
    common::Log log(messages);
    log.Progress("Converting GFX...");
    log.Printf("Converting GFX...");
    log.Printf("%s", std::string(2000, 'x').c_str());
    // A message that fills the buffer loses its empty line.
    log.Progress("%s", std::string(2000, 'y').c_str());
    EXPECT_EQ(messages.text(), "Converting GFX...\n\nConverting GFX...\n" + std::string(1023, 'x') + "\n" +
                                   std::string(1023, 'y') + "\n");
}

TEST(Errors, CarryTheirMessageCutAt1023Characters) {
    EXPECT_EQ(FatalMessageOf([] { common::Fail("Couldn't read file %s", "x.z64"); }), "Couldn't read file x.z64");
    EXPECT_EQ(FatalMessageOf([] { common::Fail("%s", std::string(2000, 'z').c_str()); }), std::string(1023, 'z'));
}

class FileReadSearch : public testing::Test {
protected:
    Bytes Read(const std::string& path) const {
        const std::string directories[] = {(dir_ / "share-games/").string(), (dir_ / "local-games/").string(),
                                           (dir_ / "local/").string()};
        const std::string_view order[] = {"", directories[0], directories[1], directories[2]};
        return common::ReadInputFile(path, order);
    }

    ScratchDir dir_;
};

TEST_F(FileReadSearch, TriesThePathThenEachDataDirectoryInOrder) {
    // A relative path that no working directory holds (not even the
    // source tree, whose Content/ has the real files).
    dir_.WriteFile("local/Searched/MAPINFO.TXT", {'4'});
    dir_.WriteFile("local-games/Searched/MAPINFO.TXT", {'3'});
    const std::string relative = "Searched/MAPINFO.TXT";
    EXPECT_EQ(Read(relative).at(0), '3');
    dir_.WriteFile("share-games/Searched/MAPINFO.TXT", {'2'});
    EXPECT_EQ(Read(relative).at(0), '2');
}

TEST_F(FileReadSearch, AnAbsolutePathIsPutIntoTheDataDirectoriesWhole) {
    if (kOnWindows) {
        GTEST_SKIP() << "a Windows path that begins with its drive names no file inside another folder";
    }
    dir_.WriteFile("local" + (dir_ / "abs.bin").string(), {'9'});
    EXPECT_EQ(Read((dir_ / "abs.bin").string()).at(0), '9');
    dir_.WriteFile("abs.bin", {'1'});
    EXPECT_EQ(Read((dir_ / "abs.bin").string()).at(0), '1');
}

// Binary, as a ROM is: no line end is translated, no byte ends the file
// early (0x1A does in a Windows text stream).
TEST_F(FileReadSearch, FilesReadByteForByteAndADirectoryFirstFoundIsUnreadable) {
    const Bytes stored = {'\r', '\n', 0x1A, '\n', '\r', 0x00, 0x1A, 0xFF, '\r', '\n'};
    dir_.WriteFile("rom.z64", stored);
    EXPECT_EQ(Read((dir_ / "rom.z64").string()), stored);
    dir_.WriteFile("local/Searched/CURSOR.PNG", {'4'});
    std::filesystem::create_directories(dir_ / "local-games/Searched/CURSOR.PNG");
    EXPECT_EQ(FatalMessageOf([&] { Read("Searched/CURSOR.PNG"); }), "Couldn't read file Searched/CURSOR.PNG");
}

TEST_F(FileReadSearch, EmptyFilesReadAsZeroLengthAndMissingFilesAreFatal) {
    dir_.WriteFile("empty", {});
    EXPECT_TRUE(Read((dir_ / "empty").string()).empty());
    EXPECT_EQ(FatalMessageOf([&] { Read("no/such/file.z64"); }), "Couldn't read file no/such/file.z64");
    EXPECT_EQ(FatalMessageOf([&] { Read(std::string(2000, 'a')); }),
              "Couldn't read file " + std::string(1024 - 1 - 19, 'a'));
}

size_t FilesIn(const ScratchDir& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

TEST(OutputFile, ReplacesAReadOnlyFileAtomicallyAndLeavesItReadOnly) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    dir.WriteFile("OUT.BIN", {'o', 'l', 'd'});
    MakeReadOnly(dir / "OUT.BIN");

    common::OutputFile file(path);
    file.Write(Bytes{'n', 'e', 'w'});
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'o', 'l', 'd'})) << "replaced before it was complete";
    // Windows lists a file marked delete-on-close until it is closed.
    EXPECT_EQ(FilesIn(dir), kOnWindows ? 2u : 1u) << "a partial file is visible";
    file.Commit();
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(IsLeftReadOnly(dir / "OUT.BIN"));
    EXPECT_EQ(FilesIn(dir), 1u);
}

// Written ahead of its turn: bytes written over earlier ones at an offset,
// appending going on after the last appended byte, and the file finished on
// another thread than the one that wrote it, then given its name.
TEST(OutputFile, WritesAtAnOffsetAppendsAfterThemAndFinishesOnAnotherThread) {
    ScratchDir dir;
    common::OutputFile file((dir / "OUT.BIN").string());
    file.Write(Bytes{'.', '.', '.', 'd'});
    file.WriteAt(1, Bytes{'b', 'c'});
    file.Write(Bytes{'e'});
    file.WriteAt(0, Bytes{'a'});
    std::thread([&] { file.Finish(); }).join();
    EXPECT_FALSE(dir.Exists("OUT.BIN"));
    file.Commit();
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'a', 'b', 'c', 'd', 'e'}));
    EXPECT_TRUE(IsLeftReadOnly(dir / "OUT.BIN"));
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(OutputFile, AFileLeftUncommittedKeepsTheEarlierFileAndLeavesNothingBehind) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    dir.WriteFile("OUT.BIN", {'o', 'l', 'd'});
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "unfinished");
        common::OutputFile file(path);
        file.Write(Bytes{'p', 'a', 'r', 't'});
        if (finished) {
            file.Finish();
        }
    }
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(FilesIn(dir), 1u);
}

// A kill, which no program can hold back, while the file is written: where
// the hidden file vanishes by itself (Linux's unnamed files in the
// temporary directory's file system, Windows' delete-on-close files),
// nothing is left.
TEST(OutputFileDeathTest, AKillWhileWritingLeavesNothingWhereTheHiddenFileVanishes) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    if (!common::OutputFile(path).VanishesIfKilled()) {
        GTEST_SKIP() << "the hidden files of the temporary directory's file system have names";
    }
    SKIP_UNDER_EMULATION("a death test's child starts this executable anew, which only the emulator can run");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            common::OutputFile file(path);
            file.Write(Bytes(100000, 'x'));
            KillThisProcess();
        },
        KilledAtOnce, "");
    EXPECT_EQ(FilesIn(dir), 0u);
}

// A kill in the instant a file replaces an earlier one leaves it under its
// temporary name, the target's and ".murken-convert-<process>-<six random
// letters and digits>". The next output file for that target removes such a
// file once its process has ended, and nothing else: not a running
// process's, not another target's, not a name that differs in any way.
TEST(OutputFile, RemovesTheTemporariesLeftByAConverterNoLongerRunningAndNothingElse) {
    ScratchDir dir;
    // No process has this number: it is above Linux's largest, and Windows
    // counts far lower.
    const std::string ended = "2147483644";
    const std::string running = std::to_string(ThisProcessNumber());
    const std::string left[] = {
        "OUT.BIN.murken-convert-" + ended + "-q7Xe0b",
        "OUT.BIN.murken-convert-" + ended + "-ZZZZZZ",
    };
    const std::string kept[] = {
        "OUT.BIN.murken-convert-" + running + "-q7Xe0b",   // its converter still runs
        "OTHER.BIN.murken-convert-" + ended + "-q7Xe0b",   // another target's
        "OUT.BIN",                                         // the earlier file itself
        "OUT.BIN.murken-convert-" + ended + "-q7Xe0",     // five random characters
        "OUT.BIN.murken-convert-" + ended + "-q7Xe0b1",   // seven
        "OUT.BIN.murken-convert-" + ended + "-q7X_0b",    // one that is no letter or digit
        "OUT.BIN.murken-convert-" + ended + "-q7Xe0b.txt",
        "OUT.BIN.murken-convert-0" + ended + "-q7Xe0b",   // a leading zero
        "OUT.BIN.murken-convert-" + ended + "0-q7Xe0b",   // beyond the numbers of processes
        "OUT.BIN.murken-convert-2147483648-q7Xe0b",       // ten digits, yet no process number: 2^31
        "OUT.BIN.murken-convert-4294967295-q7Xe0b",       // 2^32 - 1
        "OUT.BIN.murken-convert-9999999999-q7Xe0b",       // beyond 2^32
        "OUT.BIN.murken-convert--q7Xe0b",                 // no number
        "OUT.BIN.murken-convert-12a4-q7Xe0b",
        "OUT.BIN.MURKEN-CONVERT-" + ended + "-a1B2c3",    // the marker in capitals
        "OUT.BIN.murken-converter-" + ended + "-q7Xe0b",
        "OUT.BIN.q7Xe0b",
        "xOUT.BIN.murken-convert-" + ended + "-q7Xe0b",
    };
    for (const std::string& name : left) {
        dir.WriteFile(name, {'l', 'e', 'f', 't'});
    }
    for (const std::string& name : kept) {
        dir.WriteFile(name, {'k', 'e', 'p', 't'});
    }
    MakeReadOnly(dir / left[0]);
    common::OutputFile file((dir / "OUT.BIN").string());
    for (const std::string& name : left) {
        EXPECT_FALSE(dir.Exists(name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(dir.Exists(name)) << name;
    }
}

// The sweep removes a temporary only where the system says that its process
// is gone. A process the converter may not signal is one that runs, another
// user's: process 1, which an ordinary user may never signal. The converter
// runs as such a user, in a directory it may write.
TEST(OutputFile, TheSweepKeepsTheTemporaryOfAProcessItMayNotSignal) {
    if (kOnWindows) {
        GTEST_SKIP() << "Windows has no ordinary user that the tests could run the converter as";
    }
    ScratchDir dir;
    dir.WriteFile("game.z64", fixture::MinimalGame().Build().image);
    const std::string anotherUsers = "MURKEN.WAD.murken-convert-1-abcdef";
    const std::string ended = "MURKEN.WAD.murken-convert-2147483644-abcdef";
    dir.WriteFile(anotherUsers, {'k', 'e', 'p', 't'});
    dir.WriteFile(ended, {'l', 'e', 'f', 't'});
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const RunResult run = RunProgramUnprivileged(kFixtureExe, {"-q", "game.z64"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_TRUE(dir.Exists(anotherUsers));
    EXPECT_FALSE(dir.Exists(ended)) << "no sweep ran";
}

TEST(OutputFile, AShortWriteAndAnImpossibleTargetAreOrderlyErrors) {
    ScratchDir dir;
    {
        common::OutputFile file((dir / "OUT.BIN").string());
        // Writing from an unmapped address fails outright: counted as -1 written.
        EXPECT_EQ(FatalMessageOf([&] { file.Write({reinterpret_cast<const uint8_t*>(8), 16}); }),
                  "File_Write: Miscounted -1 < 16");
    }
    EXPECT_FALSE(dir.Exists("OUT.BIN"));
    const std::string missing = (dir / "no/such/OUT.BIN").string();
    EXPECT_EQ(FatalMessageOf([&] { common::OutputFile file(missing); }), "File_Open: Couldn't create " + missing);
    // A directory of the target's name cannot be replaced.
    std::filesystem::create_directory(dir / "TAKEN");
    const std::string taken = (dir / "TAKEN").string();
    EXPECT_EQ(FatalMessageOf([&] {
                  common::OutputFile file(taken);
                  file.Commit();
              }),
              "File_Open: Unable to overwrite " + taken);
    EXPECT_EQ(FilesIn(dir), 1u);
}

}  // namespace
