#pragma once

#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/App/QtLoggingTableView.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QLineEdit;
class QSettings;

namespace Ui {
class LoggingDisplayWindow;
}

namespace HVX::LogViewer {

class LoggingTableViewController;

// The viewer's window: the table of the main log, the search field and the commands
// refresh, clear, save and find next (buttons, menu entries and shortcuts), each passed to the
// table controller. Blocking commands show a busy cursor. The window's size and position
// are kept in settings. controller and settings are not owned and must outlive the window.
class LoggingDisplayWindowController : public QMainWindow {
    Q_OBJECT

public:
    LoggingDisplayWindowController(LoggingTableViewController& controller, QSettings& settings,
                                   QWidget* parent = nullptr);
    ~LoggingDisplayWindowController() override;

    LoggingTableViewController& myLoggingTableViewController() const { return m_Controller; }
    QLineEdit* SearchTextField() const;
    QTableView* TableView() const;
    // The status bar's text: the number of rows.
    QString RowCountText() const;

public slots:
    void RefreshLogging();
    void ClearLogging();
    // Opens the save panel as a sheet on the window; OK saves the archive there.
    void SaveLogToFile();
    void SearchBtn();
    void controlTextDidChange(const QString& text);
    void FocusSearchField();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateRowCount();

    LoggingTableViewController& m_Controller;
    QSettings& m_Settings;
    std::unique_ptr<Ui::LoggingDisplayWindow> m_Ui;
    NamedColourProxyModel m_Proxy;
    std::unique_ptr<QtLoggingTableView> m_TableAdapter;
    QLabel* m_RowCount = nullptr;
};

} // namespace HVX::LogViewer
