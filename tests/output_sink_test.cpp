// The sinks every output file's bytes go through: a file kept in memory
// must hold what the writer meant, whatever mix of kept pieces, small spans
// and later overwrites made it, and a tee must give both of its sinks the
// same file.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/output_sink.h"
#include "support/bytes.h"

namespace {

// What a writer hands over, as the IWAD's does: a header left open, lumps
// handed whole, small spans of padding between them, then the header filled
// in by an overwrite that crosses from one piece into the next.
void WriteTheFile(common::OutputSink& sink) {
    sink.Append(Bytes(3, 0));
    sink.AppendOwned({1, 2, 3, 4, 5});
    sink.Append(Bytes{0});
    sink.Append(Bytes{0, 0});
    sink.AppendOwned({6, 7});
    sink.Overwrite(1, Bytes{0xA1, 0xA2, 0xA3, 0xA4});
    sink.Complete();
}

const Bytes kTheFile = {0, 0xA1, 0xA2, 0xA3, 0xA4, 3, 4, 5, 0, 0, 0, 6, 7};

TEST(OutputSinks, AFileInMemoryHoldsItsPiecesWithTheOverwritesInPlace) {
    common::MemorySink file;
    WriteTheFile(file);
    EXPECT_TRUE(file.complete());
    EXPECT_EQ(file.Joined(), kTheFile);
    EXPECT_EQ(file.size(), kTheFile.size());
    // The small spans gather into one piece; pieces handed whole stay whole.
    EXPECT_EQ(file.pieces().size(), 4u);
}

TEST(OutputSinks, ATeeGivesBothSinksTheWholeFile) {
    common::MemorySink first;
    common::MemorySink second;
    common::TeeSink tee(first, second);
    WriteTheFile(tee);
    EXPECT_EQ(first.Joined(), kTheFile);
    EXPECT_EQ(second.Joined(), kTheFile);
    EXPECT_TRUE(first.complete() && second.complete());
    common::MemorySink handedOn;
    second.HandTo(handedOn);
    EXPECT_EQ(handedOn.Joined(), kTheFile);
    EXPECT_TRUE(handedOn.complete());
}

}  // namespace
