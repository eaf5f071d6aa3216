/*
 * Checks how a log line is split into time, type, thread id and message. Each composed field
 * equals the line with every match of the field pattern replaced by one group, so text outside a
 * match stays in all fields, and a line without a match appears whole in each. One table of cases
 * is run through the constructor, through FromBytes and against ICU's regular expressions, and all
 * three must agree. The other tests cover decoding of bytes, lookup by property name, searching in
 * fields and the number reading behind the type.
 */
#include "LogViewer/Model/LineOfLogging.h"

#include "IcuFieldReference.h"

#include <gtest/gtest.h>

#include <climits>

using HVX::LogViewer::Model::IntegerValueOf;
using HVX::LogViewer::Model::LineOfLogging;

namespace {

// The type is the number read from the start of the whole composed text, not from the matched
// digits alone. An unmatched line starting with "2020/05/07" therefore has type 2020.
struct SplitCase {
    const char* name;
    QString line;
    QString time;
    int type;
    QString threadId;
    QString logging;
};

// Five blanks follow the thread id: the first is the separator and the other four belong to the
// message, so indentation survives the split.
const QString kFormatted = QStringLiteral("2020/05/07 09:04:31.007 0000000002 0x00007000012a4000     indented text");

std::vector<SplitCase> SplitCases()
{
    const QString foreign = QStringLiteral("12/ not a log line");
    // The message group stops at a line terminator, and matching resumes after it. For the two
    // entries split by CR, both matches are replaced and the CR between them stays: the type text
    // becomes "3\r4", which reads as 3. A prefix is kept in the same way: "  0000000001" still
    // reads as 1 since leading blanks are skipped, while "ab 0000000001" reads as 0.
    return {
        {"formatted line", kFormatted, "2020/05/07 09:04:31.007", 2, "0x00007000012a4000", "    indented text"},
        {"type with leading zeros", "2020/05/07 09:04:31.007 0000004711 0x1f m", "2020/05/07 09:04:31.007", 4711, "0x1f", "m"},
        {"thread id 00x1f", "1/2/3 4:5:6.7 1 00x1f m", "1/2/3 4:5:6.7", 1, "00x1f", "m"},
        {"empty message does not match", "2020/05/07 09:04:31.007 0000000002 0x1f ",
         "2020/05/07 09:04:31.007 0000000002 0x1f ", 2020, "2020/05/07 09:04:31.007 0000000002 0x1f ",
         "2020/05/07 09:04:31.007 0000000002 0x1f "},
        {"empty line", "", "", 0, "", ""},
        {"null line", QString(), "", 0, "", ""},
        {"foreign text starting 12/", foreign, foreign, 12, foreign, foreign},
        {"prefix before the date", "  2020/05/07 09:04:31.007 0000000001 0x1f msg", "  2020/05/07 09:04:31.007", 1,
         "  0x1f", "  msg"},
        {"word prefix spoils the type", "ab 2020/05/07 09:04:31.007 0000000001 0x1f msg", "ab 2020/05/07 09:04:31.007",
         0, "ab 0x1f", "ab msg"},
        {"CR inside the message", "2020/05/07 09:04:31.007 0000000002 0x1f abc\rdef", "2020/05/07 09:04:31.007\rdef", 2,
         "0x1f\rdef", "abc\rdef"},
        {"two entries split by CR", "1/1/1 1:1:1.1 3 0x1 a\r2/2/2 2:2:2.2 4 0x2 b", "1/1/1 1:1:1.1\r2/2/2 2:2:2.2", 3,
         "0x1\r0x2", "a\rb"},
        {"line separator ends the message", QString::fromUtf8("1/1/1 1:1:1.1 3 0x1 a\u2028tail"),
         QString::fromUtf8("1/1/1 1:1:1.1\u2028tail"), 3, QString::fromUtf8("0x1\u2028tail"),
         QString::fromUtf8("a\u2028tail")},
        {"type beyond int32", "1/1/1 1:1:1.1 99999999999 0x1 m", "1/1/1 1:1:1.1", INT_MAX, "0x1", "m"},
        {"form feed in the message", "1/1/1 1:1:1.1 3 0x1 a\fb", "1/1/1 1:1:1.1\fb", 3, "0x1\fb", "a\fb"},
        {"no hex digit after 0x", "1/1/1 1:1:1.1 3 0x m", "1/1/1 1:1:1.1 3 0x m", 1, "1/1/1 1:1:1.1 3 0x m",
         "1/1/1 1:1:1.1 3 0x m"},
        {"message of one blank", "1/1/1 1:1:1.1 3 0x1  ", "1/1/1 1:1:1.1", 3, "0x1", " "},
        {"Latin-1 message", QString::fromUtf8("1/1/1 1:1:1.1 3 0x1 caf\u00e9"), "1/1/1 1:1:1.1", 3, "0x1",
         QString::fromUtf8("caf\u00e9")},
        {"wide message", QString::fromUtf8("1/1/1 1:1:1.1 3 0x1 \u65e5\u672c"), "1/1/1 1:1:1.1", 3, "0x1",
         QString::fromUtf8("\u65e5\u672c")},
    };
}

TEST(LineOfLogging, SplitsEachCaseLikeTheFieldPattern)
{
    for (const SplitCase& c : SplitCases()) {
        SCOPED_TRACE(c.name);
        const LineOfLogging line(c.line);
        EXPECT_EQ(line.Raw(), c.line.isNull() ? QString("") : c.line);
        EXPECT_EQ(line.time(), c.time);
        EXPECT_EQ(line.typeOfLogging(), c.type);
        EXPECT_EQ(line.threadId(), c.threadId);
        EXPECT_EQ(line.logging(), c.logging);
        // Qt compares a null string equal to an empty one, so the comparisons above cannot tell
        // them apart. The fields must be empty but not null even for a null line.
        for (const QString& field : {line.Raw(), line.time(), line.threadId(), line.logging()})
            EXPECT_FALSE(field.isNull());

        // Read from the bytes of a log line, with or without the regular expression.
        const LineOfLogging fromBytes = LineOfLogging::FromBytes(c.line.toUtf8().toStdString());
        EXPECT_EQ(fromBytes.Raw(), line.Raw());
        EXPECT_EQ(fromBytes.time(), c.time);
        EXPECT_EQ(fromBytes.typeOfLogging(), c.type);
        EXPECT_EQ(fromBytes.threadId(), c.threadId);
        EXPECT_EQ(fromBytes.logging(), c.logging);

        // The same split as ICU's own engine gives.
        const auto reference = hvxtest::IcuFields(c.line);
        // The reference is dereferenced below, so a failure inside ICU has to end the test here.
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(line.time(), (*reference)[0]);
        // ICU gives the type as text, so it goes through IntegerValueOf before the comparison. The
        // expected numbers in the table are what check that conversion independently.
        EXPECT_EQ(line.typeOfLogging(), IntegerValueOf((*reference)[1]));
        EXPECT_EQ(line.threadId(), (*reference)[2]);
        EXPECT_EQ(line.logging(), (*reference)[3]);
    }
}

TEST(LineOfLogging, FromBytesEndsTheTextAtAZeroByte)
{
    // The explicit length carries the string past the zero byte; built from the literal alone it
    // would end there. The 27 bytes are 23 of text, the zero and three more that must not show.
    const std::string bytes("1/1/1 1:1:1.1 3 0x1 msg\0rest", 27);
    const LineOfLogging line = LineOfLogging::FromBytes(bytes);
    EXPECT_EQ(line.Raw(), "1/1/1 1:1:1.1 3 0x1 msg");
    EXPECT_EQ(line.logging(), "msg");
    EXPECT_EQ(LineOfLogging::FromBytes(std::string("\0x", 2)).Raw(), "");
    // A line that is no valid UTF-8 shows every byte as its Latin-1 character; valid UTF-8
    // is decoded.
    const struct {
        // One bad byte decides for the whole line. In the second text the pair C3 A9 is valid by
        // itself, but the later lone E9 turns it into two Latin-1 characters. A sequence cut off
        // at the end, as in the last text, counts as invalid too.
        const char* bytes;
        QString message;
    } texts[] = {
        {"1/1/1 1:1:1.1 3 0x1 a\xff", QString::fromLatin1("a\xff")},
        {"1/1/1 1:1:1.1 3 0x1 caf\xc3\xa9 \xe9t\xe9", QString::fromLatin1("caf\xc3\xa9 \xe9t\xe9")},
        {"1/1/1 1:1:1.1 3 0x1 caf\xc3\xa9", QString::fromUtf8("caf\u00e9")},
        {"1/1/1 1:1:1.1 3 0x1 cut \xe2\x82", QString::fromLatin1("cut \xe2\x82")},
    };
    for (const auto& t : texts) EXPECT_EQ(LineOfLogging::FromBytes(t.bytes).logging(), t.message) << t.bytes;
}

TEST(LineOfLogging, ValueLooksUpPropertiesByName)
{
    const LineOfLogging line(kFormatted);
    EXPECT_EQ(line.Value(u"time").toString(), line.time());
    // The stored type is checked separately because toInt would also convert a string holding "2".
    EXPECT_EQ(line.Value(u"typeOfLogging").typeId(), QMetaType::Int);
    EXPECT_EQ(line.Value(u"typeOfLogging").toInt(), 2);
    EXPECT_EQ(line.Value(u"threadId").toString(), line.threadId());
    EXPECT_EQ(line.Value(u"logging").toString(), line.logging());
    EXPECT_EQ(line.Value(u"Raw").toString(), kFormatted);
    // Names are matched with regard to case, and an unknown name gives an invalid QVariant rather
    // than an empty string.
    EXPECT_FALSE(line.Value(u"Logging").isValid());
}

TEST(LineOfLogging, ContainsTestsTheComposedFieldsWithoutRegardToCase)
{
    const LineOfLogging plain(kFormatted);
    EXPECT_TRUE(plain.LoggingContains("INDENTED"));
    // The date is in the line but not in the message, so a search must stay within its own field.
    EXPECT_FALSE(plain.LoggingContains("2020/05"));
    EXPECT_TRUE(plain.ThreadIdContains("12A4"));
    EXPECT_FALSE(plain.ThreadIdContains("indented"));

    // A prefix and a suffix are part of the composed field: a needle may span them.
    const LineOfLogging composed(QString("pre 1/1/1 1:1:1.1 3 0x1 msg\rpost"));
    // The composed message is "pre msg\rpost" and the composed thread id "pre 0x1\rpost".
    // Searching only the matched group would miss both needles, which run from the prefix into the
    // suffix.
    EXPECT_TRUE(composed.LoggingContains("PRE MSG\rPO"));
    EXPECT_TRUE(composed.ThreadIdContains("pre 0x1\rp"));

    const LineOfLogging wide(QString::fromUtf8("1/1/1 1:1:1.1 3 0x1 \u00c9t\u00e9 \u65e5"));
    EXPECT_TRUE(wide.LoggingContains(QString::fromUtf8("\u00e9T\u00c9")));
}

TEST(IntegerValueOf, ReadsLeadingDigitsAndSaturates)
{
    // Blanks, then one sign, then digits are read, and reading stops at the first other character,
    // so "12/3" gives 12. In "- 5" the blank after the sign leaves no digits, which gives 0.
    // Values out of range stick at INT_MAX or INT_MIN instead of wrapping.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"  \t+12x", 12},
        {"-5", -5},
        {"0000000002", 2},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"- 5", 0},
        {"12/3", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntegerValueOf(QString::fromLatin1(c.text)), c.value);
    }
}

} // namespace
