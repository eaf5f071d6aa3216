#pragma once

#include <QString>

namespace HVX::LogViewer {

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
};

} // namespace HVX::LogViewer
