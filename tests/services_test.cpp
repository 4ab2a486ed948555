#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/file.h"
#include "common/log.h"
#include "common/memory.h"
#include "common/path.h"
#include "support/in_process.h"

namespace {

TEST(PathStripExtension, CutsAtTheLastDotOfTheLastPathComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"PALPLAY3.ACT", "PALPLAY3"}, {"a.b.c", "a.b"},  {"dir.x/file", "dir.x/file"},
        {"dir.x\\file", "dir.x\\file"}, {".hidden", ".hidden"}, {"x.", "x"},
        {"", ""},                       {"noext", "noext"},     {"d/.h", "d/"},
    };
    for (const auto& [text, expected] : cases) {
        std::string cut = text;
        Path_StripExtension(cut);
        EXPECT_EQ(cut, expected) << text;
    }
}

TEST(ByteOrder, SwapsReverseTheBytes) {
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    EXPECT_EQ(Swap32(0x11223344), 0x44332211u);
}

TEST(Memory, BlocksAreZeroFilledAndFreeingNullIsFatal) {
    MemBlock block = Mem_Alloc(64);
    for (uint8_t b : block.span()) {
        EXPECT_EQ(b, 0);
    }
    MemBlock empty = Mem_Alloc(0);
    EXPECT_TRUE(empty);
    Mem_Free(empty);
    EXPECT_FALSE(empty);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FatalMessageOf([&] { Mem_Free(empty); }), "Mem_Free: Tried to free NULL");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Mem_Free: Tried to free NULL\n");
    EXPECT_EQ(FatalMessageOf([] { Mem_Alloc(-1); }), "Mem_Alloc: Out of memory");
}

TEST(Log, ProgressAddsAnEmptyLineAndMessagesAreCutAt1023Characters) {
    testing::internal::CaptureStdout();
    Log_Progress("Converting GFX...");
    Log_Printf("Converting GFX...");
    Log_Printf("%s", std::string(2000, 'x').c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Converting GFX...\n\nConverting GFX...\n" + std::string(1023, 'x') + "\n");
}

TEST(Log, SysErrorPrintsOneErrorLine) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(FatalMessageOf([] { Sys_Error("Couldn't read file %s", "x.z64"); }), "Couldn't read file x.z64");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Couldn't read file x.z64\n");
}

class FileReadSearch : public testing::Test {
protected:
    void SetUp() override {
        saved_.assign(File_SearchFormats().begin(), File_SearchFormats().end());
        const std::vector<std::string> formats = {
            "%s", (dir_ / "share-games/%s").string(), (dir_ / "local-games/%s").string(),
            (dir_ / "local/%s").string()};
        File_SetSearchFormats(formats);
    }
    void TearDown() override { File_SetSearchFormats(saved_); }

    ScratchDir dir_;
    std::vector<std::string> saved_;
};

TEST_F(FileReadSearch, TriesThePathThenEachDataDirectoryInOrder) {
    // A relative path that no working directory holds (not even the
    // source tree, whose Content/ has the real files).
    dir_.WriteFile("local/Searched/MAPINFO.TXT", {'4'});
    dir_.WriteFile("local-games/Searched/MAPINFO.TXT", {'3'});
    const std::string relative = "Searched/MAPINFO.TXT";
    EXPECT_EQ(File_Read(relative).span()[0], '3');
    dir_.WriteFile("share-games/Searched/MAPINFO.TXT", {'2'});
    EXPECT_EQ(File_Read(relative).span()[0], '2');
    // An absolute path is put into the data directory formats whole.
    dir_.WriteFile("local" + (dir_ / "abs.bin").string(), {'9'});
    EXPECT_EQ(File_Read((dir_ / "abs.bin").string()).span()[0], '9');
    dir_.WriteFile("abs.bin", {'1'});
    EXPECT_EQ(File_Read((dir_ / "abs.bin").string()).span()[0], '1');
}

TEST_F(FileReadSearch, EmptyFilesReadAsZeroLengthAndMissingFilesAreFatal) {
    dir_.WriteFile("empty", {});
    MemBlock empty = File_Read((dir_ / "empty").string());
    EXPECT_EQ(empty.size(), 0);
    Mem_Free(empty);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FatalMessageOf([] { File_Read("no/such/file.z64"); }), "Couldn't read file no/such/file.z64");
    EXPECT_EQ(FatalMessageOf([] { File_Read(std::string(2000, 'a')); }),
              "Couldn't read file " + std::string(1024 - 1 - 19, 'a'));
    testing::internal::GetCapturedStdout();
}

TEST(OutputFile, ReplacesAReadOnlyFileAtomicallyAndLeavesItReadOnly) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    dir.WriteFile("OUT.BIN", {'o', 'l', 'd'});
    chmod(path.c_str(), 0400);

    const int descriptor = File_Open(path);
    File_Write(descriptor, "new", 3);
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'o', 'l', 'd'})) << "replaced before it was complete";
    File_Close(descriptor);
    File_SetReadOnly(path);
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'n', 'e', 'w'}));
    struct stat info{};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0400u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OutputFile, AFatalErrorWhileWritingKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    const std::string path = (dir / "OUT.BIN").string();
    dir.WriteFile("OUT.BIN", {'o', 'l', 'd'});
    const int descriptor = File_Open(path);
    File_Write(descriptor, "partial", 7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FatalMessageOf([] { Sys_Error("stage failed"); }), "stage failed");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dir.ReadFile("OUT.BIN"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OutputFile, AShortWriteIsFatal) {
    ScratchDir dir;
    const int descriptor = File_Open((dir / "OUT.BIN").string());
    testing::internal::CaptureStdout();
    // Writing from an unmapped address fails outright: counted as -1 written.
    EXPECT_EQ(FatalMessageOf([&] { File_Write(descriptor, reinterpret_cast<const void*>(8), 16); }),
              "File_Write: Miscounted -1 < 16");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(dir.Exists("OUT.BIN"));
}

}  // namespace
