/*
 * Lays out one slot as a line of text in the caller's buffer, field after field, with n as the
 * running write position. No bounds are checked while writing: the caller sizes the buffer with
 * MaxFormattedLineLength, whose sum must cover every field WriteFormattedLine puts out. A change
 * to one needs the matching change to the other.
 */
#include "Logging/MemoryLogger/FormattedLine.h"

#include <cstring>

#include "StringFormat/Common/HvxFormat_formatter.h"
#include "StringFormat/Common/HvxTimeStamp.h"
#include "StringFormat/Common/TerminalSafeText.h"

namespace HVX::Logging {
namespace {

namespace sf = HVX::StringFormat;

constexpr std::size_t PrefixLength = sf::MaxDateTimeMSLength + 1 + 20 + 1 + sf::ThreadIdentifierLength + 1;
constexpr std::size_t IndentLength = 2 * std::size_t{MaxIndentLevel};
constexpr char Blanks[IndentLength + 1] = "                                                                "
                                          "                                                                ";
static_assert(sizeof Blanks - 1 == IndentLength);

} // namespace

std::size_t MaxFormattedLineLength(std::uint32_t recordLength, TextForm form)
{
    // Worst case: every text byte grows by the full factor.
    const std::size_t perByte = form == TextForm::TerminalSafe ? sf::TerminalSafeGrowth : 1;
    return PrefixLength + IndentLength + perByte * std::size_t{recordLength} + 1;
}

std::size_t WriteFormattedLine(char* out, const MemoryLogger::recordHeader* record, std::uint32_t recordLength,
                               TextForm form)
{
    MemoryLogger::recordHeader head;
    // A private copy: each field is read from the slot once, and record need not be aligned.
    std::memcpy(&head, record, sizeof head);
    std::size_t n = sf::WriteFormattedDateTimeMS(out, TimePoint(std::chrono::microseconds(head.timeStamp)));
    out[n++] = ' ';
    n += sf::WriteTenDigits(out + n, head.typeNumber);
    out[n++] = ' ';
    n += sf::WriteThreadIdentifier(out + n, head.writerThreadId);
    out[n++] = ' ';
    // Two blanks a level: level 3 gives 6, while level 65535 is held to 64 and gives 128.
    const std::size_t indent = 2 * std::size_t{head.indentLevel < MaxIndentLevel ? head.indentLevel : MaxIndentLevel};
    // Most indents are a few levels: copy a fixed 32 blanks (out has room for 128) and keep
    // as many as are needed, without a call.
    if (indent <= 32) std::memcpy(out + n, Blanks, 32);
    else std::memcpy(out + n, Blanks, indent);
    // Surplus blanks are overwritten by what follows or lie past the returned length.
    n += indent;

    // The text area may lack its NUL (another process wrote it): never read past it.
    const char* text = reinterpret_cast<const char*>(record) + sizeof(MemoryLogger::recordHeader);
    const std::size_t textLength = ::strnlen(text, recordLength);
    if (form == TextForm::TerminalSafe) {
        n += sf::WriteTerminalSafeText(out + n, text, textLength);
    } else {
        std::memcpy(out + n, text, textLength);
        n += textLength;
    }
    out[n++] = '\n';
    return n;
}

} // namespace HVX::Logging
