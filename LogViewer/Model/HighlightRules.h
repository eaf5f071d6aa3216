#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace HVX::LogViewer::Model {

// One of the user's highlight rules: entries whose message holds pattern (plain text, case
// ignored) get colour ("#rrggbb") as their rows' background.
struct HighlightRule {
    QString pattern;
    QString colour;
    bool operator==(const HighlightRule&) const = default;
};

// The rules as texts for the settings, one per rule, and back; FromStrings leaves out texts
// that are no rule (no colour, an empty pattern).
QStringList HighlightRulesToStrings(const std::vector<HighlightRule>& rules);
std::vector<HighlightRule> HighlightRulesFromStrings(const QStringList& texts);

} // namespace HVX::LogViewer::Model
