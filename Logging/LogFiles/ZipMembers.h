#pragma once

// The members of a zip archive held in memory or in a file (of which only the directory is read
// at opening), read one at a time, whole, in pieces handed over, or as a stream pulled a piece
// at a time. Every size is bounded: a member that claims, or turns out, to be larger than the
// limit is refused, and reading a member never allocates more than it has really decompressed.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace HVX::Logging::LogFiles {

class ZipMembers {
public:
    static constexpr std::uint64_t DefaultMemberLimit = std::uint64_t{4} << 30; // 4 GiB

    struct Member {
        std::string name;
        bool isDirectory = false;
        std::uint64_t declaredSize = 0; // uncompressed, as the archive claims
    };

    // bytes must outlive this object.
    explicit ZipMembers(std::span<const unsigned char> bytes, std::uint64_t memberLimit = DefaultMemberLimit);
    // The archive in the file open at fd (a regular file; this object takes the descriptor and
    // closes it) or, with fd -1, at path.
    ZipMembers(int fd, const std::string& path, std::uint64_t memberLimit = DefaultMemberLimit);
    ~ZipMembers();
    ZipMembers(const ZipMembers&) = delete;
    ZipMembers& operator=(const ZipMembers&) = delete;

    bool IsOpen() const { return m_Archive != nullptr; }
    const std::string& Error() const { return m_Error; } // why it is not open

    std::uint64_t Count() const { return m_Count; }
    Member Stat(std::uint64_t index) const;

    // Decompresses member index whole into out. False, with error set, when it is over the limit,
    // damaged or cannot be read.
    [[nodiscard]] bool Read(std::uint64_t index, std::vector<unsigned char>& out, std::string& error) const;
    // The same, handing the decompressed bytes to take a piece at a time (at most 1 MiB each), so
    // that they need not all be in memory at once. take returns false, with error set, to stop;
    // Read then returns false too. The limit holds for the pieces together.
    using PieceTaker = std::function<bool(std::span<const unsigned char> piece, std::string& error)>;
    [[nodiscard]] bool ReadInPieces(std::uint64_t index, const PieceTaker& take, std::string& error) const;

    // Member index as a stream (see ZipMemberStream); null, with error set, when it cannot be
    // opened or claims more than the limit. This object must outlive the stream.
    std::unique_ptr<class ZipMemberStream> OpenStream(std::uint64_t index, std::string& error) const;

    // Members whose last path component is ".Mac" (the archive's marker) or that are directories.
    static bool IsMarkerOrDirectory(const Member& member);

private:
    void Adopt(void* zip);

    struct Archive;
    std::unique_ptr<Archive> m_Archive;
    std::uint64_t m_Count = 0;
    std::uint64_t m_Limit;
    std::string m_Error;
};

} // namespace HVX::Logging::LogFiles
