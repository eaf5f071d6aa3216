#pragma once

#include "LogViewer/Model/LoggingTableView.h"

class QTableView;
class QWidget;

namespace HVX::LogViewer::App {

// The controller's view of a QTableView; alerts are modal message boxes over alertParent.
// Both widgets are not owned and must outlive this object.
class QtLoggingTableView final : public Model::LoggingTableView {
public:
    QtLoggingTableView(QTableView& table, QWidget& alertParent);

    int SelectedRow() const override;
    void ScrollToAndSelectRow(int row) override;
    void ShowAlert(const QString& message, const QString& informativeText) override;
    std::vector<int> SelectedRows() const override;
    int TopRow() const override;
    bool IsAtBottom() const override;
    void RestoreView(int topRow, bool atBottom, const std::vector<int>& selected) override;

private:
    QTableView& m_Table;
    QWidget& m_AlertParent;
};

} // namespace HVX::LogViewer::App
