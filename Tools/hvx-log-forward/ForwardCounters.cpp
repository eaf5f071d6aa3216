/*
 * Renders the per-log counters as Prometheus text and puts such a text in place of a file.
 * FormatMetrics only builds a string, and ReplaceFile does the writing, so the two can fail or be
 * used apart.
 */
#include "Tools/hvx-log-forward/ForwardCounters.h"

#include <cstring>
#include <system_error>

#include "Util/AtomicFileWriter.h"

namespace HVX::Tools::LogForward {
namespace {

// A label value with '\', '"' and line feeds escaped as the format wants.
std::string LabelValue(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        // A backslash goes before the character itself, so a"b becomes a\"b. A line feed has to
        // become \n in two characters, as a real one would end the sample's line.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

std::string FormatMetrics(const std::vector<LogCounters>& logs, const std::string& station)
{
    // Each row pairs a metric's texts with a function that reads its value; the lambdas capture
    // nothing, so they convert to plain function pointers. A new metric needs just a new row.
    struct Metric {
        const char* name;
        const char* type;
        const char* help;
        std::string (*value)(const LogCounters&);
    };
    static const Metric Metrics[] = {
        {"hvx_forward_entries_sent_total", "counter", "Entries handed to the collector's session since the forwarder started (resends too).",
         [](const LogCounters& c) { return std::to_string(c.sent); }},
        {"hvx_forward_entries_lost_total", "counter", "Entries overwritten or cleared in the log before they could be sent.",
         [](const LogCounters& c) { return std::to_string(c.lost); }},
        {"hvx_forward_backlog_entries", "gauge", "Entries written to the log and not yet acknowledged by the collector.",
         [](const LogCounters& c) { return std::to_string(c.backlog); }},
        {"hvx_forward_collector_up", "gauge", "1 while the log's session reaches the collector, else 0.",
         [](const LogCounters& c) { return std::string(c.up ? "1" : "0"); }},
        {"hvx_forward_last_contact_timestamp_seconds", "gauge", "When the collector last acknowledged a message of the log (0: never).",
         [](const LogCounters& c) { return std::to_string(c.lastContact); }},
    };
    std::string out;
    const std::string stationLabel = "station=\"" + LabelValue(station) + "\"";
    // Metrics are the outer loop because the format wants all samples of one metric together below
    // its HELP and TYPE lines. A sample reads hvx_forward_collector_up{station="s1",log="main"} 1.
    // With no logs, only the heads are written.
    for (const Metric& m : Metrics) {
        out += std::string("# HELP ") + m.name + ' ' + m.help + "\n# TYPE " + m.name + ' ' + m.type + '\n';
        for (const LogCounters& c : logs)
            out += std::string(m.name) + '{' + stationLabel + ",log=\"" + LabelValue(c.log) + "\"} " + m.value(c) + '\n';
    }
    return out;
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& error)
{
    HVX::Util::AtomicFileWriter writer;
    // The steps stop at the first that fails, and the error number below is then that step's.
    // Commit has to come last, as it puts the finished text in place; mode 0644 lets other users
    // read it.
    if (writer.Open(path, 0644) && writer.Write(text.data(), text.size()) && writer.Commit()) return true;
    error = "cannot write the metrics file \"" + path + "\": " + std::generic_category().message(writer.Error());
    return false;
}

} // namespace HVX::Tools::LogForward
