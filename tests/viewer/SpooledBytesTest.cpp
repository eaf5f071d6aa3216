#include "LogViewer/Model/SpooledBytes.h"

#include "TestSegments.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using HVX::LogViewer::Model::SpooledBytes;

std::vector<unsigned char> Pattern(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 131 + i / 977);
    return bytes;
}

// Spools bytes in 64 KiB pieces; what Bytes() gives must be them, wherever they were kept.
void SpoolAndCompare(SpooledBytes& spool, const std::vector<unsigned char>& bytes)
{
    std::string error;
    for (std::size_t at = 0; at < bytes.size(); at += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, bytes.size() - at);
        ASSERT_TRUE(spool.Append(std::span<const unsigned char>(bytes.data() + at, n), error)) << error;
    }
    ASSERT_TRUE(spool.Finish(error)) << error;
    const auto got = spool.Bytes();
    ASSERT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
}

TEST(SpooledBytes, KeepsItsBytesInATemporaryFileOrElseInMemory)
{
    const auto bytes = Pattern(3 * 1024 * 1024 + 17);
    hvxtest::TempDir tmp;
    {
        const auto descriptors = [] {
            return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
        };
        const auto before = descriptors();
        SpooledBytes spool(tmp.Str());
        SpoolAndCompare(spool, bytes);
        EXPECT_FALSE(spool.InMemory());
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())); // the file has no name
        EXPECT_EQ(descriptors(), before);                   // the mapping holds the file, no descriptor
    }
    {
        SpooledBytes spool((tmp.Path() / "missing").string());
        SpoolAndCompare(spool, bytes);
        EXPECT_TRUE(spool.InMemory());
    }
    {
        // A file size limit stands for a full folder: the first megabyte goes to the file, the
        // rest (and what was written) to memory.
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = rlim_t{1024} * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        SpooledBytes spool(tmp.Str());
        SpoolAndCompare(spool, bytes);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::sigaction(SIGXFSZ, &old, nullptr);
        EXPECT_TRUE(spool.InMemory());
    }
    {
        SpooledBytes empty(tmp.Str());
        std::string error;
        ASSERT_TRUE(empty.Finish(error));
        EXPECT_TRUE(empty.Bytes().empty());
    }
}

} // namespace
