/*
 * Answers the controller's questions about the table (selection, scroll position) and carries out
 * its changes, working through the table's current model and selection model. Those may be absent,
 * so the methods using them check for null first. TopRow(), IsAtBottom() and SelectedRows() give
 * the values that RestoreView() takes to put a view back. Rows are the numbers of the table's own
 * model, with -1 for none.
 */
#include "LogViewer/App/QtLoggingTableView.h"

#include <QGuiApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace HVX::LogViewer::App {

QtLoggingTableView::QtLoggingTableView(QTableView& table, QWidget& alertParent)
    : m_Table(table), m_AlertParent(alertParent)
{
}

// Counts rows selected across all columns. With several selected it gives the first one Qt lists,
// which need not be the topmost.
int QtLoggingTableView::SelectedRow() const
{
    const QItemSelectionModel* selection = m_Table.selectionModel();
    if (selection == nullptr) return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void QtLoggingTableView::ScrollToAndSelectRow(int row)
{
    QAbstractItemModel* model = m_Table.model();
    if (model == nullptr || m_Table.selectionModel() == nullptr) return;
    const QModelIndex index = model->index(row, 0);
    m_Table.scrollTo(index);
    // Alone, whatever modifier keys are down (Shift+F3 must not extend the selection).
    m_Table.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Gives the rows in ascending order without duplicates. Ranges may share rows: 2 to 4 and 4 to 5
// first yield 2, 3, 4, 4, 5 and end as 2, 3, 4, 5.
std::vector<int> QtLoggingTableView::SelectedRows() const
{
    std::vector<int> rows;
    const QItemSelectionModel* selection = m_Table.selectionModel();
    if (selection == nullptr) return rows;
    // Ranges, not one index per row: a selection of every row stays cheap.
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// rowAt() gives -1 when no row lies at the top edge, which RestoreView() takes as nothing to
// scroll to.
int QtLoggingTableView::TopRow() const { return m_Table.rowAt(0); }

// A table that fits without scrolling has its bar at the maximum and so counts as being at the
// bottom.
bool QtLoggingTableView::IsAtBottom() const
{
    const QScrollBar* bar = m_Table.verticalScrollBar();
    return bar == nullptr || bar->value() >= bar->maximum();
}

// atBottom takes precedence over topRow, so a view at the end follows rows added since. An empty
// selected leaves the present selection alone.
void QtLoggingTableView::RestoreView(int topRow, bool atBottom, const std::vector<int>& selected)
{
    QAbstractItemModel* model = m_Table.model();
    if (model == nullptr) return;
    if (atBottom)
        m_Table.scrollToBottom();
    else if (topRow >= 0)
        m_Table.scrollTo(model->index(topRow, 0), QAbstractItemView::PositionAtTop);
    QItemSelectionModel* selection = m_Table.selectionModel();
    if (selection == nullptr || selected.empty()) return;
    QItemSelection rows;
    // Each range spans all columns, because selectedRows() reports only fully selected rows.
    for (int row : selected) rows.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without touching the selection just made.
    selection->setCurrentIndex(model->index(selected.front(), 0), QItemSelectionModel::NoUpdate);
}

void QtLoggingTableView::ShowAlert(const QString& message, const QString& informativeText)
{
    QMessageBox box(&m_AlertParent);
    box.setWindowTitle(m_AlertParent.windowTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    // This creates the informative label, so it must come before the search for it below; with an
    // empty text there is no label to find.
    box.setInformativeText(informativeText);
    // Search texts are shown as typed, never as markup.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    // An alert may come in the middle of a blocking command: the pointer is normal over it.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // exec() returns once the box is closed, so the arrow pointer is popped off the override stack
    // only then.
    box.exec();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace HVX::LogViewer::App
