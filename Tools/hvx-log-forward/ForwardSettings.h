#pragma once

// Settings of hvx-log-forward: the file /etc/hvx-log-forward.ini (section [Forward]) and the
// command line, which overrides it.
//   hvx-log-forward [--config FILE] [--target HOST:PORT] [--logs main,remote,utility]
//                   [--state DIR] [--metrics-file FILE] [--once]
//   hvx-log-forward --help | --version

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Logging/SegmentHeaders/LogSourceLocations.h"
#include "Tools/hvx-log-forward/SeverityMap.h"

namespace HVX::Tools::LogForward {

using HVX::Logging::Sources::Source;
using HVX::Logging::Sources::SourceName;

struct Settings {
    std::string host;
    std::string port;
    std::vector<Source> logs{Source::Main, Source::Remote, Source::Utility};
    int facility = 16; // local0
    std::chrono::milliseconds poll{100};
    bool tls = false;
    std::string caFile, certFile, keyFile;
    std::string peerName; // TLS: the name in the collector's certificate (default: the target host)
    std::string stateDir;
    bool once = false;
    std::string station; // the messages' HOSTNAME (default: the host's name)
    SeverityMap severities;
    std::chrono::seconds heartbeat{60}; // 0: none
    std::string metricsFile;            // empty: none
    // How long a session waits for the collector's answer before it is dropped and its
    // unanswered entries sent again: long enough for a store that commits each entry while it
    // drains the backlog of many stations.
    std::chrono::seconds answerTimeout{60};
    // Entries a message may carry (MSGID "batch"): only a store collector takes more than one,
    // committing them at once, so the default keeps one entry a message for the file collector.
    unsigned batchEntries = 1;
};

inline constexpr unsigned MaxBatchEntries = 1000;

struct CommandLine {
    std::string configFile = "/etc/hvx-log-forward.ini";
    bool configGiven = false; // a file named on the command line must exist
    std::optional<std::string> target, logs, stateDir, metricsFile;
    bool once = false, help = false, version = false;
};

struct Parsed {
    std::optional<CommandLine> commandLine;
    std::string error;
};

// args excludes the program name; the grammar is that of Util/OptionParser.h.
Parsed ParseCommandLine(std::span<const std::string_view> args);

struct Loaded {
    std::optional<Settings> settings;
    std::string error; // names the setting that is wrong
};

// Reads the configuration file (a default file that is missing gives the defaults; a file
// named with --config must exist), applies the command line, and checks everything.
// stateDirectoryVariable is $STATE_DIRECTORY (null when unset).
Loaded LoadSettings(const CommandLine& commandLine, const char* stateDirectoryVariable);

// "main,remote" and the like; empty optional with error set when a name is unknown.
std::optional<std::vector<Source>> ParseLogList(std::string_view text, std::string& error);
// "local0".."local7", "user", "daemon", ...: the facility number, or empty.
std::optional<int> ParseFacility(std::string_view text);
// "HOST:PORT", "[V6]:PORT".
bool ParseTarget(std::string_view text, std::string& host, std::string& port);

extern const std::string_view UsageText;

} // namespace HVX::Tools::LogForward
