/*
 * Asks a memory stream for more bytes than it holds, checks the partial copy and the failure
 * result, then seeks back to clear the status.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/stream.h"

TEST(MemRWStream, ShortReadCopiesWhatIsThereAndSetsEndOfStream) {
    u8 mem[4] = {1, 2, 3, 4};
    MemRWStream s(sizeof mem, mem);
    u8 out[10] = {};
    EXPECT_FALSE(s.Read(10, out));
    EXPECT_EQ(s.GetStatus(), STRM_EOS);
    EXPECT_EQ(s.GetPosition(), 4u);
    EXPECT_EQ(0, std::memcmp(out, mem, 4));
    EXPECT_TRUE(s.SetPosition(0));
    EXPECT_EQ(s.GetStatus(), STRM_OK);
}
