#include "LogViewer/Model/LineOfLogging.h"

#include "LogViewer/Model/SystemLog.h"

#include <QLatin1StringView>

#include <limits>

namespace HVX::LogViewer {
namespace {

// "." of the field pattern, written out: everything but LF, VT, FF, CR, NEL, LS and PS.
constexpr const char* kFieldPattern =
    "([0-9]+/[0-9]+/[0-9]+ [0-9]+:[0-9]+:[0-9]+\\.[0-9]+) ([0-9]+) ([0]+x[0-9A-Fa-f]+) "
    "([^\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]+)";

// Fields are never null texts, only empty ones.
QString NonNull(QString text) { return text.isNull() ? QString::fromLatin1("") : text; }

bool FitsLatin1(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

} // namespace

const QRegularExpression& LineOfLogging::FieldPattern()
{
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
        SystemLog::Current().Write(QStringLiteral("NSException caught in LineOfLogging::initWithLine"));
        SystemLog::Current().Write(QStringLiteral("Reason: ") + pattern.errorString());
        m_Failed = true;
    } else {
        qsizetype offset = 0;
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

    m_IsWide = !FitsLatin1(line);
    if (m_IsWide)
        m_Wide = line;
    else
        m_Latin1 = line.toLatin1();

    if (m_Failed) return;
    m_TypeOfLogging = m_Matches.isEmpty() ? IntegerValueOf(line) : IntegerValueOf(Field(1));
}

qsizetype LineOfLogging::Length() const { return m_IsWide ? m_Wide.size() : m_Latin1.size(); }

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

} // namespace HVX::LogViewer
