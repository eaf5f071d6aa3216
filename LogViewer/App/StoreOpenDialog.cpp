/*
 * Lets the user list a store's stations and choose one, with the logs and an optional time range
 * to read. ListStations() starts the query as background work on a shared Listing, and
 * ShowStations() takes the result over and fills the tree. Open is enabled while a station is
 * current and at least one log is checked. accept() tests the same conditions again, remembers the
 * connection in the settings and closes the dialog; the caller then gets the choice from
 * Request().
 */
#include "LogViewer/App/StoreOpenDialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace HVX::LogViewer::App {

namespace {

const QString kConnectionKey = QStringLiteral("Store/Connection");
// Indexed like m_Logs and the check box labels in the constructor, so the three must keep the same
// order. These names go into the request's logs and the object names.
const char* const kLogNames[3] = {"main", "remote", "utility"};

} // namespace

// The state of one listing, shared by the dialog and the background work. The work writes
// stations, error and ok; the dialog reads them in ShowStations() and until then uses only
// control, to cancel.
struct StoreOpenDialog::Listing {
    Model::StoreReadControl control;
    std::vector<Model::StationSeen> stations;
    QString error;
    bool ok = false;
};

StoreOpenDialog::StoreOpenDialog(QSettings& settings, QWidget* parent) : QDialog(parent), m_Settings(settings)
{
    setWindowTitle(tr("Open from Store"));
    setObjectName(QStringLiteral("storeOpenDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* connectionRow = new QHBoxLayout;
    m_Connection = new QLineEdit(m_Settings.value(kConnectionKey).toString(), this);
    m_Connection->setObjectName(QStringLiteral("storeConnection"));
    m_Connection->setPlaceholderText(tr("host=db.example dbname=hvx user=reader"));
    m_Connection->setAccessibleName(tr("Store connection"));
    m_Connection->setToolTip(tr("A PostgreSQL connection string; keep passwords in ~/.pgpass"));
    auto* list = new QPushButton(tr("&List Stations"), this);
    m_List = list;
    list->setObjectName(QStringLiteral("storeListStations"));
    list->setAccessibleName(tr("List the store's stations"));
    connectionRow->addWidget(m_Connection, 1);
    connectionRow->addWidget(list);
    auto* connectionLabel = new QLabel(tr("&Connection:"), this);
    connectionLabel->setBuddy(m_Connection);
    form->addRow(connectionLabel, connectionRow);

    m_Stations = new QTreeWidget(this);
    m_Stations->setObjectName(QStringLiteral("storeStations"));
    m_Stations->setAccessibleName(tr("Stations"));
    m_Stations->setHeaderLabels({tr("Station"), tr("Last seen")});
    m_Stations->setRootIsDecorated(false);
    m_Stations->setSortingEnabled(true);
    m_Stations->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_Stations, 1);

    auto* logsRow = new QHBoxLayout;
    const QString labels[3] = {tr("&Main log"), tr("&Remote log"), tr("&Utility log")};
    for (int i = 0; i < 3; ++i) {
        m_Logs[i] = new QCheckBox(labels[i], this);
        m_Logs[i]->setObjectName(QStringLiteral("storeLog_") + QLatin1StringView(kLogNames[i]));
        m_Logs[i]->setChecked(true);
        logsRow->addWidget(m_Logs[i]);
        // Connected after setChecked(): UpdateButtons() reads all three boxes and the button box,
        // which do not exist yet while this loop runs.
        connect(m_Logs[i], &QCheckBox::toggled, this, &StoreOpenDialog::UpdateButtons);
    }
    form->addRow(tr("Logs:"), logsRow);

    auto* rangeRow = new QHBoxLayout;
    m_Range = new QCheckBox(tr("&From"), this);
    m_Range->setObjectName(QStringLiteral("storeRange"));
    m_Range->setAccessibleName(tr("Only a time range"));
    // Both fields start from one reading of the clock, so the range offered is exactly the day up
    // to the opening of the dialog.
    const QDateTime now = QDateTime::currentDateTime();
    m_Since = new QDateTimeEdit(now.addDays(-1), this);
    m_Since->setObjectName(QStringLiteral("storeSince"));
    m_Since->setAccessibleName(tr("From time"));
    m_Until = new QDateTimeEdit(now, this);
    m_Until->setObjectName(QStringLiteral("storeUntil"));
    m_Until->setAccessibleName(tr("Until time"));
    for (QDateTimeEdit* edit : {m_Since, m_Until}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit->setCalendarPopup(true);
        // Matches the unchecked m_Range; from here on its toggled signal keeps the two in step.
        edit->setEnabled(false);
        connect(m_Range, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    }
    rangeRow->addWidget(m_Range);
    rangeRow->addWidget(m_Since);
    rangeRow->addWidget(new QLabel(tr("until"), this));
    rangeRow->addWidget(m_Until);
    rangeRow->addStretch(1);
    form->addRow(tr("Time:"), rangeRow);

    m_Message = new QLabel(this);
    m_Message->setObjectName(QStringLiteral("storeMessage"));
    m_Message->setWordWrap(true);
    // Selectable, so that a store error can be copied.
    m_Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_Message->hide();
    layout->addWidget(m_Message);

    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_Buttons);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &StoreOpenDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QPushButton::clicked, this, &StoreOpenDialog::ListStations);
    connect(m_Connection, &QLineEdit::returnPressed, this, &StoreOpenDialog::ListStations);
    connect(m_Stations, &QTreeWidget::itemSelectionChanged, this, &StoreOpenDialog::UpdateButtons);
    // A double click goes straight to accept() without passing the Open button, so it works even
    // while that button is disabled; accept() therefore checks the choice itself.
    connect(m_Stations, &QTreeWidget::itemDoubleClicked, this, &StoreOpenDialog::accept);
    UpdateButtons();
    resize(560, 420);
}

// m_Listing is set only while a listing is under way. The work holds its own reference to the
// Listing, so cancelling here leaves it valid until the work lets go.
StoreOpenDialog::~StoreOpenDialog()
{
    if (m_Listing) m_Listing->control.Cancel();
}

// Returns whether a listing was started; its outcome comes later through stationsListed.
bool StoreOpenDialog::ListStations()
{
    // Return in the connection field also leads here, even while the List button is disabled, so a
    // second start is refused.
    if (m_Lister.IsRunning()) return false;
    auto listing = std::make_shared<Listing>();
    // The work owns what it touches (it may outlive the dialog), the text as bytes of its own.
    const bool started = m_Lister.Start(
        [listing, connection = m_Connection->text().toStdString()] {
            listing->ok = Model::ListStoreStations(QString::fromStdString(connection), listing->stations, listing->error,
                                                   &listing->control);
        },
        [this] { ShowStations(); });
    if (!started) {
        m_Message->setText(tr("The stations cannot be listed: no thread to read them on."));
        m_Message->show();
        return false;
    }
    // Set only after Start() has succeeded, so a failed start leaves no Listing behind.
    // ShowStations() dereferences m_Listing and so must not run before this line.
    m_Listing = std::move(listing);
    m_Stations->clear();
    m_Message->setText(tr("Listing the stations…"));
    m_Message->show();
    m_List->setEnabled(false);
    // Clearing the tree removed the current station, so this disables Open until a new one is
    // chosen.
    UpdateButtons();
    return true;
}

void StoreOpenDialog::ShowStations()
{
    // Moving the pointer out leaves m_Listing null, which tells the destructor that there is
    // nothing to cancel.
    const std::shared_ptr<Listing> listing = std::move(m_Listing);
    m_List->setEnabled(true);
    m_Message->setText(listing->error);
    m_Message->setVisible(!listing->ok);
    const QLocale locale;
    // Runs after a failure too, so stations read before the error are shown beside it.
    for (const Model::StationSeen& s : listing->stations) {
        auto* item = new QTreeWidgetItem(m_Stations);
        item->setText(0, s.station);
        item->setText(1, s.lastSeen.isValid() ? locale.toString(s.lastSeen, QLocale::ShortFormat) : tr("never"));
    }
    // The user may have sorted by the other column; sorting by name again makes the row picked
    // below the first station by name.
    m_Stations->sortItems(0, Qt::AscendingOrder);
    if (m_Stations->topLevelItemCount() > 0) m_Stations->setCurrentItem(m_Stations->topLevelItem(0));
    // An empty but successful listing has no error text, so it gets a message of its own.
    if (listing->ok && listing->stations.empty()) {
        m_Message->setText(tr("The store has no stations yet."));
        m_Message->show();
    }
    UpdateButtons();
    // Emitted last, so a receiver finds the tree, message and buttons up to date.
    emit stationsListed(listing->ok);
}

// Reads the fields as they stand. With no current station the station stays empty, and without a
// range since and until stay invalid. With the main and utility boxes checked, logs is "main",
// "utility".
Model::StoreRequest StoreOpenDialog::Request() const
{
    Model::StoreRequest request;
    request.connection = m_Connection->text();
    if (const QTreeWidgetItem* item = m_Stations->currentItem()) request.station = item->text(0);
    for (int i = 0; i < 3; ++i)
        if (m_Logs[i]->isChecked()) request.logs << QLatin1StringView(kLogNames[i]);
    if (m_Range->isChecked()) {
        request.since = m_Since->dateTime();
        request.until = m_Until->dateTime();
    }
    return request;
}

void StoreOpenDialog::accept()
{
    const Model::StoreRequest request = Request();
    if (request.station.isEmpty() || request.logs.isEmpty()) return;
    // The connection is remembered on acceptance, not on listing, so one that was merely tried and
    // cancelled does not replace the stored one.
    m_Settings.setValue(kConnectionKey, request.connection);
    QDialog::accept();
}

// Uses the current item, as Request() does, so the button and the request agree on whether there
// is a station.
void StoreOpenDialog::UpdateButtons()
{
    bool anyLog = false;
    for (QCheckBox* log : m_Logs) anyLog = anyLog || log->isChecked();
    m_Buttons->button(QDialogButtonBox::Open)->setEnabled(anyLog && m_Stations->currentItem() != nullptr);
}

} // namespace HVX::LogViewer::App
