#pragma once

#include <QString>

#include <vector>

namespace HVX::LogViewer::Model {

// The table as the controller sees it: selection, scrolling and the alert. The widget layer
// implements it over its table view; tests use a fake. Main thread only.
class LoggingTableView {
public:
    virtual ~LoggingTableView() = default;
    // The selected row, or -1 when none is selected.
    virtual int SelectedRow() const = 0;
    // Scrolls row into view, then selects it alone.
    virtual void ScrollToAndSelectRow(int row) = 0;
    // A modal alert with one "Ok" button; both texts are shown literally.
    virtual void ShowAlert(const QString& message, const QString& informativeText) = 0;

    // What a refresh keeps: the rows selected, the first row shown and whether the view is
    // at the bottom. The defaults suit a view without scrolling.
    virtual std::vector<int> SelectedRows() const
    {
        const int row = SelectedRow();
        return row < 0 ? std::vector<int>{} : std::vector<int>{row};
    }
    virtual int TopRow() const { return -1; }
    virtual bool IsAtBottom() const { return true; }
    // Puts back a kept view: topRow at the top (or the bottom shown; -1: the top row is
    // gone), then the rows selected, without scrolling to them.
    virtual void RestoreView(int topRow, bool atBottom, const std::vector<int>& selected) = 0;
};

} // namespace HVX::LogViewer::Model
