// Feeds arbitrary bytes to the reader of syslog collectors' files: the line parser, the
// recognition, the reading whole and in pieces. ASan catches any read outside the input; the
// checks below are what must hold for any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Logging/LogFiles/CollectorLine.h"
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/FileKind.h"

using namespace HVX::Logging::LogFiles;

namespace {

std::vector<std::string> Read(std::span<const unsigned char> bytes, const std::shared_ptr<CollectedState>& state,
                              ReadReport& report)
{
    EntryCursor cursor(bytes, FileKind::Collected, "f");
    cursor.SetCollectedState(state);
    std::vector<std::string> lines;
    for (Entry e; cursor.Next(e);) {
        if (e.lines.empty() || e.lines.back() != '\n' || e.offset >= bytes.size()) std::abort();
        if (e.text.data() < e.lines.data() || e.text.data() + e.text.size() > e.lines.data() + e.lines.size())
            std::abort();
        if (e.station.empty()) std::abort();
        lines.emplace_back(e.lines);
    }
    report = cursor.Report();
    if (report.entries != lines.size()) std::abort();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < size;) {
        std::size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) lf = size;
        const std::string_view line = text.substr(at, lf - at);
        CollectorMessage m;
        const CollectorLineKind kind = ParseCollectorLine(line, m);
        if ((kind == CollectorLineKind::NotAMessage) == StartsCollectorMessage(line)) std::abort();
        if (kind == CollectorLineKind::Entry && (m.textStart > line.size() || m.host.empty() || m.indent > 65535))
            std::abort();
        std::string clear;
        AppendUnescaped(clear, line);
        if (clear.size() > line.size()) std::abort();
        at = lf + 1;
    }
    RecogniseKind(bytes);

    ReadReport whole;
    const auto all = Read(bytes, std::make_shared<CollectedState>(), whole);
    // Cut where whole entries end, as a large file is read: the same entries. (Whether escapes
    // are undone is decided on what was read so far, so the cut is taken from the whole
    // reading's own state.)
    const std::size_t cut = WholeEntriesPrefix(bytes.first(size / 2), FileKind::Collected, false);
    if (cut > size / 2) std::abort();
    ReadReport head, tail;
    auto state = std::make_shared<CollectedState>();
    auto lines = Read(bytes.first(cut), state, head);
    const auto rest = Read(bytes.subspan(cut), state, tail);
    lines.insert(lines.end(), rest.begin(), rest.end());
    if (lines != all) std::abort();
    if (head.duplicates + tail.duplicates != whole.duplicates) std::abort();
    return 0;
}
