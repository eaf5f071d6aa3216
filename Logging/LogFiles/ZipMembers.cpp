/*
 * Opens a zip archive from memory, a descriptor or a path through libzip and reads its members
 * under a size limit. Whichever way it is opened, Adopt takes the handle and the member count; a
 * failed opening leaves m_Archive null and the reason in m_Error, and later reads then answer "no
 * such member". Read collects what ReadInPieces hands over, while OpenStream passes the open
 * member on to a ZipMemberStream. The limit is checked against the claimed size before a member is
 * opened, and again as bytes come out.
 */
#include "Logging/LogFiles/ZipMembers.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>

#include "Logging/LogFiles/ZipMemberStream.h"

namespace HVX::Logging::LogFiles {

// Owns the libzip handle. Discarding closes the archive without writing anything back, and members
// still open on it must not be read afterwards, which is why streams may not outlive ZipMembers.
struct ZipMembers::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip != nullptr) zip_discard(zip);
    }
};

ZipMembers::ZipMembers(std::span<const unsigned char> bytes, std::uint64_t memberLimit) : m_Limit(memberLimit)
{
    // The end record alone takes 22 bytes; less is no archive (libzip would take it as empty).
    if (bytes.size() < 22) {
        m_Error = "too short to be a zip archive";
        return;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it reads the caller's bytes in place.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        m_Error = zip_error_strerror(&error);
        zip_error_fini(&error);
        return;
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) {
        m_Error = zip_error_strerror(&error);
        // Opening takes over the source only when it succeeds; after a failure it is still ours to
        // free. On success zip_discard releases it with the archive.
        zip_source_free(source);
        zip_error_fini(&error);
        return;
    }
    zip_error_fini(&error);
    Adopt(zip);
}

ZipMembers::ZipMembers(int fd, const std::string& path, std::uint64_t memberLimit) : m_Limit(memberLimit)
{
    int code = 0;
    zip_t* zip = fd >= 0 ? zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code) : zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (zip == nullptr) {
        if (fd >= 0) ::close(fd); // zip_fdopen closes it only on success
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_Error = code == ZIP_ER_NOZIP ? "too short to be a zip archive, or no end record" : zip_error_strerror(&error);
        zip_error_fini(&error);
        return;
    }
    Adopt(zip);
}

void ZipMembers::Adopt(void* zip)
{
    m_Archive = std::make_unique<Archive>();
    m_Archive->zip = static_cast<zip_t*>(zip);
    const zip_int64_t count = zip_get_num_entries(m_Archive->zip, 0);
    // libzip gives -1 for a null archive; cast unchecked, that would become a huge count and let
    // every index through.
    m_Count = count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::unique_ptr<ZipMemberStream> ZipMembers::OpenStream(std::uint64_t index, std::string& error) const
{
    if (!m_Archive || index >= m_Count) {
        error = "no such member";
        return nullptr;
    }
    const Member member = Stat(index);
    // A cheap refusal before anything is decompressed. The claim may be too low, or absent and so
    // 0, which is why the stream gets the limit as well and counts for itself.
    if (member.declaredSize > m_Limit) {
        error = "member claims " + std::to_string(member.declaredSize) + " bytes uncompressed, more than the limit of " +
                std::to_string(m_Limit);
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(m_Archive->zip, index, 0);
    if (file == nullptr) {
        error = zip_strerror(m_Archive->zip);
        return nullptr;
    }
    // The constructor is private and open to ZipMembers as a friend, so std::make_unique could not
    // call it.
    return std::unique_ptr<ZipMemberStream>(new ZipMemberStream(file, m_Limit));
}

ZipMembers::~ZipMembers() = default;

ZipMembers::Member ZipMembers::Stat(std::uint64_t index) const
{
    Member member;
    if (!m_Archive || index >= m_Count) return member;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_Archive->zip, index, 0, &st) == 0) {
        // libzip marks in valid which fields it filled in; a field without its flag keeps the
        // default, an empty name or size 0.
        if ((st.valid & ZIP_STAT_NAME) != 0 && st.name != nullptr) member.name = st.name;
        if ((st.valid & ZIP_STAT_SIZE) != 0) member.declaredSize = st.size;
    }
    member.isDirectory = !member.name.empty() && member.name.back() == '/';
    return member;
}

// Only the whole last component counts: "a/b/.Mac" and ".Mac" match, "a/x.Mac" does not. A
// directory matches by its trailing slash, whatever its name.
bool ZipMembers::IsMarkerOrDirectory(const Member& member)
{
    if (member.isDirectory) return true;
    const auto slash = member.name.find_last_of('/');
    const std::string last = slash == std::string::npos ? member.name : member.name.substr(slash + 1);
    return last == ".Mac";
}

bool ZipMembers::Read(std::uint64_t index, std::vector<unsigned char>& out, std::string& error) const
{
    out.clear();
    // Room for what the header claims (up to 64 MiB); beyond that the vector grows with what
    // really comes out, never with what is claimed.
    if (m_Archive && index < m_Count)
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>({Stat(index).declaredSize, m_Limit, 64u << 20})));
    const bool ok = ReadInPieces(
        index,
        [&out](std::span<const unsigned char> piece, std::string&) {
            out.insert(out.end(), piece.begin(), piece.end());
            return true;
        },
        error);
    // Pieces taken before a failure are dropped, so a caller never sees part of a member.
    if (!ok) out.clear();
    return ok;
}

// take sees the pieces before the member has been checked to its end: a late read error or a bad
// checksum can still turn the result to false after all of them were handed over. What take has
// stored counts only once this returns true.
bool ZipMembers::ReadInPieces(std::uint64_t index, const PieceTaker& take, std::string& error) const
{
    if (!m_Archive || index >= m_Count) {
        error = "no such member";
        return false;
    }
    const Member member = Stat(index);
    if (member.declaredSize > m_Limit) {
        error = "member claims " + std::to_string(member.declaredSize) + " bytes uncompressed, more than the limit of " +
                std::to_string(m_Limit);
        return false;
    }
    zip_file_t* file = zip_fopen_index(m_Archive->zip, index, 0);
    if (file == nullptr) {
        error = zip_strerror(m_Archive->zip);
        return false;
    }
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<unsigned char> piece(kPiece);
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, piece.data(), piece.size());
        if (got < 0) {
            error = zip_file_strerror(file);
            ok = false;
            break;
        }
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // Checked before the piece is handed on, so take never receives bytes past the limit. With
        // a limit of 1.5 MiB and full pieces of 1 MiB, the first is passed on and the second
        // refused whole.
        if (total > m_Limit) {
            error = "member holds more than " + std::to_string(m_Limit) + " bytes uncompressed";
            ok = false;
            break;
        }
        if (!take(std::span<const unsigned char>(piece.data(), static_cast<std::size_t>(got)), error)) {
            ok = false;
            break;
        }
    }
    // The close reports what the reads did not yet (a checksum that does not match, say).
    if (const int closed = zip_fclose(file); closed != 0 && ok) {
        // Reached only when the reads and take all succeeded, so an earlier error keeps its
        // message; the member is closed either way.
        zip_error_t failure;
        zip_error_init_with_code(&failure, closed);
        error = zip_error_strerror(&failure);
        zip_error_fini(&failure);
        ok = false;
    }
    return ok;
}

} // namespace HVX::Logging::LogFiles
