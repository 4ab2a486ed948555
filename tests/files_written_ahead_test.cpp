// The command line writes both files ahead of their turns
// (cli/output_files.h), gathering small pieces into writes of 256 KiB and
// writing a larger piece as it is, after the pieces gathered before it.
// Whatever the pieces' sizes and their order, the file must hold the bytes
// of the file written in its turn, one write a piece: the pieces joined.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <iterator>
#include <vector>

#include "app/conversion.h"
#include "cli/output_files.h"
#include "common/output_sink.h"
#include "common/log.h"
#include "support/in_process.h"
#include "support/run_converter.h"
#include "support/structured_game.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kGatheredWrite = size_t{256} << 10;

// Bytes that tell the piece and the place within it apart.
Bytes Piece(size_t size, size_t number) {
    Bytes piece(size);
    for (size_t i = 0; i < size; ++i) {
        piece[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + number * 37);
    }
    return piece;
}

std::string Sizes(const std::vector<Bytes>& pieces) {
    std::string sizes;
    for (const Bytes& piece : pieces) {
        sizes += std::to_string(piece.size()) + " ";
    }
    return sizes;
}

Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes bytes;
    for (const Bytes& piece : pieces) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

// Every order of a piece well below a gathered write, one just below, one of
// exactly its size, one just above and one far above; the first bytes then
// written over, as the IWAD's header is. Half the files are flushed aside.
TEST(WriteAheadSink, PiecesOfEverySizeInEveryOrderMakeTheFileWrittenInTurn) {
    const size_t sizes[] = {1000, kGatheredWrite - 1, kGatheredWrite, kGatheredWrite + 1, 4 * kGatheredWrite + 3};
    const Bytes header = Piece(12, 99);
    std::vector<size_t> order(std::size(sizes));
    std::iota(order.begin(), order.end(), 0);
    ScratchDir dir;
    int files = 0;
    do {
        std::vector<Bytes> pieces;
        for (const size_t piece : order) {
            pieces.push_back(Piece(sizes[piece], piece));
        }
        SCOPED_TRACE(Sizes(pieces));
        const fs::path path = dir / "OUT.BIN";
        {
            cli::WriteAheadSink file(path.string(), files % 2 == 1);
            for (const Bytes& piece : pieces) {
                file.Append(piece);
            }
            file.Overwrite(0, header);
            file.Complete();
            ASSERT_TRUE(file.Ready());
            file.Commit();
        }
        Bytes inTurn = Joined(pieces);
        std::copy(header.begin(), header.end(), inTurn.begin());
        EXPECT_TRUE(dir.ReadFile("OUT.BIN") == inTurn);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(path);
        ++files;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(files, 120);
}

// Bytes written over others that are still gathered, not yet in the file:
// within the gathered pieces, and across the end of those already written
// into them, flushed aside or not.
TEST(WriteAheadSink, BytesWrittenOverGatheredOnesLandInTheirPlace) {
    const Bytes large = Piece(kGatheredWrite + 5, 0);  // written as it comes
    const Bytes small = Piece(1000, 1);                // gathered
    const Bytes inside = Piece(20, 2);
    const Bytes across = Piece(10, 3);
    ScratchDir dir;
    for (const bool flushAside : {false, true}) {
        SCOPED_TRACE(flushAside ? "flushed aside" : "flushed when committed");
        const fs::path path = dir / "OUT.BIN";
        {
            cli::WriteAheadSink file(path.string(), flushAside);
            file.Append(large);
            file.Append(small);
            file.Overwrite(large.size() + 100, inside);
            file.Overwrite(large.size() - 4, across);
            file.Append(small);
            file.Complete();
            ASSERT_TRUE(file.Ready());
            file.Commit();
        }
        Bytes expected = large;
        expected.insert(expected.end(), small.begin(), small.end());
        expected.insert(expected.end(), small.begin(), small.end());
        std::copy(inside.begin(), inside.end(), expected.begin() + static_cast<std::ptrdiff_t>(large.size() + 100));
        std::copy(across.begin(), across.end(), expected.begin() + static_cast<std::ptrdiff_t>(large.size() - 4));
        EXPECT_TRUE(dir.ReadFile("OUT.BIN") == expected);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(path);
    }
}

// A SoundFont's sample pool of more than a gathered write arrives while its
// small head waits, as a real bank's pool of megabytes does. Both files
// written ahead, on one thread and flushed aside, are those the conversion
// returns.
TEST(WriteAheadSink, ASamplePoolLargerThanAGatheredWriteLandsInItsPlace) {
    fixture::GameScale scale = fixture::SmallScale();
    scale.sampleBytes = 128 << 10;
    const Bytes image = fixture::StructuredImage(scale);
    QuietLog quiet;
    const app::FilesInMemory inTurn = app::ConvertInMemory(FixtureConversion(image, 1), quiet.log());
    ASSERT_GT(inTurn.soundFont.pieces().size(), 1u);
    ASSERT_LT(inTurn.soundFont.pieces().front().size(), kGatheredWrite);
    ASSERT_TRUE(std::any_of(inTurn.soundFont.pieces().begin(), inTurn.soundFont.pieces().end(),
                            [](const std::vector<uint8_t>& piece) { return piece.size() > kGatheredWrite; }));
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        ScratchDir dir;
        cli::ConvertIntoDirectory(FixtureConversion(image, jobs), cli::OutputDirectory::Named(dir.path().string()),
                                  {quiet.log(), quiet.log()});
        EXPECT_TRUE(dir.ReadFile("ROVAROD.SF2") == inTurn.soundFont.Joined());
        EXPECT_TRUE(dir.ReadFile("MURKEN.WAD") == inTurn.iwad.Joined());
    }
}

}  // namespace
