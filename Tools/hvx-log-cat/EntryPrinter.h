#pragma once

// Selects entries (time, type, text pattern) and writes them in the chosen form: the formatted
// lines as they stand, the same with the source's name in front of every line (merging), or
// one JSON object per entry. Control characters are shown escaped on a terminal only. Entries
// of several stations get the station's name in a column of its own (and in JSON).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Logging/LogFiles/LogEntry.h"
#include "Logging/LogSearch/ParallelSearch.h"
#include "Logging/LogSearch/SearchPattern.h"
#include "Tools/hvx-log-cat/CatOptions.h"
#include "Tools/hvx-log-cat/JsonFormatter.h"
#include "Tools/hvx-log-cat/JsonText.h"
#include "Tools/hvx-log-cat/OutputWriter.h"

namespace HVX::Tools::LogCat {

class EntryPrinter {
public:
    // toTerminal: escape control characters in texts. sourceWidth: width of the name column
    // when merging (0: no column).
    EntryPrinter(const Options& options, OutputWriter& out, bool toTerminal);
    ~EntryPrinter();

    // False with error set when the pattern does not compile.
    bool Ready(std::string& error) const;
    void SetSourceWidth(std::size_t width) { m_SourceWidth = width; }
    // Width of the station column in front of the name column (0: none), for entries of several
    // stations.
    void SetStationWidth(std::size_t width) { m_StationWidth = width; }

    bool Selected(const HVX::Logging::LogFiles::Entry& entry);
    // The same without the pattern (time and type only).
    bool SelectedApartFromPattern(const HVX::Logging::LogFiles::Entry& entry) const;
    // The pattern, null when none was given; its search over raw blocks, for plain files.
    const HVX::Logging::LogSearch::SearchPattern* Pattern() const { return m_Pattern.get(); }
    HVX::Logging::LogSearch::ParallelSearch* Search() { return m_Search.get(); }
    // Only the pattern selects, and the lines are printed as they stand (not to a terminal): the
    // entries the search finds are printed as raw bytes.
    bool PrintsFoundBytes() const;
    bool ToTerminal() const { return m_ToTerminal; }
    // Nothing is selected out and the lines are printed as they stand: the fields are not needed.
    bool NeedsLinesOnly() const;
    // As NeedsLinesOnly, and not to a terminal: the output is the input's bytes as they stand.
    bool PassesBytesThrough() const { return NeedsLinesOnly() && !m_ToTerminal; }
    // Nothing is selected out and lines are printed: of the fields only the time is needed.
    bool NeedsTimeOnly() const;
    // stable: the entry's views stay valid until the writer's next Flush.
    void Print(const HVX::Logging::LogFiles::Entry& entry, bool stable);
    // The same, merging: input numbers the entry's source, so its name column is made once.
    void Print(const HVX::Logging::LogFiles::Entry& entry, std::size_t input);

private:
    void PrintJson(const HVX::Logging::LogFiles::Entry& entry);
    void PrintLines(const HVX::Logging::LogFiles::Entry& entry, bool stable, const std::string* prefix);

    const Options& m_Options;
    OutputWriter& m_Out;
    bool m_ToTerminal;
    std::size_t m_SourceWidth = 0;
    std::size_t m_StationWidth = 0;
    std::unique_ptr<HVX::Logging::LogSearch::SearchPattern> m_Pattern;
    std::unique_ptr<HVX::Logging::LogSearch::ParallelSearch> m_Search;
    std::string m_PatternError;
    std::string m_Scratch;
    JsonFormatter m_Json;
    std::string m_PrefixOf; // the source and station whose prefix m_Prefix is
    std::string m_PrefixStation;
    std::string m_Prefix;
    const std::string m_NoPrefix;
    struct InputPrefix {
        std::string station, prefix;
    };
    std::vector<InputPrefix> m_InputPrefixes;
    std::string Prefix(const HVX::Logging::LogFiles::Entry& entry) const;
};

// ISO 8601 local time with milliseconds and the offset, e.g. 2026-12-20T09:30:00.123+01:00;
// without withOffset the offset is left out.
std::string IsoLocalTime(std::int64_t micros, bool withOffset = true);

} // namespace HVX::Tools::LogCat
