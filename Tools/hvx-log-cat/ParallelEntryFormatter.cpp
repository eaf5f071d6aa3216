/*
 * Cuts the spans of a block into parts of roughly equal size, formats the parts on the pool's
 * threads and gives the buffers back in block order. Start does the cutting and returns while the
 * workers run FormatPart, one call per part. A part has its own span list, JsonFormatter and
 * TextBuffer under the same index, so the workers need no lock. Finish waits for them and turns a
 * part's failure into std::bad_alloc on the owner's thread.
 */
#include "Tools/hvx-log-cat/ParallelEntryFormatter.h"

#include <algorithm>
#include <new>

#include "Logging/LogFiles/EntryCursor.h"

namespace HVX::Tools::LogCat {

using HVX::Logging::LogFiles::Entry;
using HVX::Logging::LogFiles::EntryCursor;
using HVX::Logging::LogFiles::FileKind;
using HVX::Logging::LogSearch::EntrySpan;

namespace {

// Below this a part costs more to hand out than to format.
constexpr std::size_t kLeastPart = std::size_t{128} << 10;
// Parts per thread at most.
constexpr unsigned kPartsPerThread = 4;

} // namespace

ParallelEntryFormatter::ParallelEntryFormatter(const EntryPrinter& printer, bool json, unsigned threads)
    : m_Printer(printer), m_Json(json), m_Pool(threads)
{
    // The number of parts is fixed here: 8 threads give 32, and a small block uses fewer of them.
    const unsigned parts = std::max(1u, m_Pool.Threads()) * kPartsPerThread;
    m_Formatters.resize(parts);
    m_Parts.resize(parts);
    m_Out.resize(parts);
}

void ParallelEntryFormatter::FormatPart(std::string_view block, std::size_t part, const std::string& source)
{
    TextBuffer& out = m_Out[part];
    out.Clear();
    // Room for what the part will likely come to, so that it is not copied as it grows.
    std::size_t bytes = 0;
    // For JSON the guess is half as much again plus 4096: 1,000,000 bytes of lines reserve
    // 1,504,096.
    for (const EntrySpan& span : m_Parts[part]) bytes += span.end - span.begin;
    (void)out.Reserve(m_Json ? bytes + bytes / 2 + 4096 : bytes);
    JsonFormatter& json = m_Formatters[part];
    for (const EntrySpan& span : m_Parts[part]) {
        const std::string_view lines = block.substr(span.begin, span.end - span.begin);
        EntryCursor cursor({reinterpret_cast<const unsigned char*>(lines.data()), lines.size()}, FileKind::Plain, source);
        Entry entry;
        while (cursor.Next(entry)) {
            if (!m_Printer.SelectedApartFromPattern(entry)) continue;
            if (m_Json) {
                json.Write(
                    entry, [&out](std::size_t n) { return out.Reserve(n); }, [&out](std::size_t used) { out.Commit(used); });
            } else {
                out.Append(entry.lines);
            }
        }
    }
}

void ParallelEntryFormatter::Start(std::string_view block, const std::vector<EntrySpan>& spans, const std::string& source)
{
    m_Out.resize(m_Parts.size()); // a set swapped in may be shorter
    std::size_t total = 0;
    for (const EntrySpan& span : spans) total += span.end - span.begin;
    // For example, 1,000,000 bytes / 128 KiB gives 7 parts of 142,858 bytes; the 1 added makes up
    // for the division's remainder.
    const std::size_t parts = std::clamp<std::size_t>(total / kLeastPart, 1, m_Parts.size());
    const std::size_t partSize = total / parts + 1;
    for (auto& p : m_Parts) p.clear();
    std::size_t part = 0, inPart = 0;
    for (EntrySpan span : spans) {
        while (span.begin < span.end) {
            // A part may have grown past partSize, as cuts wait for an entry start; the min keeps
            // the unsigned difference from wrapping.
            const std::size_t room = partSize - std::min(partSize, inPart);
            std::size_t cut = span.end;
            // The last part takes whatever is left, so part never reaches parts and the loop ends.
            if (span.end - span.begin > room && part + 1 < parts)
                cut = std::max(HVX::Logging::LogSearch::NextEntryStart(block, span.begin + room), span.begin);
            if (cut > span.begin) {
                m_Parts[part].push_back({span.begin, cut});
                inPart += cut - span.begin;
                span.begin = cut;
            }
            // Only a span that was cut moves on to the next part; short spans share one.
            if (span.begin < span.end) {
                ++part;
                inPart = 0;
            }
        }
    }
    const std::size_t used = std::min(part + 1, parts);
    // Finish returns every buffer, so those without a part must not keep an earlier block's
    // output.
    for (std::size_t i = used; i < m_Out.size(); ++i) m_Out[i].Clear();
    // Neither the cursor nor the formatting throws but for memory: a part that runs out of it
    // leaves its buffer short, and Finish says so.
    m_Failed.assign(used, 0);
    m_Pool.Start(used, [this, block, &source](std::size_t i) {
        try {
            FormatPart(block, i, source);
        } catch (...) {
            // A char per part, not a bit, so that workers can write their own without a lock.
            m_Failed[i] = 1;
        }
    });
    m_Started = true;
}

std::vector<TextBuffer>& ParallelEntryFormatter::Finish()
{
    if (m_Started) {
        m_Pool.Wait();
        // Reset before the throw, so that a later Finish does not wait or throw again.
        m_Started = false;
        if (std::find(m_Failed.begin(), m_Failed.end(), 1) != m_Failed.end()) throw std::bad_alloc();
    }
    return m_Out;
}

} // namespace HVX::Tools::LogCat
