/*
 * Turns the command line and the [Forward] section of an ini file into one checked Settings
 * object, or into an error text for the user. ParseCommandLine comes first and only sorts the
 * words into a CommandLine; LoadSettings then takes that, reads the file and checks the values.
 * Where both sources offer a value, the command line wins, and a setting given in neither keeps
 * the default that Settings starts with, apart from a few derived here. ParseLogList,
 * ParseFacility and ParseTarget do the text parsing and report failure to their caller. The first
 * problem found ends the work, so a user sees one error at a time.
 */
#include "Tools/hvx-log-forward/ForwardSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "IniFile/IniFile.h"
#include "Util/OptionParser.h"
#include "Util/StdString.h"

namespace HVX::Tools::LogForward {

// Ranges and defaults are written out by hand here, so a change to a limit in LoadSettings has to
// be repeated in this text.
const std::string_view UsageText =
    "usage: hvx-log-forward [--config FILE] [--target HOST:PORT] [--logs main,remote,utility]\n"
    "                       [--state DIR] [--metrics-file FILE] [--once]\n"
    "       hvx-log-forward --help | --version\n"
    "\n"
    "Sends every new entry of the machine's logs, oldest first, to a syslog collector over RELP\n"
    "(RFC 5424 messages), and keeps its position so that nothing is lost across restarts.\n"
    "  --config FILE  settings file (default /etc/hvx-log-forward.ini, section [Forward])\n"
    "  --target H:P   the collector's RELP input (setting Target)\n"
    "  --logs LIST    which logs to follow: main, remote, utility (setting Logs; default all)\n"
    "  --state DIR    where the position is kept (default $STATE_DIRECTORY, else\n"
    "                 /var/lib/hvx-log-forward)\n"
    "  --metrics-file FILE  the counters in the Prometheus text format, the file replaced whole\n"
    "                 (setting MetricsFile)\n"
    "  --once         forward what is there now and exit; exits 1, position unchanged, when the\n"
    "                 collector cannot be reached\n"
    "Settings in [Forward]: Target, Logs, Facility (default local0), PollMilliseconds (default\n"
    "100), TLS (true/false) with CAFile, CertFile, KeyFile and PeerName (the name the collector's\n"
    "certificate must carry; default the target's host), Station (the name the entries carry;\n"
    "default the host's name), Severities (default 1:err,2:info,*:debug), HeartbeatSeconds\n"
    "(default 60; 0: none), AnswerTimeoutSeconds (how long to wait for the collector's answer\n"
    "before the session is dropped and its unanswered entries sent again; 1 to 3600, default 60),\n"
    "BatchEntries (up to this many entries in one message, for a store collector only; 1 to\n"
    "1000, default 1: one entry a message).\n"
    "Exits 0 after SIGTERM or SIGINT, 2 on a wrong command line or configuration.\n";

// Values are copied as given, without checks; LoadSettings judges them later. An option that
// occurs twice in parsed.options keeps its later value, since each pass of the loop overwrites the
// field. Parser errors are returned before stray operands are looked at.
Parsed ParseCommandLine(std::span<const std::string_view> args)
{
    static constexpr HVX::Util::OptionSpec specs[] = {
        {'\0', "config", true}, {'\0', "target", true}, {'\0', "logs", true}, {'\0', "state", true}, {'\0', "once", false}, {'\0', "metrics-file", true}};
    const HVX::Util::ParsedCommandLine parsed = HVX::Util::ParseCommandLine(specs, args);
    if (!parsed.error.empty()) return {std::nullopt, parsed.error};
    if (!parsed.operands.empty()) {
        std::string error = "unexpected argument \"";
        return {std::nullopt, error.append(parsed.operands.front()).append("\"")};
    }
    CommandLine line;
    line.help = parsed.help;
    line.version = parsed.version;
    for (const HVX::Util::GivenOption& given : parsed.options) {
        const std::string value(given.value);
        if (given.longName == "once") line.once = true;
        else if (given.longName == "target") line.target = value;
        else if (given.longName == "logs") line.logs = value;
        else if (given.longName == "state") line.stateDir = value;
        else if (given.longName == "metrics-file") line.metricsFile = value;
        else {
            // This branch takes --config by elimination, as the one name in specs not compared
            // above. A new option added to specs without its own branch would land here and
            // replace the configuration path.
            line.configFile = value;
            // Remembered apart from the path because LoadSettings accepts a missing file only when
            // the user did not name one.
            line.configGiven = true;
        }
    }
    return {line, ""};
}

// Splits at commas and matches names without regard to case. An empty item is an error, so "" and
// "main," both fail: the loop runs while start <= size, which gives the empty piece after a
// trailing comma its own pass. On failure error is set and no partial list is returned.
std::optional<std::vector<Source>> ParseLogList(std::string_view text, std::string& error)
{
    std::vector<Source> logs;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma, find gives npos and min turns it into the end of the text. For
        // "main,remote" the first pass cuts 0 to 4, the second 5 to 11, and start becomes 12, past
        // the size of 11, which ends the loop.
        const auto comma = std::min(text.find(',', start), text.size());
        std::string name(text.substr(start, comma - start));
        HVX::Util::stdString::trim(name);
        Source source;
        if (HVX::Util::stdString::equalToNoCase(name, "main")) source = Source::Main;
        else if (HVX::Util::stdString::equalToNoCase(name, "remote")) source = Source::Remote;
        else if (HVX::Util::stdString::equalToNoCase(name, "utility")) source = Source::Utility;
        else {
            error = "\"" + name + "\" is not a log (main, remote or utility)";
            return std::nullopt;
        }
        // A log named twice is kept once, at the place of its first mention.
        if (std::find(logs.begin(), logs.end(), source) == logs.end()) logs.push_back(source);
        start = comma + 1;
    }
    return logs;
}

// Accepts names only, in either case and with surrounding blanks trimmed; a number such as "16"
// gives nullopt. The table skips 12 to 15, so those codes cannot be chosen.
std::optional<int> ParseFacility(std::string_view text)
{
    static constexpr std::pair<std::string_view, int> Names[] = {
        {"kern", 0}, {"user", 1}, {"mail", 2}, {"daemon", 3}, {"auth", 4}, {"syslog", 5}, {"lpr", 6}, {"news", 7}, {"uucp", 8}, {"cron", 9}, {"authpriv", 10}, {"ftp", 11}, {"local0", 16}, {"local1", 17}, {"local2", 18}, {"local3", 19}, {"local4", 20}, {"local5", 21}, {"local6", 22}, {"local7", 23}};
    std::string wanted(text);
    HVX::Util::stdString::trim(wanted);
    for (const auto& [name, number] : Names)
        if (HVX::Util::stdString::equalToNoCase(wanted, std::string(name))) return number;
    return std::nullopt;
}

// Splits HOST:PORT, with an IPv6 address in brackets. host and port are written only once
// everything has passed, so a false return leaves them as they were. "[::1]:2514" has its closing
// bracket at index 4, which gives the host "::1" and the port "2514".
bool ParseTarget(std::string_view text, std::string& host, std::string& port)
{
    std::string_view h, p;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        // The length test must come before text[close + 1], which would otherwise read past the
        // end for "[::1]".
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return false;
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
        if (h.find(':') != std::string_view::npos) return false; // a bare IPv6 address needs brackets
    }
    unsigned number = 0;
    const auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), number);
    // from_chars stops at the first character that is no digit, so ptr must have reached the end:
    // "514x" is refused. A sign or a leading blank fails as well, and a number too large for
    // unsigned sets ec.
    if (h.empty() || p.empty() || ec != std::errc{} || ptr != p.data() + p.size() || number == 0 || number > 65535)
        return false;
    // The colon is allowed for bracketed IPv6 hosts; in the other form it has already been
    // refused. The cast matters because isalnum is undefined for negative char values.
    for (const char c : h)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_'))
            return false;
    host = std::string(h);
    // Rebuilt from the number, so leading zeros vanish: "0514" becomes "514".
    port = std::to_string(number);
    return true;
}

namespace {

// 0 when path is a regular file that opens for reading, else why not (EISDIR for a folder,
// EINVAL for anything else that is not a regular file).
int ReadError(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    // The type is settled before open, since opening a FIFO for reading would block until a writer
    // appears.
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

Loaded Fail(std::string error)
{
    return {std::nullopt, std::move(error)};
}

} // namespace

// Checks run in a fixed order, and the later ones rely on the earlier: the TLS step needs the host
// from the target. An empty string from the file counts as not set. stateDirectoryVariable may be
// null.
Loaded LoadSettings(const CommandLine& line, const char* stateDirectoryVariable)
{
    Settings settings;
    settings.once = line.once;
    std::string target, logs, facility, poll, tls, station, severities, heartbeat, metricsFile, answerTimeout, batch;
    const std::string where = line.configFile;
    // When the default file is missing this is ENOENT, and the strings above simply stay empty, as
    // if the section had no entries.
    const int readError = ReadError(line.configFile);
    if (readError == 0) {
        // The reader creates a missing file; it is only constructed on one that exists.
        const HVX::IniFile::IniFile ini(line.configFile);
        const std::string section = "Forward";
        target = ini.GetString(section, "Target", "");
        logs = ini.GetString(section, "Logs", "");
        facility = ini.GetString(section, "Facility", "");
        poll = ini.GetString(section, "PollMilliseconds", "");
        tls = ini.GetString(section, "TLS", "");
        settings.caFile = ini.GetString(section, "CAFile", "");
        settings.certFile = ini.GetString(section, "CertFile", "");
        settings.keyFile = ini.GetString(section, "KeyFile", "");
        settings.peerName = ini.GetString(section, "PeerName", "");
        station = ini.GetString(section, "Station", "");
        severities = ini.GetString(section, "Severities", "");
        heartbeat = ini.GetString(section, "HeartbeatSeconds", "");
        metricsFile = ini.GetString(section, "MetricsFile", "");
        answerTimeout = ini.GetString(section, "AnswerTimeoutSeconds", "");
        batch = ini.GetString(section, "BatchEntries", "");
    } else if (line.configGiven || readError != ENOENT) {
        // Only the default file may be missing; one that is there but unreadable holds
        // settings that are meant, so running on the defaults instead would mislead.
        return Fail("cannot read the configuration file \"" + line.configFile + "\": " + std::generic_category().message(readError));
    }

    // Builds the start of an error message, for example "TLS in [Forward] of
    // /etc/hvx-log-forward.ini"; callers append the rest.
    const auto setting = [&](const char* key) { return std::string(key) + " in [Forward] of " + where; };
    // With --target given, Target from the file is not parsed at all, so a malformed one there
    // goes unreported. The same holds for --logs and Logs.
    if (line.target) {
        if (!ParseTarget(*line.target, settings.host, settings.port))
            return Fail("--target \"" + *line.target + "\" is not HOST:PORT");
    } else if (target.empty()) {
        return Fail("no collector: set Target (HOST:PORT) in [Forward] of " + where + " or give --target");
    } else if (!ParseTarget(target, settings.host, settings.port)) {
        return Fail(setting("Target") + ": \"" + target + "\" is not HOST:PORT");
    }

    std::string error;
    if (line.logs) {
        auto list = ParseLogList(*line.logs, error);
        if (!list) return Fail("--logs: " + error);
        settings.logs = *list;
    } else if (!logs.empty()) {
        auto list = ParseLogList(logs, error);
        if (!list) return Fail(setting("Logs") + ": " + error);
        settings.logs = *list;
    }

    if (!facility.empty()) {
        const auto number = ParseFacility(facility);
        if (!number) return Fail(setting("Facility") + ": \"" + facility + "\" is not a syslog facility (local0 to local7, user, daemon, ...)");
        settings.facility = *number;
    }
    if (!poll.empty()) {
        unsigned ms = 0;
        const auto [ptr, ec] = std::from_chars(poll.data(), poll.data() + poll.size(), ms);
        // The whole text must be the number: "100ms" stops at the "m" and is refused. The numeric
        // settings below use the same test with their own ranges.
        if (ec != std::errc{} || ptr != poll.data() + poll.size() || ms < 10 || ms > 60000)
            return Fail(setting("PollMilliseconds") + ": \"" + poll + "\" is not a number from 10 to 60000");
        settings.poll = std::chrono::milliseconds(ms);
    }
    if (!tls.empty()) {
        if (HVX::Util::stdString::equalToNoCase(tls, "true")) settings.tls = true;
        else if (HVX::Util::stdString::equalToNoCase(tls, "false")) settings.tls = false;
        else return Fail(setting("TLS") + ": \"" + tls + "\" is neither true nor false");
    }
    // The certificate files are checked only with TLS on; otherwise their paths are stored
    // unexamined. This has to follow the target parsing, because the default peer name is the host
    // found there.
    if (settings.tls) {
        if (settings.peerName.empty()) settings.peerName = settings.host;
        if (settings.caFile.empty()) return Fail(setting("CAFile") + ": TLS needs the collector's CA certificate");
        // An empty path counts as no error, which leaves CertFile and KeyFile optional; CAFile was
        // required just above.
        for (const auto& [key, file] : {std::pair{"CAFile", &settings.caFile}, std::pair{"CertFile", &settings.certFile},
                                        std::pair{"KeyFile", &settings.keyFile}})
            if (const int cause = file->empty() ? 0 : ReadError(*file); cause != 0)
                return Fail(setting(key) + ": cannot read \"" + *file + "\": " + std::generic_category().message(cause));
        // True when exactly one of the two is set, and the message then names the missing one.
        if (settings.certFile.empty() != settings.keyFile.empty())
            return Fail(setting(settings.certFile.empty() ? "CertFile" : "KeyFile") + ": CertFile and KeyFile go together");
    }

    if (!station.empty()) {
        // The range 33 to 126 shuts out the space too, which in an RFC 5424 header separates the
        // fields.
        for (const char c : station)
            if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126)
                return Fail(setting("Station") + ": \"" + station + "\" has a character other than printable ASCII");
        if (station.size() > 255) return Fail(setting("Station") + ": longer than 255 characters");
        settings.station = station;
    }
    if (!severities.empty()) {
        auto map = SeverityMap::Parse(severities, error);
        if (!map) return Fail(setting("Severities") + ": " + error);
        settings.severities = *map;
    }
    if (!heartbeat.empty()) {
        unsigned seconds = 0;
        const auto [ptr, ec] = std::from_chars(heartbeat.data(), heartbeat.data() + heartbeat.size(), seconds);
        // Zero passes here, as it turns the heartbeat off; the answer timeout and the batch size
        // below start at 1.
        if (ec != std::errc{} || ptr != heartbeat.data() + heartbeat.size() || seconds > 86400)
            return Fail(setting("HeartbeatSeconds") + ": \"" + heartbeat + "\" is not a number from 0 to 86400");
        settings.heartbeat = std::chrono::seconds(seconds);
    }
    if (!answerTimeout.empty()) {
        unsigned seconds = 0;
        const auto [ptr, ec] = std::from_chars(answerTimeout.data(), answerTimeout.data() + answerTimeout.size(), seconds);
        if (ec != std::errc{} || ptr != answerTimeout.data() + answerTimeout.size() || seconds < 1 || seconds > 3600)
            return Fail(setting("AnswerTimeoutSeconds") + ": \"" + answerTimeout + "\" is not a number from 1 to 3600");
        settings.answerTimeout = std::chrono::seconds(seconds);
    }
    if (!batch.empty()) {
        unsigned entries = 0;
        const auto [ptr, ec] = std::from_chars(batch.data(), batch.data() + batch.size(), entries);
        if (ec != std::errc{} || ptr != batch.data() + batch.size() || entries < 1 || entries > MaxBatchEntries)
            return Fail(setting("BatchEntries") + ": \"" + batch + "\" is not a number from 1 to " +
                        std::to_string(MaxBatchEntries));
        settings.batchEntries = entries;
    }
    settings.metricsFile = line.metricsFile ? *line.metricsFile : metricsFile;
    // An empty name is an error only on the command line; an empty MetricsFile in the file means
    // that none was set.
    if (line.metricsFile && line.metricsFile->empty()) return Fail("--metrics-file: the file name is empty");

    // An explicit --state wins even when empty, and is then refused below instead of falling back
    // to the variable or the fixed folder.
    if (line.stateDir) {
        settings.stateDir = *line.stateDir;
    } else if (stateDirectoryVariable != nullptr && *stateDirectoryVariable != '\0') {
        // systemd may list several folders, separated by colons: the first is ours.
        const std::string_view dirs(stateDirectoryVariable);
        // "/a:/b" gives "/a"; without a colon find returns npos and substr keeps the whole text.
        settings.stateDir = std::string(dirs.substr(0, dirs.find(':')));
    } else {
        settings.stateDir = "/var/lib/hvx-log-forward";
    }
    if (settings.stateDir.empty()) return Fail("--state: the folder is empty");
    return {settings, ""};
}

} // namespace HVX::Tools::LogForward
