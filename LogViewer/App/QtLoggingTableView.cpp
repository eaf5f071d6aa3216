#include "LogViewer/App/QtLoggingTableView.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>

namespace HVX::LogViewer {

QtLoggingTableView::QtLoggingTableView(QTableView& table, QWidget& alertParent)
    : m_Table(table), m_AlertParent(alertParent)
{
}

int QtLoggingTableView::SelectedRow() const
{
    const QItemSelectionModel* selection = m_Table.selectionModel();
    if (selection == nullptr) return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void QtLoggingTableView::ScrollToAndSelectRow(int row)
{
    if (m_Table.model() == nullptr) return;
    m_Table.scrollTo(m_Table.model()->index(row, 0));
    m_Table.selectRow(row);
}

void QtLoggingTableView::ShowAlert(const QString& message, const QString& informativeText)
{
    QMessageBox box(&m_AlertParent);
    box.setWindowTitle(m_AlertParent.windowTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informativeText);
    // Search texts are shown as typed, never as markup.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    // An alert may come in the middle of a blocking command: the pointer is normal over it.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QGuiApplication::restoreOverrideCursor();
}

} // namespace HVX::LogViewer
