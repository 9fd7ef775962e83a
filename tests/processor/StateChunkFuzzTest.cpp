#include "support/ChunkFuzz.h"

#include <gtest/gtest.h>

// The short round of the chunk fuzz; the benchmark executable runs long ones (--fuzz-chunks=N).
TEST (StateChunkFuzz, tenThousandMutatedChunksAreEachRefusedWholeOrAppliedAndSavedReadably)
{
    const auto report = chunk_fuzz::run (10000, 20240611);
    EXPECT_EQ (report.totalFaults, 0) << chunk_fuzz::describe (report);

    // The oracle has teeth: some well-formed mutations do change the state.
    EXPECT_GT (report.byShape[(size_t) chunk_fuzz::Shape::oddAttributeValue].applied, 0);
}
