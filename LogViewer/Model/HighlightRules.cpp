#include "LogViewer/Model/HighlightRules.h"

#include <QRegularExpression>

namespace HVX::LogViewer::Model {

namespace {

bool IsColour(const QString& text)
{
    static const QRegularExpression kColour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return kColour.match(text).hasMatch();
}

} // namespace

QStringList HighlightRulesToStrings(const std::vector<HighlightRule>& rules)
{
    // The colour first: it has a fixed length and no blank, so the pattern may hold anything.
    QStringList texts;
    for (const HighlightRule& rule : rules) texts << rule.colour + u' ' + rule.pattern;
    return texts;
}

std::vector<HighlightRule> HighlightRulesFromStrings(const QStringList& texts)
{
    std::vector<HighlightRule> rules;
    for (const QString& text : texts) {
        if (text.size() < 9 || text[7] != u' ' || !IsColour(text.left(7))) continue;
        rules.push_back({text.mid(8), text.left(7).toLower()});
    }
    return rules;
}

} // namespace HVX::LogViewer::Model
