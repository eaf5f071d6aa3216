#include "Logging/LogFiles/ZipMemberStream.h"

#include <zip.h>

#include <algorithm>

namespace HVX::Logging::LogFiles {

ZipMemberStream::~ZipMemberStream()
{
    if (m_File != nullptr) zip_fclose(m_File);
}

long ZipMemberStream::Read(unsigned char* into, std::size_t size, std::string& error)
{
    if (m_Ended || m_File == nullptr) return 0;
    // One byte past the limit is asked for, to tell a member that is exactly the limit from one
    // that is longer.
    const std::uint64_t room = m_Limit - std::min(m_Limit, m_Total) + 1;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>({size, room, std::uint64_t{1} << 30}));
    const zip_int64_t got = zip_fread(m_File, into, want);
    if (got < 0) {
        error = zip_file_strerror(m_File);
        return -1;
    }
    m_Total += static_cast<std::uint64_t>(got);
    if (m_Total > m_Limit) {
        error = "member holds more than " + std::to_string(m_Limit) + " bytes uncompressed";
        return -1;
    }
    if (got == 0) {
        m_Ended = true;
        // The close reports what the reads did not yet (a checksum that does not match, say).
        const int closed = zip_fclose(m_File);
        m_File = nullptr;
        if (closed != 0) {
            zip_error_t failure;
            zip_error_init_with_code(&failure, closed);
            error = zip_error_strerror(&failure);
            zip_error_fini(&failure);
            return -1;
        }
    }
    return static_cast<long>(got);
}

} // namespace HVX::Logging::LogFiles
