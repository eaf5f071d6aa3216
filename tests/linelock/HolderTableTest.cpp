// The registrations beside a lock word, as any process may have left them: blocks that are not
// tables, slots that lie about their counts, tables that are full.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Logging/LineLock/HolderTable.h"
#include "Logging/LineLock/ProcessIdentity.h"

using namespace HVX::Logging::LineLock;

namespace {

// A block at a 64-byte boundary, so that its first slot starts right after the header.
struct Block {
    explicit Block(std::size_t slots) : bytes(HolderTable::HeaderSize + slots * HolderTable::SlotSize + 64, 0)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
        offset = (64 - address % 64) % 64;
        size = HolderTable::HeaderSize + slots * HolderTable::SlotSize;
    }
    unsigned char* Data() { return bytes.data() + offset; }
    void Put(std::size_t at, std::uint32_t value) { std::memcpy(Data() + at, &value, 4); }
    std::uint32_t Get(std::size_t at)
    {
        std::uint32_t v;
        std::memcpy(&v, Data() + at, 4);
        return v;
    }
    // A slot as a process would have registered it (fields as the table's layout gives them).
    void PutSlot(std::size_t i, std::uint32_t owner, const ProcessIdentity& who, std::uint32_t writers,
                 std::uint32_t readers, std::uint32_t all, std::uint32_t state = 0)
    {
        const std::size_t at = HolderTable::HeaderSize + i * HolderTable::SlotSize;
        Put(at + 0, owner);
        Put(at + 4, who.pid);
        Put(at + 8, static_cast<std::uint32_t>(who.startTime));
        Put(at + 12, static_cast<std::uint32_t>(who.startTime >> 32));
        Put(at + 16, static_cast<std::uint32_t>(who.pidNamespace));
        Put(at + 20, static_cast<std::uint32_t>(who.pidNamespace >> 32));
        Put(at + 24, state);
        Put(at + 28, writers);
        Put(at + 32, readers);
        Put(at + 36, all);
    }
    std::vector<unsigned char> bytes;
    std::size_t offset = 0;
    std::size_t size = 0;
};

ProcessIdentity Gone()
{
    ProcessIdentity p = OwnIdentity();
    p.startTime += 1; // this id, but another (earlier) process: gone
    return p;
}

} // namespace

TEST(HolderTable, OnlyABlockOfOurLayoutWithRoomForASlotIsATable)
{
    struct Case {
        const char* what;
        std::size_t slots;
        std::uint32_t layout;
        std::size_t cut; // bytes taken off the end
        bool binds;
        std::uint32_t slotCount;
    } cases[] = {
        {"a new block", 4, 0, 0, true, 4},
        {"a table of ours", 4, HolderTable::LayoutVersion, 0, true, 4},
        {"another layout", 4, 7, 0, false, 0},
        {"room for no slot", 1, 0, 1, false, 0},
        {"a part of a slot at the end", 3, 0, 10, true, 2},
        {"more slots than a table has", HolderTable::MaxSlots + 5, 0, 0, true, HolderTable::MaxSlots},
    };
    for (const auto& c : cases) {
        Block block(c.slots);
        block.Put(0, c.layout);
        HolderTable table;
        EXPECT_EQ(table.Bind(block.Data(), block.size - c.cut), c.binds) << c.what;
        EXPECT_EQ(table.SlotCount(), c.slotCount) << c.what;
        EXPECT_EQ(block.Get(0), c.binds ? HolderTable::LayoutVersion : c.layout) << c.what;
    }
    HolderTable table;
    Block block(2);
    EXPECT_FALSE(table.Bind(block.Data() + 1, block.size - 1)) << "not at a 4-byte boundary";
    EXPECT_FALSE(table.Bind(nullptr, 4096));
}

// Whatever the slots claim, no more is taken out of a field than the word holds, shares of
// processes that are alive (or cannot be told gone) are never taken out, and only the
// certain part of a gone slot is: a leave that was under way may already be in the word.
TEST(HolderTable, GoneSlotsGiveBackWhatTheWordHoldsAndNoMore)
{
    const ProcessIdentity alive = OwnIdentity();
    ProcessIdentity elsewhere = alive;
    elsewhere.pidNamespace += 1;
    constexpr std::uint32_t LeavingAReader = (1u << 4) | (2u << 2) | 1u; // sequence 1, leave, readers
    constexpr std::uint32_t EnteringAWriter = (1u << 4) | (1u << 2) | 0u;
    struct Case {
        const char* what;
        ProcessIdentity who;
        std::uint32_t writers, readers, all, state;
        std::uint32_t word, after;
        bool reported;
    } cases[] = {
        {"a gone reader", Gone(), 0, 1, 0, 0, 0x00010000, 0, true},
        {"a gone snapshot writer (all-lock, its count given up)", Gone(), 0, 0, 1, 0, 0x80000000u, 0, true},
        {"a gone slot that lies about its counts", Gone(), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0x00020003,
         0, true},
        {"a gone slot whose counts are not in the word", Gone(), 3, 0, 0, 0, 0x00010000, 0x00010000, false},
        {"a gone reader that was leaving", Gone(), 0, 2, 0, LeavingAReader, 0x00020000, 0x00010000, true},
        {"a gone writer that was entering", Gone(), 0, 0, 0, EnteringAWriter, 0x00000001, 0x00000001, false},
        {"a live reader", alive, 0, 1, 0, 0, 0x00010000, 0x00010000, false},
        {"a reader in another pid namespace", elsewhere, 0, 1, 0, 0, 0x00010000, 0x00010000, false},
    };
    for (const auto& c : cases) {
        Block block(4);
        block.PutSlot(2, 4242, c.who, c.writers, c.readers, c.all, c.state);
        HolderTable table;
        ASSERT_TRUE(table.Bind(block.Data(), block.size));
        std::uint32_t word = c.word;
        std::string what;
        std::uint32_t before = 0;
        EXPECT_EQ(table.ReapGone(&word, what, before), c.after) << c.what;
        EXPECT_EQ(word, c.after) << c.what;
        EXPECT_EQ(!what.empty(), c.reported) << c.what << ": " << what;
        if (c.reported) {
            EXPECT_NE(what.find("of process " + std::to_string(c.who.pid) + ", which is gone"), std::string::npos)
                << what;
        }
        // A gone slot is free afterwards; a live one keeps its owner.
        EXPECT_EQ(block.Get(HolderTable::HeaderSize + 2 * HolderTable::SlotSize), c.who.startTime == alive.startTime ? 4242u : 0u)
            << c.what;
    }
}

// The census counts what live registrations explain, an entry under way as done, and never
// more than a field can hold, whatever a slot claims.
TEST(HolderTable, TheCensusExplainsOnlyLiveShares)
{
    Block block(4);
    const ProcessIdentity alive = OwnIdentity();
    block.PutSlot(0, 4242, alive, 2, 1, 0);
    block.PutSlot(1, 4243, alive, 0, 0xFFFFFFFFu, 7, (1u << 4) | (1u << 2) | 2u); // entering the all-lock
    block.PutSlot(2, 4244, Gone(), 5, 5, 1);
    HolderTable table;
    ASSERT_TRUE(table.Bind(block.Data(), block.size));
    std::uint32_t word = 0x80030002u;
    HolderTable::Census census;
    ASSERT_TRUE(table.TakeCensus(&word, census));
    EXPECT_EQ(census.word, word);
    EXPECT_EQ(census.live[0], 2u);
    EXPECT_EQ(census.live[1], 0x7FFFu);
    EXPECT_EQ(census.live[2], 1u);
}

TEST(HolderTable, AFullTableFreesTheSlotsOfGoneProcessesThatHoldNothing)
{
    Block block(3);
    HolderTable table;
    ASSERT_TRUE(table.Bind(block.Data(), block.size));
    std::vector<HolderTable::Slot*> claimed;
    claimed.reserve(3);
    for (int i = 0; i < 3; ++i) claimed.push_back(table.Claim());
    for (auto* s : claimed) ASSERT_NE(s, nullptr);
    EXPECT_EQ(table.Claim(), nullptr) << "full";

    block.PutSlot(1, 4242, Gone(), 0, 0, 0); // a process that ended without freeing its slot
    HolderTable::Slot* again = table.Claim();
    EXPECT_EQ(again, claimed[1]);
    EXPECT_EQ(block.Get(HolderTable::HeaderSize + HolderTable::SlotSize + 4), OwnIdentity().pid);

    block.PutSlot(2, 4243, Gone(), 0, 1, 0); // one that still holds a share: kept for the reaper
    EXPECT_EQ(table.Claim(), nullptr);
    table.Release(claimed[0]);
    EXPECT_EQ(table.Claim(), claimed[0]);
}
