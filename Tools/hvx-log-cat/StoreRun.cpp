/*
 * Runs one pass over a store of collected logs and turns its outcome into an exit status. RunStore
 * opens the connection, then either lists the stations with ListStations and PrintStations or
 * reads entries one by one through StoreEntries into the printer. Results go through the
 * OutputWriter while complaints go to err, and the last step flushes the writer, since a failed
 * write outranks what came before it.
 */
#include "Tools/hvx-log-cat/StoreRun.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Logging/CollectedStore/StationStatus.h"
#include "Logging/CollectedStore/StoreConnection.h"
#include "Logging/CollectedStore/StoreEntries.h"
#include "StringFormat/Common/TerminalSafeText.h"

namespace HVX::Tools::LogCat {

namespace {

using namespace HVX::Logging::CollectedStore;

// Cuts micros down to whole seconds and writes days, hours, minutes and seconds. Once a larger
// unit is written the smaller ones follow even when zero: 90061000000 gives "1d1h1m1s" and
// 86400000000 gives "1d0h0m0s". INT64_MAX stands for no known time and gives "-".
std::string Duration(std::int64_t micros)
{
    if (micros == INT64_MAX) return "-";
    std::int64_t s = micros / 1000000;
    std::string out;
    if (s >= 86400) out += std::to_string(s / 86400) + "d", s %= 86400;
    if (s >= 3600 || !out.empty()) out += std::to_string(s / 3600) + "h", s %= 3600;
    if (s >= 60 || !out.empty()) out += std::to_string(s / 60) + "m", s %= 60;
    return out + std::to_string(s) + "s";
}

std::string Time(const std::optional<std::int64_t>& micros)
{
    return micros ? IsoLocalTime(*micros) : "-";
}

void PrintStations(const std::vector<StationStatus>& stations, bool json, bool toTerminal, OutputWriter& out)
{
    std::string s;
    if (json) {
        for (const StationStatus& st : stations) {
            s.clear();
            s += "{\"station\":\"";
            AppendJsonString(s, st.station);
            // A missing time becomes a bare null, so the opening quote of the value belongs to the
            // branch that has one.
            const auto time = [&s](const char* name, const std::optional<std::int64_t>& micros) {
                s += ",\"";
                s += name;
                s += micros ? "\":\"" + IsoLocalTime(*micros) + "\"" : "\":null";
            };
            s += "\"";
            time("last_entry", st.lastEntry);
            time("last_entry_received", st.lastEntryReceived);
            time("heartbeat_sent", st.heartbeatSent);
            time("heartbeat_received", st.heartbeatReceived);
            s += ",\"entries_sent\":" + std::to_string(st.entriesSent) + ",\"entries_lost\":" + std::to_string(st.entriesLost) +
                 ",\"backlog\":" + std::to_string(st.backlog) + ",\"silent_seconds\":";
            // Whole seconds, cut down: 1500000 gives 1. The INT64_MAX marker must not get out as a
            // number.
            s += st.SilentFor() == INT64_MAX ? "null" : std::to_string(st.SilentFor() / 1000000);
            s += "}\n";
            // One object to a line, with no array around them, so an empty list prints nothing.
            out.Put(s);
        }
        return;
    }
    std::vector<std::vector<std::string>> rows{
        {"STATION", "LAST ENTRY", "ARRIVED", "LAST HEARTBEAT", "SENT", "LOST", "BACKLOG", "SILENT"}};
    for (const StationStatus& st : stations) {
        // The name is changed only for a terminal; a pipe or file gets its bytes as the store has
        // them. This happens before the widths are measured, so the padding fits what is printed.
        rows.push_back({toTerminal ? HVX::StringFormat::TerminalSafeText(st.station) : st.station, Time(st.lastEntry),
                        Time(st.lastEntryReceived), Time(st.heartbeatReceived),
                        st.heartbeatReceived ? std::to_string(st.entriesSent) : "-",
                        st.heartbeatReceived ? std::to_string(st.entriesLost) : "-",
                        st.heartbeatReceived ? std::to_string(st.backlog) : "-", Duration(st.SilentFor())});
    }
    // Each column is as wide as its longest cell in bytes, heading included, so all rows must be
    // built before the first is printed.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    for (const auto& row : rows) {
        s.clear();
        for (std::size_t c = 0; c < row.size(); ++c) {
            s += row[c];
            // Pads to the column's width plus two spaces: "ab" in a column 7 wide gets 7 - 2 + 2 =
            // 7. The width is the column's maximum, so the subtraction cannot wrap. The last
            // column gets no trailing spaces.
            if (c + 1 < row.size()) s.append(widths[c] - row[c].size() + 2, ' ');
        }
        s += '\n';
        out.Put(s);
    }
}

// Returns 1 when the status cannot be read, and also when silentAfter is set and some station
// exceeds it, so a script can test for silence. The list is printed in that second case too, cut
// down to the silent stations.
int ListStations(const Options& options, StoreConnection& connection, OutputWriter& out, bool toTerminal,
                 std::ostream& err)
{
    HVX::Util::Result<std::vector<StationStatus>> read = ReadStationStatus(connection, options.stations);
    if (!read) {
        err << "hvx-log-cat: " << read.GetFailure().Describe() << '\n';
        return 1;
    }
    std::vector<StationStatus> stations = std::move(read).Value();
    int status = 0;
    if (options.silentAfter) {
        // Counted before the erase, so that the message can say "2 of 5".
        const std::size_t all = stations.size();
        // A station silent for exactly the limit is dropped as well; only longer silence counts.
        // One with no known time has INT64_MAX and so stays under any smaller limit.
        std::erase_if(stations, [&](const StationStatus& s) { return s.SilentFor() <= *options.silentAfter; });
        if (!stations.empty()) {
            std::string names;
            for (const StationStatus& s : stations)
                names += (names.empty() ? "" : ", ") + HVX::StringFormat::TerminalSafeText(s.station);
            err << "hvx-log-cat: " << stations.size() << " of " << all << " stations silent for longer than "
                << Duration(*options.silentAfter) << ": " << names << '\n';
            status = 1;
        }
    }
    PrintStations(stations, options.json, toTerminal, out);
    return status;
}

} // namespace

// options.store must be set, as it is dereferenced unchecked. Returns 0 when all went well, 1 for
// a failure or for silent stations, and 3 when rows had to be left out.
int RunStore(const Options& options, OutputWriter& out, EntryPrinter& printer, std::ostream& err)
{
    StoreConnection connection;
    if (const HVX::Util::Status opened = connection.Open(*options.store); !opened) {
        err << "hvx-log-cat: " << opened.Describe() << '\n';
        return 1;
    }
    const bool toTerminal = printer.ToTerminal();
    int status = 0;
    if (options.listStations) {
        status = ListStations(options, connection, out, toTerminal, err);
    } else {
        // One station's one log prints as on the station; more get their columns.
        if (options.stations.size() != 1) {
            // The column's width must be known before the first entry is printed. Named stations
            // give it themselves; with none named, the store is asked for all its stations first.
            std::size_t width = 1;
            for (const auto& s : options.stations) width = std::max(width, s.size());
            if (options.stations.empty()) {
                const HVX::Util::Result<std::vector<StationStatus>> all = ReadStationStatus(connection, {});
                if (!all) {
                    err << "hvx-log-cat: " << all.GetFailure().Describe() << '\n';
                    return 1;
                }
                for (const auto& s : *all) width = std::max(width, s.station.size());
            }
            printer.SetStationWidth(width);
        }
        // Sets a width of 12, the length of that name, unless exactly one log is chosen.
        if (options.logs.size() != 1) printer.SetSourceWidth(std::string_view("TavrinRemote").size());
        StoreSelection selection;
        selection.stations = options.stations;
        selection.logs = options.logs;
        selection.since = options.since;
        selection.until = options.until;
        selection.types = options.types;
        StoreEntries entries(connection, selection);
        HVX::Logging::LogFiles::Entry entry;
        // The output is checked before the next entry is fetched, so a closed pipe ends the
        // reading at once. The printer's own selection still applies to what the store returns.
        while (!out.Failed() && entries.Next(entry))
            if (printer.Selected(entry)) printer.Print(entry, false);
        if (entries.LostMarkers() > 0) {
            // Not a fault of the store: the stations said so themselves.
            for (const std::string& marker : entries.FirstLostMarkers())
                err << "hvx-log-cat: lost on the station: " << HVX::StringFormat::TerminalSafeText(marker) << '\n';
            // Only the first markers are kept as text; the rest are counted. With 10 markers and 3
            // kept, three lines are followed by "7 more".
            if (entries.LostMarkers() > entries.FirstLostMarkers().size())
                err << "hvx-log-cat: " << entries.LostMarkers() - entries.FirstLostMarkers().size()
                    << " more reports of entries lost on the stations\n";
        }
        // A failed read decides the status, and bad rows are then not mentioned; status 3 means
        // the reading itself reached its end.
        if (!entries.Failure().empty()) {
            err << "hvx-log-cat: " << entries.Failure() << '\n';
            status = 1;
        } else if (entries.BadRows() > 0) {
            err << "hvx-log-cat: the store: " << entries.BadRows()
                << " rows that are no entries (a NULL or a value of the wrong type) were left out\n";
            status = 3;
        }
    }
    // Output may still be buffered, so success is known only after the flush. A write error
    // replaces any status set above.
    if (!out.Flush() || out.Failed()) {
        err << "hvx-log-cat: cannot write standard output: " << out.Error() << '\n';
        return 1;
    }
    return status;
}

} // namespace HVX::Tools::LogCat
