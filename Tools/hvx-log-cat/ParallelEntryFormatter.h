#pragma once

// Takes apart and writes out the entries of a raw block of formatted lines on all cores: the
// spans to print are cut at entry starts into parts, a few per thread (so that a thread the
// machine holds back holds up only its part), each part's entries selected (time, type) and
// formatted (JSON, or the lines as they stand) into a buffer of its own, and the buffers handed
// back in order. One owner thread calls it.

#include <string>
#include <string_view>
#include <vector>

#include "Logging/LogFiles/WorkerPool.h"
#include "Logging/LogSearch/EntryBounds.h"
#include "Tools/hvx-log-cat/EntryPrinter.h"
#include "Tools/hvx-log-cat/JsonFormatter.h"
#include "Tools/hvx-log-cat/TextBuffer.h"

namespace HVX::Tools::LogCat {

class ParallelEntryFormatter {
public:
    // printer decides the selection apart from the pattern; json: JSON objects, else the lines.
    // threads: at most this many (0: as many as the cores this process may run on).
    ParallelEntryFormatter(const EntryPrinter& printer, bool json, unsigned threads = 0);

    // Starts formatting the entries in spans of block (in block's offsets) and returns at once;
    // block, spans and source (the log's name in the entries) must stay until Finish.
    void Start(std::string_view block, const std::vector<HVX::Logging::LogSearch::EntrySpan>& spans,
               const std::string& source);
    // Waits for it: the output in order, one buffer a part (empty ones at the end); the caller
    // may swap them for others. Throws std::bad_alloc when a part ran out of memory.
    std::vector<TextBuffer>& Finish();
    // Start and Finish.
    std::vector<TextBuffer>& Format(std::string_view block, const std::vector<HVX::Logging::LogSearch::EntrySpan>& spans,
                                    const std::string& source)
    {
        Start(block, spans, source);
        return Finish();
    }

private:
    void FormatPart(std::string_view block, std::size_t part, const std::string& source);

    const EntryPrinter& m_Printer;
    bool m_Json;
    HVX::Logging::LogFiles::WorkerPool m_Pool;
    std::vector<JsonFormatter> m_Formatters;                              // one per part
    std::vector<std::vector<HVX::Logging::LogSearch::EntrySpan>> m_Parts; // what each part prints
    std::vector<TextBuffer> m_Out;                                        // one per part
    std::vector<char> m_Failed;                                           // one per part
    bool m_Started = false;
};

} // namespace HVX::Tools::LogCat
