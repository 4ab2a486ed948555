#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/byteorder.h"
#include "common/input_file.h"
#include "common/log.h"
#include "common/output_file.h"
#include "common/path.h"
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

TEST(ByteOrder, SwapsReverseTheBytes) {
    EXPECT_EQ(common::Swap16(0x1234), 0x3412);
    EXPECT_EQ(common::Swap32(0x11223344), 0x44332211u);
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
    // An absolute path is put into the data directories whole.
    dir_.WriteFile("local" + (dir_ / "abs.bin").string(), {'9'});
    EXPECT_EQ(Read((dir_ / "abs.bin").string()).at(0), '9');
    dir_.WriteFile("abs.bin", {'1'});
    EXPECT_EQ(Read((dir_ / "abs.bin").string()).at(0), '1');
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
    chmod(path.c_str(), 0400);

    common::OutputFile file(path);
    file.Write(Bytes{'n', 'e', 'w'});
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'o', 'l', 'd'})) << "replaced before it was complete";
    EXPECT_EQ(FilesIn(dir), 1u) << "a partial file is visible";
    file.Commit();
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'n', 'e', 'w'}));
    struct stat info{};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0400u);
    EXPECT_EQ(FilesIn(dir), 1u);
}

// A file written ahead of its turn: bytes near its start written over at the
// end, finished (read-only, flushed) on another thread, named later.
TEST(OutputFile, WrittenOverInPlaceAndFinishedElsewhereItIsNamedWhole) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    common::OutputFile file(path);
    file.Write(Bytes(4, 0));
    file.Write(Bytes{'t', 'a', 'i', 'l'});
    file.WriteAt(0, Bytes{'h', 'e', 'a', 'd'});
    std::thread([&] { file.Finish(); }).join();
    EXPECT_FALSE(dir.Exists("OUT.BIN"));
    file.Commit();
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'h', 'e', 'a', 'd', 't', 'a', 'i', 'l'}));
    struct stat info{};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0400u);
}

TEST(OutputFile, AFileLeftUnfinishedKeepsTheEarlierFileAndLeavesNothingBehind) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    dir.WriteFile("OUT.BIN", {'o', 'l', 'd'});
    {
        common::OutputFile file(path);
        file.Write(Bytes{'p', 'a', 'r', 't'});
    }
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(FilesIn(dir), 1u);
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
