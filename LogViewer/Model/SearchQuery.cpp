/*
 * Compiles a typed search once and then tests entries and thread ids against it. Set is the one
 * place that changes the state; the matchers only read it and use the caller's buffer as scratch
 * space, so threads matching at once each need a buffer of their own. EntryMatches walks the lines
 * of an entry, leaving plain text and regular expressions to LineMatches but evaluating terms
 * itself.
 */
#include "LogViewer/Model/SearchQuery.h"

#include <QCoreApplication>

#include <string>

namespace HVX::LogViewer::Model {

void SearchQuery::Set(const QString& text, Mode mode, bool matchCase)
{
    m_Text = text;
    m_Mode = mode;
    m_MatchCase = matchCase;
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!m_MatchCase) options |= QRegularExpression::CaseInsensitiveOption;
    m_Regex = m_Mode == Mode::RegularExpression ? QRegularExpression(text, options) : QRegularExpression();
    // Prepares the pattern here rather than during the first matches.
    if (m_Mode == Mode::RegularExpression && m_Regex.isValid()) m_Regex.optimize();
    m_Terms.reset();
    m_TermTexts.clear();
    m_TermsError.clear();
    if (m_Mode == Mode::Terms && !text.isEmpty()) {
        std::string error;
        m_Terms = Terms::FilterTerms::Parse(text.toStdString(), error);
        // m_TermTexts keeps the order of Terms(), because EntryMatches looks a term up by the
        // index it is handed; converting here saves doing it for each row.
        if (m_Terms)
            for (const std::string& term : m_Terms->Terms()) m_TermTexts.push_back(QString::fromStdString(term));
        else
            // The table's text, translated where it has always been.
            m_TermsError = QCoreApplication::translate("HVX::LogViewer::Model::LoggingTableViewController", "Not a filter: %1")
                               .arg(QString::fromStdString(error));
    }
}

bool SearchQuery::IsValid() const
{
    switch (m_Mode) {
    case Mode::PlainText: return true;
    case Mode::RegularExpression: return m_Regex.isValid();
    // Empty text leaves m_Terms unset without being an error.
    case Mode::Terms: return m_Terms.has_value() || m_Text.isEmpty();
    }
    return false;
}

QString SearchQuery::Error() const
{
    if (IsValid()) return {};
    if (m_Mode == Mode::Terms) return m_TermsError;
    return m_Regex.errorString() + QStringLiteral(" (at offset %1)").arg(m_Regex.patternErrorOffset());
}

// Must not be reached with terms: m_Regex is then the empty pattern, which is valid and matches
// any line. EntryMatches returns before that.
bool SearchQuery::LineMatches(const LogRows& rows, std::size_t row, QString& buffer) const
{
    if (!Active()) return false;
    if (m_Mode == Mode::PlainText) return rows.MessageContains(row, m_Text, m_MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (!m_Regex.isValid()) return false;
    rows.MessageInto(row, buffer);
    return m_Regex.match(buffer).hasMatch();
}

bool SearchQuery::EntryMatches(const LogRows& rows, std::size_t head, QString& buffer) const
{
    if (m_Mode == Mode::Terms) {
        if (!m_Terms) return false;
        const Qt::CaseSensitivity cs = m_MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // A term holds when any line of the entry holds it, so `jam AND NOT feeder` judges
        // the entry as a whole.
        return m_Terms->Matches([&](std::size_t term) {
            for (std::size_t row = head; row < rows.Size(); ++row) {
                if (row != head && rows.StartsEntry(row)) break;
                if (rows.MessageContains(row, m_TermTexts[term], cs)) return true;
            }
            return false;
        });
    }
    for (std::size_t row = head; row < rows.Size(); ++row) {
        // The entry ends before the next row that starts one: with head 4 and the next start at 7,
        // rows 4 to 6 are looked at. Head itself is exempt, or the loop would stop at once.
        if (row != head && rows.StartsEntry(row)) break;
        if (LineMatches(rows, row, buffer)) return true;
    }
    return false;
}

bool SearchQuery::ThreadMatches(const LogRows& rows, std::size_t row) const
{
    switch (m_Mode) {
    case Mode::PlainText: return rows.ThreadIdContains(row, m_Text);
    case Mode::RegularExpression: return m_Regex.match(rows.ThreadIdText(row)).hasMatch();
    case Mode::Terms: return false;
    }
    return false;
}

} // namespace HVX::LogViewer::Model
