#pragma once

#include "LogViewer/Model/LogRows.h"
#include "LogViewer/Terms/FilterTerms.h"

#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace HVX::LogViewer::Model {

// A search as typed, compiled once for the rows it is matched against: plain text, a regular
// expression, or terms (plain phrases joined by AND, OR and NOT, see FilterTerms, each held
// by any line of an entry). Matching is const and may run on several threads at once.
class SearchQuery {
public:
    enum class Mode { PlainText,
                      RegularExpression,
                      Terms };

    void Set(const QString& text, Mode mode, bool matchCase);

    const QString& Text() const { return m_Text; }
    bool Active() const { return !m_Text.isEmpty(); }
    // False with a regular expression that does not compile or terms that do not parse;
    // Error tells why.
    bool IsValid() const;
    QString Error() const;
    // Whether any line of the entry whose first row is head matches.
    bool EntryMatches(const LogRows& rows, std::size_t head, QString& buffer) const;
    // Whether the thread id text of the row matches (terms never look at it).
    bool ThreadMatches(const LogRows& rows, std::size_t row) const;

private:
    bool LineMatches(const LogRows& rows, std::size_t row, QString& buffer) const;

    QString m_Text;
    Mode m_Mode = Mode::PlainText;
    bool m_MatchCase = false;
    QRegularExpression m_Regex;
    std::optional<Terms::FilterTerms> m_Terms; // Mode::Terms, when the text parses
    std::vector<QString> m_TermTexts;
    QString m_TermsError;
};

} // namespace HVX::LogViewer::Model
