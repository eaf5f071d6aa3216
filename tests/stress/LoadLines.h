#pragma once

// Reading back the entries of hvx-log-write's load mode from formatted lines
// ("2020/05/07 09:04:31.007 0000000002 0x00007000012a4000 w=PID t=T n=N id=0xTID").

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace hvxtest {

struct LoadEntry {
    std::uint32_t type = 0;
    std::uint64_t threadField = 0; // the line's thread id field
    std::uint64_t pid = 0;
    std::uint32_t thread = 0;
    std::uint32_t number = 0;
    std::uint64_t textId = 0; // the id the text carries

    // The text belongs to the entry it is in: the writer put its own thread id in both.
    bool Whole() const { return threadField == textId && thread >= 1 && number >= 1; }
    bool operator<(const LoadEntry& o) const
    {
        return std::tie(pid, thread, number) < std::tie(o.pid, o.thread, o.number);
    }
};

// Date, time, type and thread fields in their fixed form, whatever the text: what a line
// must look like even when it was read while its slot was being written.
inline bool HasLineShape(std::string_view line)
{
    static constexpr std::string_view Shape = "dddd/dd/dd dd:dd:dd.ddd dddddddddd 0xhhhhhhhhhhhhhhhh ";
    if (line.size() < Shape.size()) return false;
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (Shape[i] == 'd'   ? !std::isdigit(c)
            : Shape[i] == 'h' ? !(std::isdigit(c) || (c >= 'a' && c <= 'f'))
                              : c != static_cast<unsigned char>(Shape[i]))
            return false;
    }
    return true;
}

// The load entry of one line (without its line feed); empty when the line is not one whole.
inline std::optional<LoadEntry> ParseLoadLine(std::string_view line)
{
    if (!HasLineShape(line)) return std::nullopt;
    const std::string s(line);
    LoadEntry e;
    unsigned long long tid = 0, pid = 0, id = 0;
    unsigned type = 0, t = 0, n = 0;
    int used = 0;
    if (std::sscanf(s.c_str() + 24, "%10u 0x%16llx w=%llu t=%u n=%u id=0x%16llx%n", &type, &tid, &pid, &t, &n, &id,
                    &used) != 6 ||
        static_cast<std::size_t>(used) + 24 != s.size())
        return std::nullopt;
    e = {type, tid, pid, t, n, id};
    if (!e.Whole()) return std::nullopt;
    return e;
}

inline std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start)); // a last line without its line feed
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace hvxtest
