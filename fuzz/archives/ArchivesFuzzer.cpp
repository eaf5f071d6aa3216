// Archives read as hvx-log-cat reads them: the bytes come as a stream, are kept in a temporary
// file, and each member is pulled a piece at a time. Whatever the bytes, the streamed members
// must equal the members read whole from memory, stay within the limit, and a failure must say
// why. The first piece of each member goes through the recognition and the entry bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/FileKind.h"
#include "Logging/LogFiles/ZipMemberStream.h"
#include "Logging/LogFiles/ZipMembers.h"
#include "Logging/LogSearch/EntryBounds.h"
#include "Tools/hvx-log-cat/InputBytes.h"
#include "Tools/hvx-log-cat/Spooling.h"

using namespace HVX::Logging::LogFiles;
namespace S = HVX::Logging::LogSearch;

namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;

void CheckBounds(std::string_view bytes)
{
    const std::size_t first = S::NextEntryStart(bytes, 0);
    if (first > bytes.size()) std::abort();
    const std::string_view block = bytes.substr(first);
    for (std::size_t at = 0; at < block.size(); at += 1 + block.size() / 7) {
        const S::EntrySpan span = S::EntryAround(block, at, 0);
        if (span.begin > at || span.end <= at || span.end > block.size()) std::abort();
        const std::string_view text = S::EntryText(block, span);
        if (!text.empty() && (text.data() < block.data() + span.begin || text.data() + text.size() > block.data() + span.end))
            std::abort();
    }
    for (const bool lineStart : {false, true})
        for (const bool atEnd : {false, true}) {
            bool found = false;
            if (S::RestOfCutEntry(bytes, lineStart, atEnd, found) > bytes.size()) std::abort();
            if (atEnd && !found) std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 4093;
    HVX::Tools::LogCat::InputBytes stream;
    std::size_t fed = 0;
    stream.OpenReader([&](unsigned char* into, std::size_t room, std::string&) {
        const std::size_t n = std::min({room, size - fed, piece});
        std::memcpy(into, data + fed, n);
        fed += n;
        return static_cast<long>(n);
    });
    std::string error;
    if (!stream.Fill(piece, error, true)) std::abort();
    const int fd = HVX::Tools::LogCat::SpoolToTemporaryFile(stream, error);
    if (fd < 0) return 0; // no temporary folder: nothing to check here
    const ZipMembers spooled(fd, "", kLimit);
    const ZipMembers inMemory(std::span<const unsigned char>(data, size), kLimit);
    if (!spooled.IsOpen()) {
        if (spooled.Error().empty()) std::abort();
        return 0;
    }
    for (std::uint64_t i = 0; i < spooled.Count() && i < 64; ++i) {
        std::vector<unsigned char> whole;
        std::string wholeError;
        const bool readWhole = inMemory.IsOpen() && inMemory.Read(i, whole, wholeError);
        std::string streamError;
        auto member = spooled.OpenStream(i, streamError);
        if (!member) {
            if (streamError.empty()) std::abort();
            continue;
        }
        std::vector<unsigned char> pulled;
        bool failed = false;
        for (;;) {
            unsigned char buffer[4096];
            const long got = member->Read(buffer, piece < sizeof buffer ? piece : sizeof buffer, streamError);
            if (got < 0) {
                if (streamError.empty()) std::abort();
                failed = true;
                break;
            }
            if (got == 0) break;
            pulled.insert(pulled.end(), buffer, buffer + got);
            if (pulled.size() > kLimit) std::abort();
        }
        if (readWhole && (failed || pulled != whole)) std::abort();
        const std::string_view first(reinterpret_cast<const char*>(pulled.data()), std::min<std::size_t>(pulled.size(), 1 << 16));
        (void)RecogniseKind(std::span<const unsigned char>(pulled.data(), first.size()));
        CheckBounds(first);
    }
    return 0;
}
