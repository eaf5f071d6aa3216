#pragma once

#include "LogViewer/Model/LoggingTableView.h"

#include <QString>

#include <utility>
#include <vector>

namespace hvxtest {

// Records what the controller does to its table.
class FakeTableView final : public HVX::LogViewer::LoggingTableView {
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

    int selected = -1;
    std::vector<int> scrolledTo;
    std::vector<std::pair<QString, QString>> alerts;
};

} // namespace hvxtest
