#pragma once

// File > Open from Store: the store's connection (kept in the settings), its stations with when
// each was last heard from, which of the station's logs and what time range to read.

#include "LogViewer/Model/StoreLogReading.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSettings;
class QTreeWidget;

namespace HVX::LogViewer {

class StoreOpenDialog : public QDialog {
    Q_OBJECT
public:
    // settings gives the connection last used and keeps the one accepted; it must outlive the dialog.
    StoreOpenDialog(QSettings& settings, QWidget* parent = nullptr);

    // What was chosen (valid once accepted).
    StoreRequest Request() const;

    // Reads the stations of the connection typed into the list; false (the reason shown in
    // the dialog) when the store cannot be read.
    bool ListStations();

    QLineEdit* ConnectionField() const { return m_Connection; }
    QTreeWidget* StationList() const { return m_Stations; }

    void accept() override;

private:
    void UpdateButtons();

    QSettings& m_Settings;
    QLineEdit* m_Connection = nullptr;
    QTreeWidget* m_Stations = nullptr;
    QCheckBox* m_Logs[3] = {};
    QCheckBox* m_Range = nullptr;
    QDateTimeEdit* m_Since = nullptr;
    QDateTimeEdit* m_Until = nullptr;
    QLabel* m_Message = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
};

} // namespace HVX::LogViewer
