#pragma once

#include <QString>

class QSettings;

namespace HVX::LogViewer::Model {
class LoggingTableViewController;
}

namespace HVX::LogViewer::App {

// Keeps the table's marks in settings, one list per log shown (a live log by its name, files
// by their paths and the member or log chosen), so that they come back when the same log is
// shown again, after a refresh or in a later run. controller and settings are not owned and
// must outlive this object. Main thread only.
class MarkKeeping {
public:
    MarkKeeping(Model::LoggingTableViewController& controller, QSettings& settings);

    // The log now shown is identity: saves nothing, loads its marks into the controller.
    void Show(const QString& identity);
    // Toggles the mark of row's entry and saves the marks; true when it is marked now.
    bool Toggle(int row);
    // After Toggle: whether the marks reached the settings file (a full disk or a settings
    // file that may not be written keeps them for this run only).
    bool Saved() const { return m_Saved; }

private:
    QString Key() const;

    Model::LoggingTableViewController& m_Controller;
    QSettings& m_Settings;
    QString m_Identity;
    bool m_Saved = true;
};

} // namespace HVX::LogViewer::App
