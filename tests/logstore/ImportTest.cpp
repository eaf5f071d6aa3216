/*
 * Checks how one log takes over another's entries. With equal count and length the block is copied
 * as a whole; otherwise the entries are logged again one by one into the receiving ring. A result
 * of 0 means success, and the other codes say why nothing was taken over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LocalLog.h"

using namespace logstore;

TEST(Import, EqualGeometryCopiesTheBlockButKeepsTheEncryptedFlag)
{
    LocalLog from(1000, 32), into(1000, 32);
    // 1500 entries wrap the ring of 1000, so the copy is made from a ring whose oldest entry is
    // not in slot 0.
    for (int i = 0; i < 1500; ++i) from.Log(std::to_string(i).c_str(), 1, May2020 + i);
    from.logger.SetLoggingToDisk("/nonexistent", "p");
    into.logger.EnableEncryption();
    ASSERT_EQ(into.logger.Import(from.logger), 0);
    EXPECT_EQ(into.Block()[28], 1);
    // Byte 28 is the receiver's own flag. With it reset, the blocks must match byte for byte, so
    // it was the only difference.
    into.Block()[28] = 0;
    EXPECT_EQ(std::memcmp(into.Block(), from.Block(), from.size), 0);
    EXPECT_EQ(into.Lock(), 0u);
}

TEST(Import, DifferentGeometryLogsEveryEntryOldestFirst)
{
    LocalLog from(1000, 64), into(2000, 16);
    for (int i = 0; i < 3; ++i) from.Log(("entry number " + std::to_string(i)).c_str(), 7, May2020 + i);
    ASSERT_EQ(into.logger.Import(from.logger), 0);
    // Empty slots of the other ring are carried too and use up slots here.
    EXPECT_EQ(into.Word(16), 999u);
    // 997 empty slots came first, so the three entries end up at 1997 to 1999.
    EXPECT_EQ(into.logger.GetEntryDataByIndexFromOldest(1997).text, "entry number 0");
    const auto newest = into.logger.GetEntryDataByIndexFromOldest(1999);
    EXPECT_EQ(newest.text, "entry number 2");
    EXPECT_EQ(newest.typeNumber, 7u);
    EXPECT_EQ(newest.timeStamp, May2020 + 2);
}

TEST(Import, FailuresLeaveBothLogsAlone)
{
    LocalLog a(1000, 16), b(1000, 16);
    MemoryLogger detached;
    EXPECT_EQ(detached.Import(a.logger), 1);
    EXPECT_EQ(a.logger.Import(detached), 2);
    b.Block()[0] = 3; // another format version
    b.Log("x");
    EXPECT_EQ(a.logger.Import(b.logger), 3);
    EXPECT_FALSE(a.logger.EntryHasData(999));
}
