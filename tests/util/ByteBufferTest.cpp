/*
 * Checks that a byte buffer without content has a null address, and that resizing, assigning,
 * appending and reserving leave exactly the expected bytes.
 */
#include "Util/ByteBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using HVX::Util::ByteBuffer;

namespace {
// An empty buffer has no address to copy from, so it becomes an empty vector.
std::vector<unsigned char> Bytes(const ByteBuffer& b)
{
    return b.GetSize() ? std::vector<unsigned char>(b.GetAddress(), b.GetAddress() + b.GetSize())
                       : std::vector<unsigned char>{};
}
} // namespace

TEST(ByteBuffer, EmptyBufferHasNullAddress)
{
    ByteBuffer b;
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetAddress(), nullptr);
    // Reserving room leaves the size at 0, and the address follows the size.
    b.Reserve(100);
    EXPECT_EQ(b.GetAddress(), nullptr);
}

TEST(ByteBuffer, ResizeAssignAppend)
{
    ByteBuffer b{1, 2, 3};
    // Growing from 3 to 6 bytes must fill the new ones with zeros.
    b.Resize(6);
    EXPECT_EQ(Bytes(b), (std::vector<unsigned char>{1, 2, 3, 0, 0, 0}));
    b.Resize(2);
    EXPECT_EQ(Bytes(b), (std::vector<unsigned char>{1, 2}));

    b.Assign(nullptr, 0); // size 0 must not touch the pointer
    EXPECT_EQ(b.GetSize(), 0u);

    const unsigned char more[] = {9, 8, 7};
    b.Append(more, 3);
    EXPECT_EQ(Bytes(b), (std::vector<unsigned char>{9, 8, 7}));
    b.Reserve(1000);
    EXPECT_EQ(Bytes(b), (std::vector<unsigned char>{9, 8, 7}));
    EXPECT_EQ(Bytes(ByteBuffer(more, 2)), (std::vector<unsigned char>{9, 8}));
}
