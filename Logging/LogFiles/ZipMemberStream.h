#pragma once

// One zip member decompressed as it is pulled, a piece at a time, so that no more of it is in
// memory than the piece asked for. Made by ZipMembers::OpenStream; the ZipMembers must outlive
// it. Trusts nothing: more bytes than the limit, a damaged stream or a checksum that does not
// match end the reading with an error.

#include <cstddef>
#include <cstdint>
#include <string>

struct zip_file;

namespace HVX::Logging::LogFiles {

class ZipMemberStream {
public:
    ~ZipMemberStream();
    ZipMemberStream(const ZipMemberStream&) = delete;
    ZipMemberStream& operator=(const ZipMemberStream&) = delete;

    // Up to size bytes into into: how many (0 at the end), or -1 with error set.
    [[nodiscard]] long Read(unsigned char* into, std::size_t size, std::string& error);

private:
    friend class ZipMembers;
    ZipMemberStream(zip_file* file, std::uint64_t limit) : m_File(file), m_Limit(limit) {}

    zip_file* m_File;
    std::uint64_t m_Limit;
    std::uint64_t m_Total = 0;
    bool m_Ended = false;
};

} // namespace HVX::Logging::LogFiles
