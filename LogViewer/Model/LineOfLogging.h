#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

#include <cstdint>
#include <string_view>

namespace HVX::LogViewer::Model {

class TextArena;

// One row of the log table: a text line of the formatted log, split once, when it is made,
// into date and time, type number, thread id and message by the field pattern.
//
// Each field is the line with every match of the pattern replaced by one of its groups; text
// outside the matches stays, so a line without the layout gives the whole line in `time`,
// `threadId` and `logging`. Only the line and the match positions are kept (one byte a
// character when the line fits Latin-1); the field texts are put together when asked for.
// Immutable after construction, so any thread may read it.
class LineOfLogging {
public:
    // The property names, also the table's column identifiers.
    static constexpr const char* kRaw = "Raw";
    static constexpr const char* kTypeOfLogging = "typeOfLogging";
    static constexpr const char* kTime = "time";
    static constexpr const char* kThreadId = "threadId";
    static constexpr const char* kLogging = "logging";

    // A null `line` is taken as the empty line.
    explicit LineOfLogging(const QString& line = QString());

    // The row of one line of the read-out, given as its bytes: the text is what
    // LineTextFromBytes makes of them. A plain ASCII line in the formatted layout is split
    // without the regular expression, by a scan that gives the same fields. With an arena,
    // such a line's text is kept there, and the arena must outlive the row (and its copies).
    static LineOfLogging FromBytes(std::string_view bytes, TextArena* arena = nullptr);

    QString Raw() const;
    int typeOfLogging() const { return m_TypeOfLogging; }
    QString time() const { return Field(0); }
    QString threadId() const { return Field(2); }
    QString logging() const { return Field(3); }

    // The property named `key` (type as int); an invalid QVariant for any other name.
    QVariant Value(QStringView key) const;

    // Case-insensitive substring tests of `logging` and `threadId`, without building the
    // field text where it lies in one piece. An empty needle is contained everywhere.
    bool LoggingContains(const QString& needle) const;
    bool ThreadIdContains(const QString& needle) const;

    // For a plain ASCII line in the formatted layout (one that FromBytes splits by the scan):
    // true, with the type field's value and where the thread id and the message begin.
    static bool ScanFields(std::string_view line, int& typeOfLogging, int& threadBegin, int& messageBegin);

    // The field pattern, compiled once; "." spelled out so that it matches no line terminator.
    static const QRegularExpression& FieldPattern();

private:
    struct Match;
    LineOfLogging(QByteArray latin1, const Match& match, int typeOfLogging);
    static bool ScanFormattedLine(std::string_view line, Match& match);

    struct Match {
        std::int32_t start;
        std::int32_t end;
        std::int32_t group[4][2]; // [begin, end) of groups 1 to 4
    };

    QString Field(int group) const;
    bool FieldContains(int group, const QString& needle) const;
    QString Slice(qsizetype from, qsizetype to) const;
    QStringView WideSlice(qsizetype from, qsizetype to) const;
    qsizetype Length() const;

    QByteArray m_Latin1; // the line when every character fits Latin-1
    QString m_Wide;      // otherwise
    bool m_IsWide = false;
    bool m_Failed = false; // the pattern could not be used: fields empty
    int m_TypeOfLogging = 0;
    QVarLengthArray<Match, 1> m_Matches;
};

// The integer value of a text, as a line's type of logging is read from it: leading white
// space, an optional sign, decimal digits up to the first other character; none give 0; out of
// range saturates to the int32 limits.
int IntegerValueOf(QStringView text);

// True when text has only ASCII characters and none of the line terminators LF, VT, FF, CR:
// such a text, after the head of a formatted line, is the whole message field.
bool IsPlainAsciiWithoutTerminators(std::string_view text);

} // namespace HVX::LogViewer::Model
