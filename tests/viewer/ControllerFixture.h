#pragma once

// A table controller over the test's own logs, shown in a fake view and checked by Qt's model
// tester after every change.

#include "LogViewer/Model/LoggingTableViewController.h"

#include "FakeTableView.h"
#include "TestLogs.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>

namespace hvxtest {

class ControllerFixture : public ::testing::Test {
protected:
    TestLogs logs;
    FakeTableView view;

    std::unique_ptr<HVX::LogViewer::Model::LoggingTableViewController> MakeController()
    {
        auto c = std::make_unique<HVX::LogViewer::Model::LoggingTableViewController>(logs);
        c->SetTableView(&view);
        m_Tester = std::make_unique<QAbstractItemModelTester>(c.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return c;
    }

    static QString Cell(const HVX::LogViewer::Model::LoggingTableViewController& c, int row, const char* column)
    {
        const auto at = c.ColumnIdentifiers().indexOf(QString::fromLatin1(column));
        return c.data(c.index(row, static_cast<int>(at))).toString();
    }

private:
    std::unique_ptr<QAbstractItemModelTester> m_Tester;
};

} // namespace hvxtest
