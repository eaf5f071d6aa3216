/*
 * Turns the arguments of hvx-log-write into Options or an error text, and composes the text of
 * load mode entries. ParseOptions lets ParseCommandLine split the arguments, converts each
 * option's value, and only then checks which options may stand together. The first problem found
 * ends the parse, and its message is the one returned.
 */
#include "Tools/hvx-log-write/LogWriteOptions.h"

#include <charconv>
#include <limits>

#include "Util/OptionParser.h"

namespace HVX::Tools::LogWrite {

// The limits and exit codes are written out by hand here: 1024 repeats MaxThreads and 3 repeats
// FellBackStatus, so a change to either constant must be made in this text too.
const std::string_view UsageText =
    "usage: hvx-log-write [--source main|remote|utility] [--type N] [--indent N] [--] [TEXT...]\n"
    "       hvx-log-write [--source main|remote|utility] [--type N] [--indent N] --count N [--threads T]\n"
    "       hvx-log-write --help | --version\n"
    "\n"
    "Writes entries into a log through the same opening functions the tools read it with,\n"
    "stamped with the current time and the writing thread's id.\n"
    "  -s, --source S   main (default; named by Tavrin.ini below HOME), remote or utility\n"
    "  -t, --type N     type number of every entry (default 0)\n"
    "  -i, --indent N   indent level of every entry (default 0)\n"
    "  TEXT...          one entry per TEXT; without TEXT, one entry per line of standard input;\n"
    "                   after --, a TEXT may start with a dash\n"
    "  -n, --count N    load mode: each thread writes N numbered entries\n"
    "  -j, --threads T  load mode: number of writing threads, 1 to 1024 (default 1)\n"
    "In load mode the text of entry n of thread t is \"w=PID t=T n=N id=0xTID\": PID is the\n"
    "writer process, t runs from 1 to T, n from 1 to N, and TID is the thread id that the entry\n"
    "carries in its own thread field (16 lowercase hexadecimal digits).\n"
    "  -h, --help       show this help\n"
    "  --version        show the version\n"
    "Prints one summary line; exits 1 when the log cannot be opened, an entry was not stored or\n"
    "the summary could not be written, 2 on a wrong command line, 3 when the shared log exists\n"
    "but cannot be opened and the entries went to the private log.\n"
    "Warns on standard error when a text is longer than the log keeps (it is cut, and still\n"
    "written) and when the log's INI file cannot be read (the defaults are used).\n";

namespace {

// Accepts decimal digits only, over the whole text: "", "-1", "+1", " 1" and "1x" all fail. On
// failure value keeps what it had.
template <class T>
bool ParseNumber(std::string_view text, T& value)
{
    std::uint64_t parsed = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || ec != std::errc{} || ptr != end) return false;
    // Parsing in 64 bits and comparing afterwards refuses a number too large for T instead of
    // wrapping it: an indent of 65536 would otherwise become 0 in its 16 bits.
    if (parsed > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(parsed);
    return true;
}

ParseResult Fail(std::string message)
{
    return {std::nullopt, std::move(message)};
}

} // namespace

ParseResult ParseOptions(std::span<const std::string_view> args)
{
    // The last branch of the loop below takes whatever is not matched before it as "threads", so
    // an option added here needs a branch of its own.
    static constexpr HVX::Util::OptionSpec specs[] = {
        {'s', "source", true}, {'t', "type", true}, {'i', "indent", true}, {'n', "count", true}, {'j', "threads", true}};
    const HVX::Util::ParsedCommandLine line = HVX::Util::ParseCommandLine(specs, args);
    if (!line.error.empty()) return Fail(line.error);
    Options options;
    options.help = line.help;
    options.version = line.version;
    options.texts.assign(line.operands.begin(), line.operands.end());
    bool countGiven = false;
    bool threadsGiven = false;
    // Values are assigned in the order of line.options, so if one option occurs there more than
    // once, the last one counts.
    for (const HVX::Util::GivenOption& given : line.options) {
        const std::string_view name = given.longName;
        const std::string_view value = given.value;
        std::string bad = "bad value for ";
        bad.append(given.written).append(": \"").append(value).append("\"");
        if (name == "source") {
            if (value == "main") options.source = Source::Main;
            else if (value == "remote") options.source = Source::Remote;
            else if (value == "utility") options.source = Source::Utility;
            else return Fail(bad + " (main, remote or utility)");
        } else if (name == "type") {
            if (!ParseNumber(value, options.typeNumber)) return Fail(bad);
        } else if (name == "indent") {
            if (!ParseNumber(value, options.indentLevel)) return Fail(bad);
        } else if (name == "count") {
            // Zero is refused because count 0 in Options means that load mode is off; "-n 0" would
            // otherwise fall through to reading standard input.
            if (!ParseNumber(value, options.count) || options.count == 0) return Fail(bad + " (1 or more)");
            countGiven = true;
        } else {
            // The message below spells out the 1024 of MaxThreads, so both have to change
            // together.
            if (!ParseNumber(value, options.threads) || options.threads == 0 || options.threads > MaxThreads)
                return Fail(bad + " (1 to 1024)");
            threadsGiven = true;
        }
    }
    // Help and version skip the checks on combinations, so "--help --threads 4" still shows the
    // help. A malformed value has already failed in the loop, even beside --help.
    if (options.help || options.version) return {std::move(options), {}};
    // threads is 1 by default, so its value cannot tell whether "-j 1" was written; the flag can.
    if (threadsGiven && !countGiven) return Fail("--threads needs --count");
    if (countGiven && !options.texts.empty()) return Fail("--count writes numbered entries and takes no TEXT");
    return {std::move(options), {}};
}

std::string LoadEntryText(std::uint64_t pid, std::uint32_t thread, std::uint32_t number,
                          std::uint64_t threadId)
{
    std::string text;
    // The longest text is 70 characters: a 20-digit pid, two 10-digit numbers, 16 hexadecimal
    // digits and 14 characters of labels.
    text.reserve(80);
    char digits[24];
    auto field = [&](const char* name, std::uint64_t value) {
        text += name;
        // to_chars writes no terminating zero, so the returned end pointer sets the length. The
        // largest 64-bit value has 20 digits and fits.
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    field("w=", pid);
    field(" t=", thread);
    field(" n=", number);
    text += " id=0x";
    static constexpr char Hex[] = "0123456789abcdef";
    // Goes from the top four bits down to the lowest, which keeps leading zeros: 0x1a2b gives
    // "0000000000001a2b".
    for (int shift = 60; shift >= 0; shift -= 4) text += Hex[(threadId >> shift) & 0xF];
    return text;
}

} // namespace HVX::Tools::LogWrite
