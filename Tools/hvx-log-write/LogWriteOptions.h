#pragma once

// Command line of hvx-log-write (see UsageText), in the grammar of Util/OptionParser.h:
//   hvx-log-write [-s main|remote|utility] [-t N] [-i N] [--] [TEXT...]
//   hvx-log-write [-s ...] [-t N] [-i N] -n N [-j T]
//   hvx-log-write -h|--help|--version
// "--" ends the options, so a TEXT may start with a dash.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Logging/SegmentHeaders/LogSourceLocations.h"

namespace HVX::Tools::LogWrite {

using HVX::Logging::Sources::Source;
using HVX::Logging::Sources::SourceName;

struct Options {
    Source source = Source::Main;
    std::uint32_t typeNumber = 0;
    std::uint16_t indentLevel = 0;
    std::uint32_t count = 0;   // 0: not the load mode
    std::uint32_t threads = 1; // load mode only
    bool help = false;
    bool version = false;
    std::vector<std::string> texts; // empty (and not load mode): read lines from standard input
};

struct ParseResult {
    std::optional<Options> options; // empty when the command line is wrong
    std::string error;              // why, when options is empty
};

inline constexpr std::uint32_t MaxThreads = 1024;

// args excludes the program name.
ParseResult ParseOptions(std::span<const std::string_view> args);

// The text of load entry `number` (1..count) of thread `thread` (1..threads) of writer
// process `pid`, whose native thread id is `threadId`: "w=PID t=THREAD n=NUMBER id=0xTID",
// the id as 16 lowercase hexadecimal digits like the formatted line's thread field.
std::string LoadEntryText(std::uint64_t pid, std::uint32_t thread, std::uint32_t number,
                          std::uint64_t threadId);

extern const std::string_view UsageText;

} // namespace HVX::Tools::LogWrite
