#pragma once

#include "LogViewer/Model/HighlightRules.h"

#include <QDialog>

#include <vector>

class QTableWidget;

namespace HVX::LogViewer::App {

// Edits the user's highlight rules: a table of pattern and colour, rows added, removed and
// recoloured; the first rule an entry holds wins, so the order matters. Modal or as a sheet.
class HighlightRulesDialog : public QDialog {
    Q_OBJECT

public:
    explicit HighlightRulesDialog(const std::vector<Model::HighlightRule>& rules, QWidget* parent = nullptr);

    // The rules as edited, those with an empty pattern left out.
    std::vector<Model::HighlightRule> Rules() const;
    // Adds a rule at the end (the Add button: a pattern to fill in, a light colour).
    void AddRule(const Model::HighlightRule& rule);
    // The colour of the rule in row (the Colour… button asks the user for it).
    void SetColour(int row, const QColor& colour);
    QTableWidget* Table() const { return m_Table; }

private:
    void ChooseColour();

    QTableWidget* m_Table = nullptr;
};

} // namespace HVX::LogViewer::App
