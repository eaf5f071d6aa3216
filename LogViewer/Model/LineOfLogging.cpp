/*
 * Splits a log line into four fields by two routes that must agree: FromBytes tries a hand-written
 * scan for plain ASCII lines and leaves the others to the constructor, which runs the regular
 * expression. Either way a row holds its text and the offsets of the matches, from which Field,
 * Slice and the substring tests cut what is asked for. Group numbers in the code count from 0, one
 * less than in the pattern: time, type, thread id, message. A change to the pattern needs the same
 * change in ScanFormattedLine.
 */
#include "LogViewer/Model/LineOfLogging.h"

#include "LogViewer/Model/LineText.h"
#include "LogViewer/Model/SystemLog.h"
#include "LogViewer/Model/TextArena.h"

#include <QLatin1StringView>

#include <algorithm>
#include <cstring>
#include <limits>

namespace HVX::LogViewer::Model {
namespace {

// "." of the field pattern, written out: everything but LF, VT, FF, CR, NEL, LS and PS.
constexpr const char* kFieldPattern =
    "([0-9]+/[0-9]+/[0-9]+ [0-9]+:[0-9]+:[0-9]+\\.[0-9]+) ([0-9]+) ([0]+x[0-9A-Fa-f]+) "
    "([^\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]+)";

// Fields are never null texts, only empty ones.
QString NonNull(const QString& text) { return text.isNull() ? QString::fromLatin1("") : text; }

bool FitsLatin1(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

} // namespace

const QRegularExpression& LineOfLogging::FieldPattern()
{
    // Built at the first call; the language lets one thread do it while others wait. optimize
    // compiles the pattern here rather than during a later match.
    static const QRegularExpression pattern = [] {
        QRegularExpression re(QString::fromLatin1(kFieldPattern));
        re.optimize();
        return re;
    }();
    return pattern;
}

int IntegerValueOf(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // The limit is negated in 64 bits, since the lowest int has no positive counterpart in an int.
    // "-2147483648" thus comes through whole, while "2147483648" stops at 2147483647. Leaving the
    // loop at the limit also keeps value from overflowing on a long run of digits.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

LineOfLogging::LineOfLogging(const QString& line)
{
    const QRegularExpression& pattern = FieldPattern();
    if (!pattern.isValid()) {
        WriteSystemLog(QStringLiteral("NSException caught in LineOfLogging::initWithLine"));
        WriteSystemLog(QStringLiteral("Reason: ") + pattern.errorString());
        m_Failed = true;
    } else {
        qsizetype offset = 0;
        // A match is never empty, so offset grows each time round and the loop ends. The message
        // group runs up to a line terminator, so a further match can only lie beyond one.
        while (offset < line.size()) {
            const QRegularExpressionMatch m = pattern.match(line, offset);
            if (!m.hasMatch()) break;
            Match rec{};
            rec.start = static_cast<std::int32_t>(m.capturedStart(0));
            rec.end = static_cast<std::int32_t>(m.capturedEnd(0));
            for (int g = 0; g < 4; ++g) {
                rec.group[g][0] = static_cast<std::int32_t>(m.capturedStart(g + 1));
                rec.group[g][1] = static_cast<std::int32_t>(m.capturedEnd(g + 1));
            }
            m_Matches.append(rec);
            offset = rec.end;
        }
    }

    // toLatin1 would lose characters above 0xFF, so such a line stays a QString. Both forms have
    // one element per UTF-16 unit, which is why the offsets found in line hold for either.
    m_IsWide = !FitsLatin1(line);
    if (m_IsWide)
        m_Wide = line;
    else
        m_Latin1 = line.toLatin1();

    if (m_Failed) return;
    // Field reads the stored text and matches, so this has to come last. Text around a match
    // counts too: "ab1/2/3 4:5:6.7 5 0x1 hi" has the type field "ab5", which gives 0.
    m_TypeOfLogging = m_Matches.isEmpty() ? IntegerValueOf(line) : IntegerValueOf(Field(1));
}

LineOfLogging::LineOfLogging(QByteArray latin1, const Match& match, int typeOfLogging)
    : m_Latin1(std::move(latin1)), m_TypeOfLogging(typeOfLogging)
{
    m_Matches.append(match);
}

namespace {

// Advances i over one or more characters in [lo, hi]; false when there is none.
bool SkipRun(std::string_view s, std::size_t& i, char lo, char hi)
{
    const std::size_t start = i;
    while (i < s.size() && s[i] >= lo && s[i] <= hi) ++i;
    return i > start;
}

bool SkipHexRun(std::string_view s, std::size_t& i)
{
    const std::size_t start = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f') || (s[i] >= 'A' && s[i] <= 'F')))
        ++i;
    return i > start;
}

bool Expect(std::string_view s, std::size_t& i, char c)
{
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

} // namespace

// Eight bytes at a time and without a branch in the loop: any bit 7 set, and any byte above
// 0x09 and below 0x0E (exact for bytes without bit 7, which is all that matters then).
bool IsPlainAsciiWithoutTerminators(std::string_view text)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    constexpr std::uint64_t kLow = kOnes * 0x7F;
    std::uint64_t high = 0;
    std::uint64_t terminators = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        // Copied because text may start at an address not aligned for a 64-bit read. Byte order
        // does not matter, as each byte is tested by itself.
        std::memcpy(&w, text.data() + i, 8);
        high |= w;
        const std::uint64_t low = w & kLow;
        // For a byte b below 0x80, 141 - b has bit 7 set up to 13 and b + 118 has it set from 10
        // on, so both have it just for 10 to 13. LF gives 131 and 128 and is flagged; a tab gives
        // 132 but 127 and is not. With bit 7 masked off beforehand, no byte carries into or
        // borrows from its neighbour.
        terminators |= (kOnes * (127 + 0x0E) - low) & ~w & (low + kOnes * (127 - 0x09));
    }
    if (((high | terminators) & kHigh) != 0) return false;
    // The last bytes, seven at most, are tested one by one under the same rule.
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || (c >= 0x0A && c <= 0x0D)) return false;
    }
    return true;
}

// The field pattern matched at position 0 of an ASCII line. Every run of the pattern is
// followed by a character the run cannot hold, so a match at 0 can only take these groups,
// and the greedy message run ends at the first line terminator. The scan succeeds only when
// the pattern matches at 0 and the message reaches the end of the line: then that one match
// is all the regular expression would find.
bool LineOfLogging::ScanFormattedLine(std::string_view s, Match& m)
{
    // With "1/2/3 4:5:6.7 5 0x1 hi" the groups become [0, 13), [14, 15), [16, 19) and [20, 22),
    // and the match is [0, 22).
    std::size_t i = 0;
    const bool head = SkipRun(s, i, '0', '9') && Expect(s, i, '/') && SkipRun(s, i, '0', '9') && Expect(s, i, '/') &&
                      SkipRun(s, i, '0', '9') && Expect(s, i, ' ') && SkipRun(s, i, '0', '9') && Expect(s, i, ':') &&
                      SkipRun(s, i, '0', '9') && Expect(s, i, ':') && SkipRun(s, i, '0', '9') && Expect(s, i, '.') &&
                      SkipRun(s, i, '0', '9');
    if (!head) return false;
    const auto g1End = i;
    if (!Expect(s, i, ' ')) return false;
    const auto g2Begin = i;
    if (!SkipRun(s, i, '0', '9')) return false;
    const auto g2End = i;
    if (!Expect(s, i, ' ')) return false;
    const auto g3Begin = i;
    if (!SkipRun(s, i, '0', '0') || !Expect(s, i, 'x') || !SkipHexRun(s, i)) return false;
    const auto g3End = i;
    if (!Expect(s, i, ' ')) return false;
    const auto g4Begin = i;
    // The pattern wants at least one character of message, so a line that ends after the blank is
    // no match.
    if (i >= s.size()) return false;
    // The runs before this point took ASCII only, so a pass here means the whole line is ASCII and
    // its byte offsets are character offsets.
    if (!IsPlainAsciiWithoutTerminators(s.substr(i))) return false;
    m.start = 0;
    m.end = static_cast<std::int32_t>(s.size());
    m.group[0][0] = 0;
    m.group[0][1] = static_cast<std::int32_t>(g1End);
    m.group[1][0] = static_cast<std::int32_t>(g2Begin);
    m.group[1][1] = static_cast<std::int32_t>(g2End);
    m.group[2][0] = static_cast<std::int32_t>(g3Begin);
    m.group[2][1] = static_cast<std::int32_t>(g3End);
    m.group[3][0] = static_cast<std::int32_t>(g4Begin);
    m.group[3][1] = static_cast<std::int32_t>(s.size());
    return true;
}

bool LineOfLogging::ScanFields(std::string_view line, int& typeOfLogging, int& threadBegin, int& messageBegin)
{
    Match match{};
    // Offsets are kept in 32 bits, hence the size limit. A NUL is refused because FromBytes would
    // cut the line there, and an unusable pattern because the constructor would then give empty
    // fields. On false the three results are left as they were.
    if (line.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) || !FieldPattern().isValid() ||
        line.find('\0') != std::string_view::npos || !ScanFormattedLine(line, match))
        return false;
    std::int64_t type = 0;
    // Clamping after each digit gives the same saturation as IntegerValueOf: once at 2147483647
    // the value stays there, and ten times that still fits 64 bits.
    for (auto i = match.group[1][0]; i < match.group[1][1]; ++i)
        type = std::min<std::int64_t>(type * 10 + (line[static_cast<std::size_t>(i)] - '0'), std::numeric_limits<int>::max());
    typeOfLogging = static_cast<int>(type);
    threadBegin = match.group[2][0];
    messageBegin = match.group[3][0];
    return true;
}

LineOfLogging LineOfLogging::FromBytes(std::string_view bytes, TextArena* arena)
{
    // The line ends at its first NUL; without one, find gives npos and min takes the full size.
    bytes = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
    Match match{};
    if (bytes.size() < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) && FieldPattern().isValid() &&
        ScanFormattedLine(bytes, match)) {
        // The type field is all digits here.
        std::int64_t type = 0;
        for (auto i = match.group[1][0]; i < match.group[1][1]; ++i)
            type = std::min<std::int64_t>(type * 10 + (bytes[static_cast<std::size_t>(i)] - '0'),
                                          std::numeric_limits<int>::max());
        const auto n = static_cast<qsizetype>(bytes.size());
        // fromRawData only points at the arena's bytes, so the row owns no text of its own;
        // without an arena the bytes are copied.
        QByteArray text = arena != nullptr ? QByteArray::fromRawData(arena->Store(bytes), n) : QByteArray(bytes.data(), n);
        return LineOfLogging(std::move(text), match, static_cast<int>(type));
    }
    return LineOfLogging(LineTextFromBytes(bytes));
}

qsizetype LineOfLogging::Length() const { return m_IsWide ? m_Wide.size() : m_Latin1.size(); }

// Needs 0 <= from <= to <= Length(): the Latin-1 branch goes straight to the pointer and checks
// nothing.
QString LineOfLogging::Slice(qsizetype from, qsizetype to) const
{
    if (m_IsWide) return QStringView(m_Wide).mid(from, to - from).toString();
    return QString::fromLatin1(m_Latin1.constData() + from, to - from);
}

QString LineOfLogging::Raw() const { return NonNull(m_IsWide ? m_Wide : QString::fromLatin1(m_Latin1)); }

QString LineOfLogging::Field(int group) const
{
    if (m_Failed) return QStringLiteral("");
    if (m_Matches.isEmpty()) return Raw();
    QString out;
    qsizetype pos = 0;
    // Copies the text before each match, then the chosen group in place of the match. For a
    // formatted line followed by LF and "cd", group 3 gives the message, the LF and "cd".
    for (const Match& m : m_Matches) {
        out += Slice(pos, m.start);
        out += Slice(m.group[group][0], m.group[group][1]);
        pos = m.end;
    }
    out += Slice(pos, Length());
    return NonNull(out);
}

bool LineOfLogging::FieldContains(int group, const QString& needle) const
{
    if (m_Failed) return needle.isEmpty();
    qsizetype from = 0;
    qsizetype to = Length();
    if (!m_Matches.isEmpty()) {
        const Match& m = m_Matches.front();
        // With several matches, or text around one, the field is joined from pieces and the needle
        // may lie across a joint, so the field is built first. Otherwise it is a single stretch of
        // the line, searched in place.
        if (m_Matches.size() != 1 || m.start != 0 || m.end != to)
            return Field(group).contains(needle, Qt::CaseInsensitive);
        from = m.group[group][0];
        to = m.group[group][1];
    }
    if (m_IsWide) return QStringView(m_Wide).mid(from, to - from).contains(needle, Qt::CaseInsensitive);
    return QLatin1StringView(m_Latin1.constData() + from, to - from).contains(needle, Qt::CaseInsensitive);
}

bool LineOfLogging::LoggingContains(const QString& needle) const { return FieldContains(3, needle); }

bool LineOfLogging::ThreadIdContains(const QString& needle) const { return FieldContains(2, needle); }

QVariant LineOfLogging::Value(QStringView key) const
{
    if (key == QLatin1StringView(kTime)) return time();
    if (key == QLatin1StringView(kTypeOfLogging)) return typeOfLogging();
    if (key == QLatin1StringView(kThreadId)) return threadId();
    if (key == QLatin1StringView(kLogging)) return logging();
    if (key == QLatin1StringView(kRaw)) return Raw();
    return {};
}

} // namespace HVX::LogViewer::Model
