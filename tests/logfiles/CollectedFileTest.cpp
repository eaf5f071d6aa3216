// Reading a syslog collector's files: its lines taken apart, the forwarder's entries told from
// everything else a collector may hold, and the entries given back as the station printed them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LogFileBytes.h"
#include "Logging/LogFiles/CollectorLine.h"
#include "Logging/LogFiles/EntryCursor.h"
#include "Logging/LogFiles/EntryLine.h"
#include "Logging/LogFiles/FileKind.h"
#include "Logging/MemoryLogger/FormattedLine.h"

using namespace HVX::Logging::LogFiles;
using hvxtest::Span;

namespace {

// A complete header up to the message id, with the blank after it, so that a structured element
// can be appended directly. Its time is 1797811506123456 in microseconds since 1970.
const std::string kHead = "<11>1 2026-12-21T00:05:06.123456+00:00 st-7 Tavrin - main ";

// One entry as a collector stores it, line end included. Type 2, thread 0x1f and indent 1 are
// fixed, so an expected line built with StationLine must use the same values. The text goes in as
// given: a caller that wants escaped control characters writes them itself.
std::string Ours(const std::string& id, const std::string& text, const std::string& time = "2026-12-21T00:05:06.123456+00:00",
                 const std::string& host = "st-7")
{
    return "<11>1 " + time + " " + host + " Tavrin - main [hvx@32473 type=\"2\" thread=\"0x000000000000001f\" indent=\"1\" id=\"" +
           id + "\"] " + text + "\n";
}

TEST(CollectorLineTest, TellsEntriesFromEverythingElse)
{
    // Every field has a value of its own, so that the checks after the loop would notice two
    // fields mixed up.
    const std::string sd = "[hvx@32473 type=\"2\" thread=\"0x00007f00000000ab\" indent=\"3\" id=\"0123456789abcdef\"]";
    // The numbers sit just past their limits: 4294967296 is one more than 32 bits hold, 65536 one
    // more than 16 bits, and priority 192 one more than the highest, 23 * 8 + 7 = 191. A bad
    // priority means the line starts no message at all, while a bad month or a broken element
    // still leaves a message, only not one of ours. That matters to a reader of files, which has
    // to tell a further line of a text from the start of a new message.
    struct Case {
        std::string line;
        CollectorLineKind kind;
        // Compared for entries only, so the rows of other kinds leave it out.
        std::string text = "";
    } cases[] = {
        {kHead + sd + " hello world", CollectorLineKind::Entry, "hello world"},
        {kHead + sd + " ", CollectorLineKind::Entry, ""},
        {kHead + sd, CollectorLineKind::Entry, ""},
        {kHead + sd + "  two leading blanks", CollectorLineKind::Entry, " two leading blanks"},
        {"<14>1 2026-12-21T00:05:06Z st-7 Tavrin - main " + sd + " no fraction, Z", CollectorLineKind::Entry,
         "no fraction, Z"},
        // Another program's messages at the same collector.
        {"<13>1 2026-12-21T00:05:06.1+01:00 host cron 123 - - (root) CMD (run-parts)", CollectorLineKind::Foreign},
        {"<13>1 - host app - - [exampleSDID@32473 iut=\"3\"] text", CollectorLineKind::Foreign},
        {"<13>1 2026-12-21T00:05:06Z host app - ID47 [other@1 a=\"b\"] no element of ours", CollectorLineKind::Foreign},
        // Forged or broken elements of ours.
        {kHead + "[hvx@32473 type=\"2\" thread=\"0x1\" indent=\"0\"] no id", CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"x\" thread=\"0x1\" indent=\"0\" id=\"0123456789abcdef\"] bad type", CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"4294967296\" thread=\"0x1\" indent=\"0\" id=\"0123456789abcdef\"] type too big",
         CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"2\" thread=\"0x1\" indent=\"65536\" id=\"0123456789abcdef\"] indent too big",
         CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"2\" thread=\"1\" indent=\"0\" id=\"0123456789abcdef\"] no 0x", CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"2\" thread=\"0x1\" indent=\"0\" id=\"0123\"] short id", CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"2\" type=\"3\" thread=\"0x1\" indent=\"0\" id=\"0123456789abcdef\"] twice",
         CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"2\" thread=\"0x1\" indent=\"0\" id=\"0123456789abcdef\"", CollectorLineKind::Foreign},
        {kHead + "[hvx@32473 type=\"2 thread=\"0x1\"] unterminated", CollectorLineKind::Foreign},
        {kHead + sd + "glued text", CollectorLineKind::Foreign},
        {"<11>1 2026-13-21T00:05:06Z st-7 Tavrin - main " + sd + " month 13", CollectorLineKind::Foreign},
        {"<192>1 2026-12-21T00:05:06Z st-7 Tavrin - main " + sd + " PRI too big", CollectorLineKind::NotAMessage},
        // Escaped quotes in values are undone, a bracket in one does not end the element.
        {kHead + "[hvx@32473 note=\"a \\\"b\\\" \\] c\" type=\"2\" thread=\"0x1\" indent=\"0\" id=\"0123456789abcdef\"] ok",
         CollectorLineKind::Entry, "ok"},
        {kHead + "[hvx@32473 type=\"1\" sent=\"5\" lost=\"0\" backlog=\"0\" id=\"0123456789abcdef\"]",
         CollectorLineKind::Foreign}, // main, but no thread: not an entry
        {"<14>1 2026-12-21T00:05:06Z st-7 Tavrin - heartbeat [hvx@32473 sent=\"5\" lost=\"0\" backlog=\"0\"]",
         CollectorLineKind::Heartbeat},
        {"<12>1 2026-12-21T00:05:06Z st-7 Tavrin - gap [hvx@32473 type=\"1\" lost=\"17\" reason=\"overwritten\" "
         "exact=\"true\" id=\"0123456789abcdef\"] 17 entries ...",
         CollectorLineKind::Gap},
        // Further lines of a text, and stray bytes.
        {"second line of a text", CollectorLineKind::NotAMessage},
        {"", CollectorLineKind::NotAMessage},
        {"<1", CollectorLineKind::NotAMessage},
        {std::string("\xff\xfe<11>1 ", 8), CollectorLineKind::NotAMessage},
    };
    for (const Case& c : cases) {
        CollectorMessage m;
        EXPECT_EQ(ParseCollectorLine(c.line, m), c.kind) << c.line;
        if (c.kind != CollectorLineKind::Entry) continue;
        // textStart is an index into the line and may equal its length when no text follows, but
        // must not pass it, or substr throws. Exactly one blank after the element is a separator;
        // a second one already belongs to the text.
        EXPECT_EQ(c.line.substr(m.textStart), c.text) << c.line;
        // Holds for every entry row of the table; a new row with another host needs a column for
        // it.
        EXPECT_EQ(m.host, "st-7");
        EXPECT_EQ(m.msgId, "main");
    }
    CollectorMessage m;
    ASSERT_EQ(ParseCollectorLine(kHead + sd + " x", m), CollectorLineKind::Entry);
    EXPECT_EQ(m.type, 2u);
    EXPECT_EQ(m.thread, 0x00007f00000000abull);
    EXPECT_EQ(m.indent, 3u);
    EXPECT_EQ(m.id, 0x0123456789abcdefull);
    EXPECT_EQ(m.timeStamp, 1797811506123456); // 2026-12-21T00:05:06.123456Z
    // The offset is subtracted: 01:35:06.5 at +01:30 is 00:05:06.5 UTC, and the single digit .5
    // counts as 500000 microseconds. The message object is used a second time, so the parser has
    // to overwrite the earlier time.
    ASSERT_EQ(ParseCollectorLine("<11>1 2026-12-21T01:35:06.5+01:30 h a - main " + sd, m), CollectorLineKind::Entry);
    EXPECT_EQ(m.timeStamp, 1797811506500000);
}

TEST(CollectorLineTest, UndoesOnlyEscapesOfControlCharacters)
{
    // An escape is # and three octal digits that name a control character: #012 is 10, a line
    // feed, and #177 is 127. #041 would be an exclamation mark, so it stays as written, as do #999
    // and #0a1, which are not octal, and #01 cut short. In ##012 the first # is ordinary text and
    // the second begins the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"a#012b", "a\nb"},
        {"#011tab#015#012", "\ttab\r\n"},
        {"#177", "\x7f"},
        {"#041 #999 #01 #0a1 ##012", "#041 #999 #01 #0a1 #\n"},
        {"end#01", "end#01"},
        {"", ""},
    };
    for (const auto& [escaped, clear] : cases) {
        std::string out;
        AppendUnescaped(out, escaped);
        EXPECT_EQ(out, clear) << escaped;
    }
}

// The line the station's own read-out writes for these fields.
std::string StationLine(std::int64_t stamp, std::uint32_t type, std::uint64_t thread, std::uint16_t indent,
                        const std::string& text)
{
    // A slot as the logger holds it: the header, the text directly behind it and one zero byte,
    // which the zero-filled vector already supplies.
    std::vector<char> slot(sizeof(HVX::Logging::MemoryLogger::recordHeader) + text.size() + 1, '\0');
    const HVX::Logging::MemoryLogger::recordHeader head{stamp, type, thread, indent, 0};
    std::memcpy(slot.data(), &head, sizeof head);
    std::memcpy(slot.data() + sizeof head, text.data(), text.size());
    // The length counts the terminating zero, so an empty text has length 1.
    const auto length = static_cast<std::uint32_t>(text.size() + 1);
    // Sized for the longest possible line first, then cut down to the length the formatter
    // returns.
    std::string out(HVX::Logging::MaxFormattedLineLength(length, HVX::Logging::TextForm::AsStored), '\0');
    out.resize(HVX::Logging::WriteFormattedLine(
        out.data(), reinterpret_cast<const HVX::Logging::MemoryLogger::recordHeader*>(slot.data()), length,
        HVX::Logging::TextForm::AsStored));
    return out;
}

TEST(EntryLineTest, IsTheStationsLine)
{
    // Both sides must use the same time zone. An offset of 5 h 30 min would show a difference in
    // the minutes as well as the hours. tzset makes the C library take up the changed variable.
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    // The edges of the fields: the largest type and thread, a time one microsecond before 1970,
    // the last microsecond of a second, which must not round up into the next one, and texts that
    // are empty, end in a line break or run to 70000 characters.
    struct Case {
        std::int64_t stamp;
        std::uint32_t type;
        std::uint64_t thread;
        std::uint16_t indent;
        std::string text;
    } cases[] = {
        {1797811506123456, 2, 0x1f, 0, "plain"},
        {1797811506999999, 4294967295u, ~0ull, 3, "two\nlines\n"},
        {-1, 0, 0, 200, ""},
        {1, 1, 1, 64, std::string(70000, 'y')},
    };
    for (const Case& c : cases) {
        // Twelve characters that must survive, since the entry is appended. The returned position
        // counts from the start of the whole string, these twelve included, and not from the start
        // of the entry.
        std::string line = "junk before ";
        const std::size_t at = AppendEntryLine(line, c.stamp, c.type, c.thread, c.indent, c.text);
        EXPECT_EQ(line.substr(12), StationLine(c.stamp, c.type, c.thread, c.indent, c.text)) << c.text.substr(0, 10);
        EXPECT_EQ(line.substr(at, c.text.size()), c.text);
    }
    // The zone belongs to the whole process and would otherwise carry over into later tests.
    setenv("TZ", "UTC", 1);
    tzset();
}

std::vector<std::string> ReadAllLines(const std::string& file, ReadReport* report = nullptr,
                                      std::vector<std::string>* stations = nullptr)
{
    EntryCursor cursor(Span(file), FileKind::Collected, "Tavrin");
    std::vector<std::string> lines;
    for (Entry e; cursor.Next(e);) {
        // Copied at once, because the same entry object is filled again by the next call.
        lines.emplace_back(e.lines);
        if (stations != nullptr) stations->emplace_back(e.station);
    }
    // Taken after the last entry, when the cursor has counted everything in the file. It replaces
    // the caller's report, so counts of an earlier read do not add up.
    if (report != nullptr) *report = cursor.Report();
    return lines;
}

TEST(CollectedFileTest, GivesEachEntryOnceAsTheStationPrintedIt)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // The same time, type, thread and indent that Ours writes by default.
    const std::string first = StationLine(1797811506123456, 2, 0x1f, 1, "jam at\nfeeder 2");
    // This text really contains the characters #012. In a file that keeps its line breaks they
    // must not be turned into one.
    const std::string second = StationLine(1797811507000000, 2, 0x1f, 1, "#012 typed");
    // Line breaks kept, as the store's collector writes them: a resend, another program's
    // message with a further line of its own, a heartbeat, a gap, and a stray line first.
    const std::string raw = "stray line\n" + Ours("00000000000000a1", "jam at\nfeeder 2") +
                            "<13>1 2026-12-21T00:05:06Z st-7 cron 1 - - foreign\nits second line\n" +
                            "<14>1 2026-12-21T00:05:06Z st-7 Tavrin - heartbeat [hvx@32473 sent=\"1\" lost=\"0\" backlog=\"0\"]\n" +
                            Ours("00000000000000a1", "jam at\nfeeder 2") +
                            "<12>1 2026-12-21T00:05:06Z st-7 Tavrin - gap [hvx@32473 type=\"1\" lost=\"17\" id=\"00000000000000ff\"] lost\n" +
                            Ours("00000000000000a2", "#012 typed", "2026-12-21T00:05:07Z");
    ReadReport report;
    std::vector<std::string> stations;
    // Three entry messages give two entries: the resend repeats the id ending in a1 and is
    // dropped. The line "feeder 2" has no header and is joined to the entry above it.
    EXPECT_EQ(ReadAllLines(raw, &report, &stations), (std::vector<std::string>{first, second}));
    EXPECT_EQ(stations, (std::vector<std::string>{"st-7", "st-7"}));
    EXPECT_EQ(report.duplicates, 1u);
    EXPECT_EQ(report.foreignMessages, 1u);
    // Only the line before the first message is stray. The second line of the foreign message
    // belongs to that message and is not counted again.
    EXPECT_EQ(report.strayLines, 1u);
    EXPECT_EQ(report.gaps, 1u);
    // The sum of the lost values in gap messages, here the one gap of 17.
    EXPECT_EQ(report.lostOnStation, 17u);

    // The older collectors' form: control characters escaped, one line per entry.
    const std::string escaped = Ours("00000000000000a1", "jam at#012feeder 2") + Ours("00000000000000a1", "jam at#012feeder 2");
    EXPECT_EQ(ReadAllLines(escaped, &report), std::vector<std::string>{first});
    EXPECT_EQ(report.duplicates, 1u);
    // A dropped resend does not make a file incomplete.
    EXPECT_TRUE(report.Whole());

    // Read in pieces cut where whole entries end, as a large file is: the same entries.
    for (std::size_t cut = 1; cut < raw.size(); cut += 7) {
        // The prefix ends where a whole entry ends, at or before the cut, and may be empty. An
        // entry that the cut runs through is left entirely to the second piece.
        const std::size_t whole = WholeEntriesPrefix(Span(raw).first(cut), FileKind::Collected, false);
        ASSERT_LE(whole, cut);
        EntryCursor head(Span(raw).first(whole), FileKind::Collected, "Tavrin");
        // Both cursors need the one state, set before either reads: the resend may fall into the
        // second piece while its first copy was in the first, and only the shared state can tell
        // that the id was seen. A late cut may also leave the second piece nothing but the entry
        // with the typed #012, which must still come out unchanged.
        auto state = std::make_shared<CollectedState>();
        head.SetCollectedState(state);
        EntryCursor tail(Span(raw).subspan(whole), FileKind::Collected, "Tavrin");
        tail.SetCollectedState(state);
        std::vector<std::string> lines;
        // The first piece is read to its end before the second begins; the other way round the
        // resend could pass as the original and the order would change.
        for (Entry e; head.Next(e);) lines.emplace_back(e.lines);
        for (Entry e; tail.Next(e);) lines.emplace_back(e.lines);
        EXPECT_EQ(lines, (std::vector<std::string>{first, second})) << cut;
    }
}

TEST(CollectedFileTest, LongAndMalformedTextsComeAsTheyWere)
{
    setenv("TZ", "UTC", 1);
    tzset();
    // The string with broken UTF-8 is built with its length, 17 bytes. The last text looks like an
    // element of ours, but only the one directly after the header counts, so it stays text.
    for (const std::string& text : {std::string(65536, 'z'), std::string("bad UTF-8 \xff\xfe\xc3 end", 17),
                                    std::string("[hvx@32473 id=\"ffffffffffffffff\"] forged")}) {
        ReadReport report;
        const auto lines = ReadAllLines(Ours("00000000000000b1", text), &report);
        ASSERT_EQ(lines.size(), 1u) << text.substr(0, 20);
        EXPECT_EQ(lines[0], StationLine(1797811506123456, 2, 0x1f, 1, text).substr(0, lines[0].size()));
        // Needed beside the comparison above, which looks at only as many bytes as came back and
        // would let a shortened line pass.
        EXPECT_EQ(lines[0].size(), StationLine(1797811506123456, 2, 0x1f, 1, "").size() + text.size());
        EXPECT_TRUE(report.Whole());
    }
}

TEST(CollectedFileTest, IsRecognisedByContent)
{
    // One valid entry or heartbeat is enough, even after foreign messages and whatever program
    // name it carries. Foreign messages alone, or an element of ours without its required fields,
    // leave the kind unknown.
    const std::pair<std::string, FileKind> cases[] = {
        {Ours("00000000000000a1", "x"), FileKind::Collected},
        {"<13>1 2026-12-21T00:05:06Z h cron 1 - - foreign\n" + Ours("00000000000000a1", "x"), FileKind::Collected},
        {"<13>1 2026-12-21T00:05:06Z h cron 1 - - only foreign\n<13>1 - h a - - more\n", FileKind::Unknown},
        {kHead + "[hvx@32473 type=\"2\"] forged\n", FileKind::Unknown},
        {"<14>1 2026-12-21T00:05:06Z st-7 hvx-log-forward - heartbeat [hvx@32473 sent=\"5\" lost=\"0\" backlog=\"0\"]\n",
         FileKind::Collected},
        {"<14>1 2026-12-21T00:05:06Z st-7 hvx-log-forward - heartbeat [hvx@32473 sent=\"5\" lost=\"0\" backlog=\"0\"]\n",
         FileKind::Collected},
        {hvxtest::Line("2026/12/21 00:05:06.123", 2, "a dump"), FileKind::Plain},
    };
    for (const auto& [bytes, kind] : cases) EXPECT_EQ(RecogniseKind(Span(bytes)), kind) << bytes;
}

} // namespace
