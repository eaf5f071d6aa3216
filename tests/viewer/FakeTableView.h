/*
 * Stands in for the real table: what the controller does is kept in public fields for tests to
 * read, and the view's answers come from those same fields, so a test can also set them
 * beforehand.
 */
#pragma once

#include "LogViewer/Model/LoggingTableView.h"

#include <QString>

#include <utility>
#include <vector>

namespace hvxtest {

// Records what the controller does to its table.
class FakeTableView final : public HVX::LogViewer::Model::LoggingTableView {
public:
    int SelectedRow() const override { return selected; }
    void ScrollToAndSelectRow(int row) override
    {
        scrolledTo.push_back(row);
        selected = row;
    }
    void ShowAlert(const QString& message, const QString& informativeText) override
    {
        alerts.emplace_back(message, informativeText);
    }

    int TopRow() const override { return top; }
    bool IsAtBottom() const override { return atBottom; }
    void RestoreView(int topRow, bool bottom, const std::vector<int>& rows) override
    {
        top = topRow;
        atBottom = bottom;
        // Only the first of the rows is kept, and -1 stands for no selection.
        selected = rows.empty() ? -1 : rows.front();
    }

    int selected = -1;
    int top = -1;
    bool atBottom = true;
    std::vector<int> scrolledTo;
    std::vector<std::pair<QString, QString>> alerts;
};

} // namespace hvxtest
