/*
 * Lets the user edit highlight rules in a two-column table that is itself the only store: AddRule
 * writes a rule into a row, and Rules reads the rows back from top to bottom. Each colour is kept
 * as the text of its cell, which SetColour writes and both ChooseColour and Rules read. The
 * caller's rules are copied into the table, so nothing changes outside until the caller asks for
 * the result.
 */
#include "LogViewer/App/HighlightRulesDialog.h"

#include "LogViewer/App/NamedColourProxyModel.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace HVX::LogViewer::App {

HighlightRulesDialog::HighlightRulesDialog(const std::vector<Model::HighlightRule>& rules, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Highlight Rules"));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(tr("Entries whose message holds a pattern (case ignored) get its colour; the first "
                               "rule that holds wins. The text is black or white, whichever reads better."),
                            this);
    help->setWordWrap(true);
    layout->addWidget(help);
    m_Table = new QTableWidget(0, 2, this);
    m_Table->setObjectName(QStringLiteral("highlightRules"));
    m_Table->setAccessibleName(tr("Highlight rules"));
    m_Table->setHorizontalHeaderLabels({tr("Pattern"), tr("Colour")});
    m_Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_Table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_Table);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("&Add"), this);
    auto* remove = new QPushButton(tr("&Remove"), this);
    auto* colour = new QPushButton(tr("&Colour…"), this);
    add->setObjectName(QStringLiteral("addRule"));
    remove->setObjectName(QStringLiteral("removeRule"));
    colour->setObjectName(QStringLiteral("ruleColour"));
    for (QPushButton* b : {add, remove, colour}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        // The sample pattern is put straight into editing, so that typing replaces it. The new row
        // is the last one, hence rowCount() - 1.
        AddRule({tr("pattern"), QStringLiteral("#ffd8a8")});
        m_Table->setCurrentCell(m_Table->rowCount() - 1, 0);
        m_Table->editItem(m_Table->item(m_Table->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no cell is current, as in an empty table.
        if (m_Table->currentRow() >= 0) m_Table->removeRow(m_Table->currentRow());
    });
    connect(colour, &QPushButton::clicked, this, &HighlightRulesDialog::ChooseColour);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    for (const Model::HighlightRule& rule : rules) AddRule(rule);
    resize(520, 320);
}

void HighlightRulesDialog::AddRule(const Model::HighlightRule& rule)
{
    const int row = m_Table->rowCount();
    m_Table->insertRow(row);
    m_Table->setItem(row, 0, new QTableWidgetItem(rule.pattern));
    auto* colour = new QTableWidgetItem;
    // Rules takes this cell's text as the colour, so it may change only through SetColour and not
    // by typing.
    colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
    m_Table->setItem(row, 1, colour);
    SetColour(row, QColor(rule.colour));
}

void HighlightRulesDialog::SetColour(int row, const QColor& colour)
{
    QTableWidgetItem* item = m_Table->item(row, 1);
    // An invalid colour leaves the row as it was; this is also how a cancelled colour dialog ends.
    if (item == nullptr || !colour.isValid()) return;
    // Shown as a row of the viewer would show it.
    item->setText(colour.name());
    item->setBackground(colour);
    item->setForeground(NamedColourProxyModel::TextColourOn(colour));
    // The pattern cell is painted too, so AddRule must have set both items of the row before it
    // calls here.
    m_Table->item(row, 0)->setBackground(colour);
    m_Table->item(row, 0)->setForeground(NamedColourProxyModel::TextColourOn(colour));
}

void HighlightRulesDialog::ChooseColour()
{
    const int row = m_Table->currentRow();
    if (row < 0) return;
    // Starts from the row's present colour. Cancelling returns an invalid colour, which SetColour
    // ignores.
    const QColor colour = QColorDialog::getColor(QColor(m_Table->item(row, 1)->text()), this, tr("Rule colour"));
    SetColour(row, colour);
}

std::vector<Model::HighlightRule> HighlightRulesDialog::Rules() const
{
    std::vector<Model::HighlightRule> rules;
    for (int row = 0; row < m_Table->rowCount(); ++row) {
        // Row order is the order of precedence, so the rows are read from the top.
        const QString pattern = m_Table->item(row, 0)->text();
        if (!pattern.isEmpty()) rules.push_back({pattern, m_Table->item(row, 1)->text()});
    }
    return rules;
}

} // namespace HVX::LogViewer::App
