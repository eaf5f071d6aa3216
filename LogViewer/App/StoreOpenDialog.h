#pragma once

// File > Open from Store: the store's connection (kept in the settings), its stations with when
// each was last heard from, which of the station's logs and what time range to read.

#include "LogViewer/Model/BackgroundWork.h"
#include "LogViewer/Model/StoreLogReading.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTreeWidget;

namespace HVX::LogViewer::App {

class StoreOpenDialog : public QDialog {
    Q_OBJECT
public:
    // settings gives the connection last used and keeps the one accepted; it must outlive the dialog.
    StoreOpenDialog(QSettings& settings, QWidget* parent = nullptr);
    // Stops a listing still running (the store ends its statement) and waits a moment for it.
    ~StoreOpenDialog() override;

    // What was chosen (valid once accepted).
    Model::StoreRequest Request() const;

    // Starts reading the stations of the connection typed into the list, on a thread of its
    // own so that the window answers meanwhile; stationsListed tells when they are there, or
    // the reason is shown in the dialog. False when a listing runs already.
    bool ListStations();
    bool IsListing() const { return m_Lister.IsRunning(); }

    QLineEdit* ConnectionField() const { return m_Connection; }
    QTreeWidget* StationList() const { return m_Stations; }

    void accept() override;

signals:
    // ok: the stations are listed; otherwise the dialog says why.
    void stationsListed(bool ok);

private:
    struct Listing; // what the listing's thread shares with the dialog
    void UpdateButtons();
    void ShowStations();

    QSettings& m_Settings;
    QLineEdit* m_Connection = nullptr;
    QTreeWidget* m_Stations = nullptr;
    QCheckBox* m_Logs[3] = {};
    QCheckBox* m_Range = nullptr;
    QDateTimeEdit* m_Since = nullptr;
    QDateTimeEdit* m_Until = nullptr;
    QLabel* m_Message = nullptr;
    QDialogButtonBox* m_Buttons = nullptr;
    QPushButton* m_List = nullptr;
    std::shared_ptr<Listing> m_Listing;
    Model::BackgroundWork m_Lister{*this}; // last: it goes first, while the rest is still there
};

} // namespace HVX::LogViewer::App
