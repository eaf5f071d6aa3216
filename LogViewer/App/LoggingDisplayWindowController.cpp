/*
 * Runs the viewer's main window: user commands go to the shared table controller, whose signals
 * and return values then drive the labels, the timeline and the scrolling. The constructor wires
 * the parts in a fixed order, since later steps use widgets made by earlier ones. Choosing a log
 * or opening files changes the columns, the title and the set of marks together. Two repeating
 * timers poll the controller, one while following a live log and one for indexed files. Window
 * layout, recent files, highlight rules and the save folder are kept in the settings object.
 */
#include "LogViewer/App/LoggingDisplayWindowController.h"

#include "LogViewer/App/CutTextToolTip.h"
#include "LogViewer/App/FlowLayout.h"
#include "LogViewer/App/HighlightRulesDialog.h"
#include "LogViewer/App/TimelineStrip.h"
#include "LogViewer/App/TriageControls.h"
#include "LogViewer/Model/ClearLogsCommand.h"
#include "LogViewer/Model/ExportLogsCommand.h"
#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LogFileReading.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "StringFormat/Common/TimeInput.h"
#include "ui_LoggingDisplayWindowController.h"

#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include <chrono>

namespace HVX::LogViewer::App {

using FileIndex::FileLineIndex;

namespace {

// What the jump field takes, worded as hvx-log-cat's help words it.
QString JumpHelp()
{
    // The help text is a view with a length, so the size is passed along rather than counting on a
    // closing zero.
    const std::string_view help = HVX::StringFormat::TimeInputHelp;
    return QString::fromUtf8(help.data(), static_cast<qsizetype>(help.size()));
}

using Controller = Model::LoggingTableViewController;

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kHeaderKey = QStringLiteral("window/header");
const QString kRecentKey = QStringLiteral("files/recent");
// ChooseLog casts selector positions below this number straight to Controller::LogChoice, so the
// order of these entries must match that enum. Positions from 4 on are file entries, told apart by
// their item data.
constexpr int kLiveChoices = 4; // Main, Remote, Utility, All in the log selector
constexpr int kMostRecentFiles = 8;
constexpr int kFollowIntervalMs = 250;
constexpr int kIndexIntervalMs = 200;
constexpr int kFirstIndexStepMs = 60;
const QString kFollowRingsKey = QStringLiteral("follow/rings");
const QString kHighlightRulesKey = QStringLiteral("highlight/rules");
const QString kSaveFolderKey = QStringLiteral("save/folder");
// BuildMenus pairs these by position with its three names, so a further value here needs a further
// name there.
constexpr int kFollowRingChoices[] = {2, 4, 16};

// A wait cursor for as long as a command blocks the window.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so these objects may be nested: switching Exclude on
    // holds one while the Filter action it ticks pushes and pops another. Each object pops the one
    // cursor it pushed, which is why copying is deleted.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The swatch of one colour pair for the legend.
} // namespace

// The order of the steps matters. The status labels must exist before the model's signals can
// reach UpdateRowCount, BuildTriageControls makes the actions that BuildMenus puts into menus, and
// UpdateTitle needs the log selector. The controller and the settings are not owned and must
// outlive the window.
LoggingDisplayWindowController::LoggingDisplayWindowController(Model::LoggingTableViewController& controller,
                                                               QSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_Controller(controller), m_Settings(settings), m_Ui(std::make_unique<Ui::LoggingDisplayWindow>()),
      m_MarkKeeping(controller, settings), m_FileKeys(settings)
{
    m_Ui->setupUi(this);
    // The installed theme's icon, or the copy built in.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("hvx-log-viewer"), QIcon(QStringLiteral(":/icons/hvx-log-viewer.svg"))));
    QTableView* table = m_Ui->tableView;

    // The table's columnIdentifiers property holds the basic columns. ChooseLog and OpenFilesWith
    // come back to it as the list without the Source and Station columns.
    const QStringList columns = table->property("columnIdentifiers").toStringList();
    if (!columns.isEmpty()) m_Controller.SetColumnIdentifiers(columns);
    m_Proxy.setSourceModel(&m_Controller);
    // Row numbers pass unmapped between the view and the controller throughout this class, so the
    // proxy must keep the rows in the controller's order.
    table->setModel(&m_Proxy);

    // Smooth on a million rows: one fixed row height and fixed column widths, so the view
    // never measures rows or contents.
    QHeaderView* rows = table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 4);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsMovable(true);
    ApplyDefaultWidths();
    // The row colours are chosen against a white table whatever the desktop's theme.
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, NamedColourProxyModel::Base());
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Highlight, QColor(0x1a, 0x5f, 0xb4));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    table->setPalette(palette);

    new CutTextToolTip(*table); // owned by the table
    m_TableAdapter = std::make_unique<QtLoggingTableView>(*table, *this);
    m_Controller.SetTableView(m_TableAdapter.get());

    m_RowCount = new QLabel(this);
    statusBar()->addWidget(m_RowCount);
    m_MatchCount = new QLabel(this);
    m_MatchCount->setObjectName(QStringLiteral("matchCount"));
    statusBar()->addWidget(m_MatchCount);
    m_FollowDropped = new QLabel(this);
    m_FollowDropped->setObjectName(QStringLiteral("followDropped"));
    m_FollowDropped->hide();
    statusBar()->addWidget(m_FollowDropped);
    m_IndexProgress = new QLabel(this);
    m_IndexProgress->setObjectName(QStringLiteral("indexProgress"));
    m_IndexProgress->hide();
    statusBar()->addWidget(m_IndexProgress);
    connect(&m_IndexTimer, &QTimer::timeout, this, &LoggingDisplayWindowController::IndexStep);
    m_IndexTimer.setInterval(kIndexIntervalMs);
    // Without a stored choice the controller's own value is set again. This comes before
    // BuildMenus, which ticks the menu entry equal to FollowRings().
    m_Controller.SetFollowRings(m_Settings.value(kFollowRingsKey, m_Controller.FollowRings()).toInt());
    connect(&m_Controller, &QAbstractItemModel::modelReset, this, &LoggingDisplayWindowController::UpdateRowCount);
    connect(&m_Controller, &QAbstractItemModel::rowsInserted, this, &LoggingDisplayWindowController::UpdateRowCount);
    connect(&m_Controller, &QAbstractItemModel::rowsRemoved, this, &LoggingDisplayWindowController::UpdateRowCount);

    BuildTriageControls();
    BuildMenus();
    BuildStoreProgress();
    UpdateRowCount();
    UpdateTitle();

    const QByteArray geometry = m_Settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    // Never larger than the screen (large text makes a small one).
    if (const QScreen* shown = screen()) {
        const QRect available = shown->availableGeometry();
        // A window saved at 1600 x 900 on a screen with 1280 x 720 available is resized to 1280 x
        // 720. If part of it still lies outside, it moves to the top left corner of the available
        // area.
        resize(size().boundedTo(available.size()));
        if (!available.contains(QWidget::geometry())) move(available.topLeft());
    }
    RestoreHeaderState();
    setAcceptDrops(true);
    // Opens at the newest entry, once the table knows its size (a file still being indexed
    // goes there once the index has reached its end).
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires, not when it is set: files opened between construction and
        // the first turn of the event loop may have set m_EndWhenIndexed, and IndexStep then does
        // the scrolling.
        if (!m_EndWhenIndexed) m_Ui->tableView->scrollToBottom();
    });
    // Marks are kept per log identity, so this call must follow whenever the log shown changes, as
    // it does in ChooseLog and OpenFilesWith.
    m_MarkKeeping.Show(LogIdentity());
    m_Controller.SetHighlightRules(Model::HighlightRulesFromStrings(m_Settings.value(kHighlightRulesKey).toStringList()));
}

// Returns with the dialog still open. The rules are applied and stored only when it is accepted;
// cancelling changes nothing. The dialog deletes itself after closing, through the event loop, so
// the handler can still ask it for its rules.
void LoggingDisplayWindowController::ShowHighlightRules()
{
    auto* dialog = new HighlightRulesDialog(m_Controller.HighlightRules(), this);
    dialog->setObjectName(QStringLiteral("highlightRulesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        m_Controller.SetHighlightRules(dialog->Rules());
        // Stored from the controller rather than the dialog, so that the settings hold the rules
        // that are in force.
        m_Settings.setValue(kHighlightRulesKey, Model::HighlightRulesToStrings(m_Controller.HighlightRules()));
        // Writes at once, so that the status tested next tells about this save and the user hears
        // of a failure now.
        m_Settings.sync();
        if (m_Settings.status() != QSettings::NoError) ReportSettingsNotSaved(tr("The highlight rules"));
    });
    dialog->open();
}

LoggingDisplayWindowController::~LoggingDisplayWindowController()
{
    // The controller lives on after the window while the adapter dies with it, so the controller
    // must let go of its pointer first.
    m_Controller.SetTableView(nullptr);
}

// Measures a sample text as long as the column's usual content, so that the widths follow the
// font. A column without a sample keeps the width it has.
void LoggingDisplayWindowController::ApplyDefaultWidths()
{
    QHeaderView* header = m_Ui->tableView->horizontalHeader();
    const QFontMetrics metrics = m_Ui->tableView->fontMetrics();
    for (int c = 0; c < m_Controller.columnCount(); ++c) {
        const QString id = m_Controller.ColumnIdentifiers()[c];
        const char* sample = id == QLatin1StringView(Model::LineOfLogging::kTime)            ? "0000/00/00 00:00:00.000  "
                             : id == QLatin1StringView(Model::LineOfLogging::kTypeOfLogging) ? "0000000000"
                             : id == QLatin1StringView(Model::LineOfLogging::kThreadId)      ? "0x0000000000000000  "
                             : id == QLatin1StringView(Controller::kSourceColumn)            ? "Utility  "
                             : id == QLatin1StringView(Controller::kStationColumn)           ? "station-0000  "
                                                                                             : nullptr;
        // The first column also holds the mark of a marked entry.
        const int mark = c == 0 ? m_Ui->tableView->style()->pixelMetric(QStyle::PM_SmallIconSize) + 6 : 0;
        // With a sample 150 pixels wide and small icons of 16, the first column gets 150 + 12 + 16
        // + 6 = 184 pixels, and a later one 162.
        if (sample != nullptr) header->resizeSection(c, metrics.horizontalAdvance(QLatin1StringView(sample)) + 12 + mark);
    }
}

// Keeps the builder's widgets and actions as members and connects them to the controller. The
// handlers change the controller first and refresh the labels afterwards, because the labels are
// worded from the controller's state.
void LoggingDisplayWindowController::BuildTriageControls()
{
    QTableView* table = m_Ui->tableView;
    const TriageControls c = TriageControlsBuilder::Build(*this, JumpHelp());

    m_LogSelector = c.logSelector;
    RebuildLogSelector();
    // activated comes only from a user's choice, not from setCurrentIndex, so RebuildLogSelector
    // can show the present log without loading it again. Code that picks an entry must call
    // ChooseLog itself, as the View menu does.
    connect(m_LogSelector, &QComboBox::activated, this, &LoggingDisplayWindowController::ChooseLog);

    m_Follow = c.follow;
    // toggled also fires on setChecked, so unticking the action in code, as OpenFilesWith does,
    // really stops the following.
    connect(m_Follow, &QAction::toggled, this, &LoggingDisplayWindowController::SetFollowing);
    m_FollowButton = c.followButton;
    connect(&m_FollowTimer, &QTimer::timeout, this, &LoggingDisplayWindowController::FollowStep);
    m_FollowTimer.setInterval(kFollowIntervalMs);

    m_SearchModeButton = c.searchModeButton;
    m_PlainMode = c.plainMode;
    m_RegexMode = c.regexMode;
    m_TermsMode = c.termsMode;
    m_MatchCase = c.matchCase;
    // The modes are told apart by their action, and whatever is neither the regular expression nor
    // the terms action counts as plain text. The controller must have the new mode before the
    // field's state and the count are refreshed, since both are read back from it.
    connect(c.searchModes, &QActionGroup::triggered, this, [this](QAction* mode) {
        m_Controller.SetSearchMode(mode == m_RegexMode   ? Controller::SearchMode::RegularExpression
                                   : mode == m_TermsMode ? Controller::SearchMode::Terms
                                                         : Controller::SearchMode::PlainText);
        m_SearchModeButton->setText(mode == m_RegexMode   ? QStringLiteral(".*")
                                    : mode == m_TermsMode ? QStringLiteral("&&|") // "&" alone would be a mnemonic
                                                          : QStringLiteral("Aa"));
        // The button's face is only a symbol, so the mode's full name is given to screen readers.
        m_SearchModeButton->setAccessibleDescription(mode->text());
        UpdateSearchFieldState();
        UpdateMatchCount();
    });
    connect(m_MatchCase, &QAction::toggled, this, [this](bool on) {
        m_Controller.SetMatchCase(on);
        UpdateMatchCount();
    });

    m_PreviousButton = c.previousButton;
    connect(m_PreviousButton, &QPushButton::clicked, this, &LoggingDisplayWindowController::FindPrevious);

    m_FilterAction = c.filter;
    connect(m_FilterAction, &QAction::toggled, this, [this](bool on) {
        BusyCursor busy;
        m_Controller.SetFilterToSearch(on);
    });
    m_FilterButton = c.filterButton;
    m_ExcludeAction = c.exclude;
    connect(m_ExcludeAction, &QAction::toggled, this, [this](bool on) {
        BusyCursor busy;
        m_Controller.SetFilterExcludes(on);
        // Ticking the filter runs its own handler, which calls SetFilterToSearch after the
        // exclusion is already set. Turning the exclusion off leaves the filter as it is.
        if (on && !m_FilterAction->isChecked()) m_FilterAction->setChecked(true);
    });

    m_JumpField = c.jumpField;
    connect(m_JumpField, &QLineEdit::returnPressed, this, &LoggingDisplayWindowController::JumpToTypedTime);
    // Giving up the jump hands the focus back to the table; otherwise hiding the focused field
    // would leave Qt to choose where it goes.
    connect(c.jumpGiveUp, &QShortcut::activated, this, [this] {
        m_JumpField->hide();
        m_Ui->tableView->setFocus();
    });

    // Above the table: a message about the file shown, then the timeline.
    m_FileMessage = c.fileMessage;
    // Inserting at the table's index puts a widget just above it. With the table at 1, the message
    // takes 1 and the table moves to 2; the log row inserted next takes 2, so it ends up between
    // the message and the table.
    m_Ui->mainLayout->insertWidget(m_Ui->mainLayout->indexOf(table), m_FileMessage);
    // The log selector and, beside it, the timeline of what it shows.
    auto* logRow = new QHBoxLayout();
    m_Timeline = new TimelineStrip(m_Controller, this);
    m_Timeline->setObjectName(QStringLiteral("timeline"));
    logRow->addWidget(c.logLabel);
    logRow->addWidget(m_LogSelector);
    logRow->addWidget(m_Timeline, 1);
    m_Ui->mainLayout->insertLayout(m_Ui->mainLayout->indexOf(table), logRow);
    connect(&m_Controller, &Controller::rowsChanged, m_Timeline, &TimelineStrip::ScheduleRecount);
    connect(m_Timeline, &TimelineStrip::rowChosen, this, [this](int row) { m_TableAdapter->ScrollToAndSelectRow(row); });
    const auto visible = [this] {
        QTableView* t = m_Ui->tableView;
        // rowAt gives -1 below the last row, and the last row is then reported instead: 10 rows in
        // a view with room for 30 give the range 0 to 9.
        const int last = t->rowAt(t->viewport()->height() - 1);
        m_Timeline->SetVisibleRows(t->rowAt(0), last < 0 ? m_Controller.rowCount() - 1 : last);
    };
    // After the table took in new rows (it hears of them after this does) and whenever what fits
    // in it changes: a scroll, a new height, a first layout with every row in view.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, visible);
    connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, this, visible);
    connect(&m_Controller, &Controller::rowsChanged, this, visible, Qt::QueuedConnection);

    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &LoggingDisplayWindowController::ShowRowMenu);
    QHeaderView* header = table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &LoggingDisplayWindowController::ShowHeaderMenu);

    // The match count follows the selection and the search, a moment after typing stops.
    m_MatchCountTimer.setSingleShot(true);
    // Starting a running timer begins its wait again, so quick typing or a burst of new rows leads
    // to one count, 150 ms after the last of them. A change of the current row does not wait.
    m_MatchCountTimer.setInterval(150);
    connect(&m_MatchCountTimer, &QTimer::timeout, this, &LoggingDisplayWindowController::UpdateMatchCount);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &LoggingDisplayWindowController::UpdateMatchCount);
    connect(&m_Controller, &Controller::rowsChanged, this, [this] { m_MatchCountTimer.start(); });

    // The colours' meaning, always in view.
    m_Legend = c.legend;
    // Comes last because the row takes in the buttons, the jump field and the legend kept above,
    // and the tab order also names the timeline.
    LayOutCommandRow();
}

// Gathers the form's own controls and the builder's in one wrapping row. Adding a widget to a
// group's layout makes the group's box its parent, and the FlowLayout sees only the boxes, so it
// can break the row between groups but not inside one.
void LoggingDisplayWindowController::LayOutCommandRow()
{
    // Three groups that stay whole, the row wrapping between them where the window is narrow
    // or the text large: the commands, the search, the colours' legend.
    auto* row = new QWidget(m_Ui->centralWidget);
    row->setObjectName(QStringLiteral("commandRow"));
    auto* flow = new FlowLayout(row);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto group = [&](std::initializer_list<QWidget*> widgets) {
        auto* box = new QWidget(row);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets) line->addWidget(w);
        flow->addWidget(box);
    };
    group({m_Ui->refreshButton, m_Ui->clearButton, m_FollowButton, m_Ui->saveButton});
    group({m_SearchModeButton, m_Ui->SearchTextField, m_Ui->searchButton, m_PreviousButton, m_FilterButton, m_JumpField});
    group({m_Legend});
    // Index 0 puts the row above the file message and the log row, which were inserted just over
    // the table.
    m_Ui->mainLayout->insertWidget(0, row);

    // Tab follows the screen: the commands, the search, the log row, then the table.
    QWidget* order[] = {m_Ui->refreshButton, m_Ui->clearButton, m_FollowButton, m_Ui->saveButton,
                        m_SearchModeButton, m_Ui->SearchTextField, m_Ui->searchButton, m_PreviousButton,
                        m_FilterButton, m_JumpField, m_LogSelector, m_Timeline,
                        m_Ui->tableView};
    // setTabOrder links two widgets at a time, so the thirteen entries need twelve links, made
    // from front to back. A control moved on the screen has to be moved in this list as well.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    // Tool buttons take no focus by default; here they are commands like the others.
    for (QToolButton* b : {m_FollowButton, m_SearchModeButton, m_FilterButton}) b->setFocusPolicy(Qt::StrongFocus);

    // The search field's clear button: named, like every control.
    for (QToolButton* clear : m_Ui->SearchTextField->findChildren<QToolButton*>()) clear->setAccessibleName(tr("Clear search"));
    for (QAction* clear : m_Ui->SearchTextField->actions()) clear->setText(tr("Clear search"));

    // The window's shortcuts win over the text fields' own keys (Ctrl+End moves a field's
    // cursor, for one).
    for (QWidget* w : {static_cast<QWidget*>(m_Ui->SearchTextField), static_cast<QWidget*>(m_JumpField),
                       static_cast<QWidget*>(m_LogSelector), static_cast<QWidget*>(m_Ui->tableView)})
        w->installEventFilter(this);
}

// Qt sends ShortcutOverride to the focused widget before it tries the shortcuts, and a widget that
// accepts the event keeps the key for itself. Stopping it here unaccepted lets the follow, filter,
// find next and jump shortcuts work from inside a field. All other keys and events go on as usual.
bool LoggingDisplayWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        // m_JumpAction is made in BuildMenus, after these filters are installed, so a null entry
        // has to be skipped.
        for (const QAction* a : {m_Follow, m_FilterAction, m_Ui->actionFindNext, m_JumpAction})
            if (a != nullptr && a->shortcut() == pressed) {
                event->ignore();
                return true; // not taken by the field: the shortcut fires
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

// File and Edit are each inserted before the form's Log menu, and View and Help are appended after
// what is there. Save, Quit, Follow, Filter and Exclude are existing actions shown in a menu as
// well; because the action is shared, its tick, shortcut and enabled state agree wherever it
// appears.
void LoggingDisplayWindowController::BuildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* logMenu = m_Ui->logMenu;

    auto* fileMenu = new QMenu(tr("&File"), this);
    bar->insertMenu(logMenu->menuAction(), fileMenu);
    QAction* open = fileMenu->addAction(tr("&Open…"), this, &LoggingDisplayWindowController::ShowOpenPanel);
    open->setObjectName(QStringLiteral("actionOpen"));
    open->setShortcut(QKeySequence::Open);
    QAction* withKeys = fileMenu->addAction(tr("Open with &Keys…"), this, &LoggingDisplayWindowController::ShowOpenWithKeysDialog);
    withKeys->setObjectName(QStringLiteral("actionOpenWithKeys"));
    QAction* fromStore = fileMenu->addAction(tr("Open from &Store…"), this, &LoggingDisplayWindowController::ShowStoreDialog);
    fromStore->setObjectName(QStringLiteral("actionOpenFromStore"));
    m_RecentMenu = fileMenu->addMenu(tr("Open &Recent"));
    RebuildRecentMenu();
    fileMenu->addSeparator();
    fileMenu->addAction(m_Ui->actionSave);
    fileMenu->addSeparator();
    fileMenu->addAction(m_Ui->actionQuit);

    QAction* previous = new QAction(tr("Find &Previous"), this);
    previous->setObjectName(QStringLiteral("actionFindPrevious"));
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(previous, &QAction::triggered, this, &LoggingDisplayWindowController::FindPrevious);
    logMenu->insertAction(m_Ui->actionQuit, previous);
    logMenu->insertSeparator(m_Ui->actionQuit);
    addAction(previous);

    auto* editMenu = new QMenu(tr("&Edit"), this);
    bar->insertMenu(logMenu->menuAction(), editMenu);
    QAction* copy = editMenu->addAction(tr("&Copy"), this, [this] { CopySelectedRows(false); });
    copy->setObjectName(QStringLiteral("actionCopy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* copyMessage =
        editMenu->addAction(tr("Copy &Message Only"), this, [this] { CopySelectedRows(true); });
    copyMessage->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The table's own: in the search field Ctrl+C copies the field's text.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    copyMessage->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_Ui->tableView->addAction(copy);
    m_Ui->tableView->addAction(copyMessage);

    // Shift+F10, as the menu key, opens the row menu.
    auto* rowMenu = new QAction(tr("Row Menu"), m_Ui->tableView);
    rowMenu->setObjectName(QStringLiteral("actionRowMenu"));
    rowMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    rowMenu->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(rowMenu, &QAction::triggered, this, &LoggingDisplayWindowController::ShowRowMenuFromKeyboard);
    m_Ui->tableView->addAction(rowMenu);

    auto* viewMenu = bar->addMenu(tr("&View"));
    QMenu* logs = viewMenu->addMenu(tr("&Log"));
    const QString names[kLiveChoices] = {tr("&Main"), tr("&Remote"), tr("&Utility"),
                                         tr("&All")};
    for (int i = 0; i < kLiveChoices; ++i)
        logs->addAction(names[i], this, [this, i] {
            m_LogSelector->setCurrentIndex(i);
            ChooseLog(i);
        });
    viewMenu->addAction(m_Follow);
    // Follow keeps a bounded number of rows; how many rings of the log's size is the user's choice.
    QMenu* kept = viewMenu->addMenu(tr("Rows &Kept While Following"));
    // An action group is exclusive by default, so choosing one entry unticks the others. None is
    // ticked when the controller's number is not among the choices.
    m_FollowRings = new QActionGroup(this);
    const QString keptNames[] = {tr("The Ring and &One More"), tr("The Ring and &Three More"),
                                 tr("The Ring and &Fifteen More")};
    for (std::size_t i = 0; i < std::size(kFollowRingChoices); ++i) {
        const int rings = kFollowRingChoices[i];
        QAction* choice = kept->addAction(keptNames[i]);
        choice->setCheckable(true);
        choice->setData(rings);
        choice->setChecked(m_Controller.FollowRings() == rings);
        m_FollowRings->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, rings] {
            m_Controller.SetFollowRings(rings);
            m_Settings.setValue(kFollowRingsKey, rings);
        });
    }
    viewMenu->addAction(m_FilterAction);
    viewMenu->addAction(m_ExcludeAction);
    QAction* highlights = viewMenu->addAction(tr("&Highlight Rules…"), this, &LoggingDisplayWindowController::ShowHighlightRules);
    highlights->setObjectName(QStringLiteral("actionHighlightRules"));
    viewMenu->addSeparator();
    QAction* toggleMark = viewMenu->addAction(tr("Toggle &Mark"), this, &LoggingDisplayWindowController::ToggleMark);
    toggleMark->setObjectName(QStringLiteral("actionToggleMark"));
    toggleMark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* nextMark = viewMenu->addAction(tr("Ne&xt Mark"), this, [this] { GoToMark(+1); });
    nextMark->setObjectName(QStringLiteral("actionNextMark"));
    nextMark->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* previousMark = viewMenu->addAction(tr("Pre&vious Mark"), this, [this] { GoToMark(-1); });
    previousMark->setObjectName(QStringLiteral("actionPreviousMark"));
    previousMark->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    viewMenu->addSeparator();
    QMenu* types = viewMenu->addMenu(tr("&Types"));
    const QString typeNames[4] = {tr("Type &0"), tr("Type &1"), tr("Type &2"),
                                  tr("&Other types")};
    for (int i = 0; i < 4; ++i) {
        m_TypeActions[i] = types->addAction(typeNames[i]);
        m_TypeActions[i]->setCheckable(true);
        m_TypeActions[i]->setChecked(true);
        // Any change builds the whole mask anew from the four ticks: bit 0, 1 or 2 for that type
        // and bit 3 for the others. Type 0 and the other types ticked give 1 | 8 = 9, all four
        // give 15 and none gives 0. Connected after setChecked(true), so that building the menu
        // starts no filtering.
        connect(m_TypeActions[i], &QAction::toggled, this, [this] {
            unsigned mask = 0;
            for (int t = 0; t < 4; ++t)
                if (m_TypeActions[t]->isChecked()) mask |= 1u << t;
            BusyCursor busy;
            m_Controller.SetTypeFilter(mask);
        });
    }
    QAction* jump = viewMenu->addAction(tr("&Jump to Time…"), this, &LoggingDisplayWindowController::ShowJumpField);
    jump->setObjectName(QStringLiteral("actionJump"));
    jump->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    addAction(jump);
    m_JumpAction = jump;
    // The header's menu, for the keyboard.
    QMenu* columns = viewMenu->addMenu(tr("&Columns"));
    columns->setObjectName(QStringLiteral("columnsMenu"));
    // Filled anew at each opening, because the columns depend on the log shown, and their order
    // and visibility can change through the header too.
    connect(columns, &QMenu::aboutToShow, this, [this, columns] {
        columns->clear();
        // -1 means that no column lies under the pointer, so the menu offers moves for all of
        // them.
        FillColumnsMenu(*columns, -1);
        columns->addSeparator();
        columns->addAction(tr("Reset columns"), this, &LoggingDisplayWindowController::ResetColumns);
    });

    QMenu* helpMenu = bar->addMenu(tr("&Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addAction(tr("&Keyboard Shortcuts"), this, &LoggingDisplayWindowController::ShowShortcuts)
        ->setObjectName(QStringLiteral("actionShortcuts"));
    helpMenu->addAction(tr("&About HVX Log Viewer"), this, &LoggingDisplayWindowController::ShowAbout)
        ->setObjectName(QStringLiteral("actionAbout"));
}

QLineEdit* LoggingDisplayWindowController::SearchTextField() const { return m_Ui->SearchTextField; }

QTableView* LoggingDisplayWindowController::TableView() const { return m_Ui->tableView; }

QString LoggingDisplayWindowController::RowCountText() const { return m_RowCount->text(); }

QString LoggingDisplayWindowController::MatchCountText() const { return m_MatchCount->text(); }

// isVisible is also false while the window itself is hidden, so the message reads as empty then.
QString LoggingDisplayWindowController::FileMessage() const { return m_FileMessage->isVisible() ? m_FileMessage->text() : QString(); }

// Runs on each reset, insertion and removal in the controller, so commands that change the rows
// need no call of their own. With 120 rows shown and 30 hidden it reads "120 rows, 30 hidden by
// the filters"; with none hidden the second part is left out.
void LoggingDisplayWindowController::UpdateRowCount()
{
    const int rows = m_Controller.rowCount();
    // Two source texts, so that the text is right without a translation too; each is a plural
    // of its own for the languages that have more forms.
    const int hidden = m_Controller.HiddenRowCount();
    QString text;
    if (hidden > 0)
        text = rows == 1 ? tr("%n row, %1 hidden by the filters", nullptr, rows).arg(hidden)
                         : tr("%n rows, %1 hidden by the filters", nullptr, rows).arg(hidden);
    else
        text = rows == 1 ? tr("%n row", nullptr, rows) : tr("%n rows", nullptr, rows);
    m_RowCount->setText(text);
}

// The text is worded for the selected row, so it has to be refreshed after the selection moves as
// well as after the search or the rows change.
void LoggingDisplayWindowController::UpdateMatchCount()
{
    m_MatchCount->setText(m_Controller.MatchCountText(m_TableAdapter->SelectedRow()));
}

QString LoggingDisplayWindowController::TermsHelpText()
{
    return tr("Terms: words between operators are one phrase; AND, OR, NOT (in capitals) and "
              "parentheses join them; quotes make a phrase of anything.\n"
              "jam AND NOT feeder\n"
              "paper jam OR \"NOT ready\"\n"
              "(jam OR skew) AND feeder");
}

// Shows the controller's verdict on the search: an invalid one turns the field red with the error
// as its tip, and a valid one clears both. It must follow a change of mode as well as of text,
// because a lone "[" is an error as a regular expression but an ordinary character in plain text.
void LoggingDisplayWindowController::UpdateSearchFieldState()
{
    QLineEdit* field = m_Ui->SearchTextField;
    if (m_Controller.SearchIsValid()) {
        field->setStyleSheet(QString());
        field->setToolTip(m_Controller.CurrentSearchMode() == Controller::SearchMode::Terms ? TermsHelpText()
                                                                                            : QString());
    } else {
        field->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd0d0; color: #000000; }"));
        field->setToolTip(m_Controller.SearchError());
    }
}

// Finds the name in the selector by the number of the current file log, so after opening files
// RebuildLogSelector has to run first. When the number is not found, the name is left empty.
void LoggingDisplayWindowController::UpdateTitle()
{
    const bool files = m_Controller.CurrentLogChoice() == Controller::LogChoice::Files;
    const int shown = m_LogSelector->findData(m_Controller.CurrentFileLog());
    setWindowTitle(files ? tr("HVX Log Viewer — %1").arg(shown >= 0 ? m_LogSelector->itemText(shown) : QString())
                         : tr("HVX Log Viewer"));
    // Files are never changed.
    m_Ui->clearButton->setEnabled(!files);
    m_Ui->actionClear->setEnabled(!files);
    m_Follow->setEnabled(!files);
}

// Positions 0 to 3 are the live logs and carry no data. A file entry carries a number: below the
// count of logs for a single one, equal to it for all merged, and above it for one archive. Two
// archives of two logs each give 0 to 3 for the logs, 5 and 6 for the archives and 4 for All
// files. ChooseLog and LogIdentity rely on this numbering.
void LoggingDisplayWindowController::RebuildLogSelector()
{
    m_LogSelector->clear();
    m_LogSelector->addItems({tr("Main"), tr("Remote"), tr("Utility"), tr("All")});
    // A file choice's data is its index for the controller's SetFileLog.
    const QStringList& names = m_Controller.FileLogNames();
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) m_LogSelector->addItem(names[i], i);
    // Each archive's members merged; one archive alone is what All files would show.
    const auto& groups = m_Controller.FileGroups();
    if (groups.size() == 1 && static_cast<int>(groups[0].logs.size()) == count) {
        m_LogSelector->addItem(tr("All (%1)").arg(groups[0].name), count);
    } else {
        for (std::size_t g = 0; g < groups.size(); ++g)
            m_LogSelector->addItem(tr("All (%1)").arg(groups[g].name), count + 1 + static_cast<int>(g));
        if (count > 1) m_LogSelector->addItem(tr("All files"), count);
    }
    const bool files = m_Controller.CurrentLogChoice() == Controller::LogChoice::Files;
    // File entries are found by their number, since archives are listed before All files and
    // position and number differ. A live choice's value is its position.
    m_LogSelector->setCurrentIndex(files ? m_LogSelector->findData(m_Controller.CurrentFileLog())
                                         : static_cast<int>(m_Controller.CurrentLogChoice()));
}

// A header layout fits only the set of columns it was saved with, so each set has a key of its
// own: window/header, window/headerWithSource or, with stations, window/headerWithSourceStation.
QString LoggingDisplayWindowController::HeaderStateKey() const
{
    return kHeaderKey + (m_Controller.ColumnIdentifiers().contains(QLatin1StringView(Controller::kSourceColumn)) ? QStringLiteral("WithSource") : QString()) +
           (m_Controller.ColumnIdentifiers().contains(QLatin1StringView(Controller::kStationColumn))
                ? QStringLiteral("Station")
                : QString());
}

// Uses the key of the columns shown now, so it must be called before SetColumnIdentifiers;
// afterwards the old layout would be stored for the new columns.
void LoggingDisplayWindowController::SaveHeaderState()
{
    m_Settings.setValue(HeaderStateKey(), m_Ui->tableView->horizontalHeader()->saveState());
}

// Falls back to the default widths when nothing is stored for these columns yet, or when Qt
// rejects the stored bytes.
void LoggingDisplayWindowController::RestoreHeaderState()
{
    const QByteArray state = m_Settings.value(HeaderStateKey()).toByteArray();
    if (state.isEmpty() || !m_Ui->tableView->horizontalHeader()->restoreState(state)) ApplyDefaultWidths();
}

// Shows the log at a position of the selector and brings the columns, title, match count and marks
// in line with it. The All entries get a Source column in front, and merged files that have
// stations get a Station column before that.
void LoggingDisplayWindowController::ChooseLog(int index)
{
    BusyCursor busy;
    // With three file logs, position 5 carries number 1, a single log. Number 3 is all files and 4
    // or more an archive; neither is below the count of names, so both are merges. A live entry
    // gives -1 and is not.
    const int file = index >= kLiveChoices ? m_LogSelector->itemData(index).toInt() : -1;
    const bool mergesFiles = file >= m_Controller.FileLogNames().size();
    const bool wantsSource = index == static_cast<int>(Controller::LogChoice::All) || mergesFiles;
    QStringList columns = m_Ui->tableView->property("columnIdentifiers").toStringList();
    if (wantsSource) columns.prepend(QString::fromLatin1(Controller::kSourceColumn));
    if (mergesFiles && m_Controller.FilesHaveStations())
        columns.prepend(QString::fromLatin1(Controller::kStationColumn));
    if (columns != m_Controller.ColumnIdentifiers()) {
        // Save, switch and restore have to stay in this order, because the settings key is worked
        // out from the columns in force. With unchanged columns all three are skipped, and the
        // header stays as the user left it.
        SaveHeaderState();
        m_Controller.SetColumnIdentifiers(columns);
        RestoreHeaderState();
    }
    if (index < kLiveChoices) {
        m_Controller.SetLogChoice(static_cast<Controller::LogChoice>(index));
        ShowFileMessage(QString()); // about files opened, not the live logs
    } else {
        m_Controller.SetFileLog(file);
        // Asked after SetFileLog, since the number belongs to the merge just made.
        if (const int left = m_Controller.LogsLeftOut(); left > 0)
            statusBar()->showMessage(tr("%1 merges the first %2 logs; %3 more are shown on their own")
                                         .arg(m_LogSelector->itemText(index))
                                         .arg(Controller::kMostMergedLogs)
                                         .arg(left));
    }
    UpdateTitle();
    UpdateMatchCount();
    // The controller must have switched already, as LogIdentity is built from its current choice.
    m_MarkKeeping.Show(LogIdentity());
}

// Gives the name under which the marks are kept, so equal text brings back the same marks. Live
// logs give "live 0" to "live 3". Files give the open paths, one per line, and then the log's
// name, so a file opened on its own and the same file opened with others have separate marks.
QString LoggingDisplayWindowController::LogIdentity() const
{
    if (m_Controller.CurrentLogChoice() != Controller::LogChoice::Files)
        return QStringLiteral("live ") + QString::number(static_cast<int>(m_Controller.CurrentLogChoice()));
    const QStringList& names = m_Controller.FileLogNames();
    const int file = m_Controller.CurrentFileLog();
    // An archive's merge by its name; all files merged as they always were.
    const auto& groups = m_Controller.FileGroups();
    // Undoes the numbering of RebuildLogSelector: with four logs, number 6 gives 6 - 4 - 1 = 1,
    // the second archive. For single logs and all files the difference is negative, and max keeps
    // it from becoming a huge unsigned number; the group is not used then.
    const auto group = static_cast<std::size_t>(std::max<qsizetype>(file - names.size() - 1, 0));
    const QString member = file >= 0 && file < names.size()               ? names[file]
                           : file > names.size() && group < groups.size() ? QStringLiteral("*all of* ") + groups[group].name
                                                                          : QStringLiteral("*all*");
    return QStringLiteral("files ") + m_OpenFiles.join(u'\n') + u'\n' + member;
}

void LoggingDisplayWindowController::ToggleMark()
{
    // The current row (the keyboard's), else the selected one.
    const QModelIndex current = m_Ui->tableView->currentIndex();
    const int row = current.isValid() ? current.row() : m_TableAdapter->SelectedRow();
    if (row < 0) {
        statusBar()->showMessage(tr("Select an entry to mark"), 4000);
        return;
    }
    m_MarkKeeping.Toggle(row);
    // The mark has been toggled in either case; what can fail is keeping it for a later run.
    if (!m_MarkKeeping.Saved()) ReportSettingsNotSaved(tr("The marks"));
}

void LoggingDisplayWindowController::ReportSettingsNotSaved(const QString& what)
{
    statusBar()->showMessage(tr("%1 could not be saved to %2; they hold for this run only")
                                 .arg(what, QDir::toNativeSeparators(m_Settings.fileName())));
}

// direction is +1 for the next mark and -1 for the previous one, starting from the current row or
// else the selected one. When no row is found, the message tells apart a log without marks and one
// whose marked entries are not shown.
void LoggingDisplayWindowController::GoToMark(int direction)
{
    const QModelIndex current = m_Ui->tableView->currentIndex();
    const int row =
        m_Controller.NextMarkedRow(current.isValid() ? current.row() : m_TableAdapter->SelectedRow(), direction);
    if (row < 0) {
        statusBar()->showMessage(m_Controller.HasMarks() ? tr("No marked entry is shown") : tr("No marks (Ctrl+M marks an entry)"), 4000);
        return;
    }
    m_TableAdapter->ScrollToAndSelectRow(row);
}

void LoggingDisplayWindowController::RefreshLogging()
{
    BusyCursor busy;
    m_Controller.RefreshLogging();
    UpdateMatchCount();
}

// Cancel is both the default and the Escape button, so a stray Return or Escape clears nothing.
// Saving first only opens the save panel, and the clearing then waits in the callback. Files are
// turned away at the start, as there is nothing of theirs to clear.
void LoggingDisplayWindowController::ClearLogging()
{
    if (m_Controller.CurrentLogChoice() == Controller::LogChoice::Files) return;
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("clearConfirmation"));
    box.setWindowTitle(windowTitle());
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("Clear the main, remote and utility logs? Their entries are gone for every program."));
    QPushButton* saveFirst = box.addButton(tr("Save first…"), QMessageBox::ActionRole);
    QPushButton* clear = box.addButton(tr("Clear"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // The logs are read again while still held, so that the table shows them emptied.
    const auto clearLogs = [this] {
        BusyCursor busy;
        Model::ClearLogsCommand(m_Controller.Sources(), m_Controller.TableView()).Run([this] { m_Controller.RefreshLogging(); });
    };
    if (box.clickedButton() == clear) {
        clearLogs();
    } else if (box.clickedButton() == saveFirst) {
        // Cancelling the panel does not run the callback, so the logs stay then too. clearLogs is
        // captured by value, because this method has returned long before the callback runs.
        RunSavePanel([clearLogs](bool saved) {
            if (saved) clearLogs(); // otherwise the export said what failed; the logs stay
        });
    }
}

void LoggingDisplayWindowController::SaveLogToFile() { RunSavePanel({}); }

// Opens the panel and returns at once. after may be empty; otherwise it runs when a file was
// chosen and is told whether the export worked.
void LoggingDisplayWindowController::RunSavePanel(const std::function<void(bool saved)>& after)
{
    // Read once, here, so the proposed name is made from the time of the command and not from the
    // time of saving.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    auto* panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilters({tr("Zip archives (*.zip)"), tr("All files (*)")});
    // A name typed without an ending gets this one: "logs" is saved as "logs.zip".
    panel->setDefaultSuffix(QStringLiteral("zip"));
    // The folder saved to last, else the home folder: a viewer started from a menu has "/"
    // as its working folder.
    QString folder = m_Settings.value(kSaveFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    panel->setDirectory(folder);
    panel->selectFile(Model::LogArchiveExport::ProposedFileName(now));
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this, [this, after](const QString& path) {
        bool saved = false;
        {
            // The inner block ends the wait cursor before the callback is run.
            BusyCursor busy;
            saved = Model::ExportLogsCommand(m_Controller.Sources(), m_Controller.TableView()).Run(path);
        }
        if (saved) {
            // Only a successful export changes the remembered folder, so a place that could not be
            // written to is not proposed next time.
            m_Settings.setValue(kSaveFolderKey, QFileInfo(path).absolutePath());
            statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
        }
        if (after) after(saved);
    });
    panel->open();
}

void LoggingDisplayWindowController::SearchBtn()
{
    m_Controller.SelectNextMatchingSearch();
    UpdateMatchCount();
}

void LoggingDisplayWindowController::FindPrevious()
{
    m_Controller.SelectPreviousMatchingSearch();
    UpdateMatchCount();
}

// The controller takes the text at once and the field's colour follows it, while the count waits
// for the timer, so that fast typing does not count the matches again for each letter.
void LoggingDisplayWindowController::controlTextDidChange(const QString&)
{
    // The field's current text, whichever control sent the notice.
    m_Controller.SetSearchString(m_Ui->SearchTextField->text());
    UpdateSearchFieldState();
    m_MatchCountTimer.start();
}

void LoggingDisplayWindowController::FocusSearchField()
{
    m_Ui->SearchTextField->setFocus(Qt::ShortcutFocusReason);
    m_Ui->SearchTextField->selectAll();
}

void LoggingDisplayWindowController::CopySelectedRows(bool messageOnly)
{
    const std::vector<int> rows = m_TableAdapter->SelectedRows();
    // With nothing selected the clipboard keeps what it held.
    if (rows.empty()) return;
    QGuiApplication::clipboard()->setText(m_Controller.CopyText(rows, messageOnly));
}

// at is in the viewport's coordinates, and below the last row no menu opens. An unselected row is
// selected first, while a click inside a larger selection keeps it, so that Copy takes all the
// selected rows.
void LoggingDisplayWindowController::ShowRowMenu(const QPoint& at)
{
    QTableView* table = m_Ui->tableView;
    const int row = table->rowAt(at.y());
    if (row < 0) return;
    if (!table->selectionModel()->isRowSelected(row, QModelIndex())) table->selectRow(row);
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, [this] { CopySelectedRows(false); });
    menu.addAction(tr("Copy message only"), this, [this] { CopySelectedRows(true); });
    menu.addSeparator();
    // Read before the menu opens and captured by value: exec runs an event loop, in which
    // following may add or drop rows, and the row number could then mean another entry.
    const QString thread = m_Controller.EntryThreadOfRow(row);
    menu.addAction(tr("Filter to this thread"), this, [this, thread] {
        BusyCursor busy;
        m_Controller.SetThreadFilter(thread);
    });
    if (!m_Controller.ThreadFilter().isEmpty())
        menu.addAction(tr("Show all threads"), this, [this] {
            BusyCursor busy;
            m_Controller.SetThreadFilter(QString());
        });
    menu.exec(table->viewport()->mapToGlobal(at));
}

void LoggingDisplayWindowController::ShowRowMenuFromKeyboard()
{
    // At the current row, in its first shown cell.
    QTableView* table = m_Ui->tableView;
    const QModelIndex current = table->currentIndex();
    const int row = current.isValid() ? current.row() : m_TableAdapter->SelectedRow();
    if (row < 0) return;
    const int column = table->horizontalHeader()->logicalIndex(0);
    const QRect cell = table->visualRect(table->model()->index(row, std::max(column, 0)));
    // ShowRowMenu finds the row again from the height alone, so the point lies at the middle of
    // the cell's height. The 4 pixels only set the menu in from the cell's edge.
    ShowRowMenu(QPoint(cell.left() + 4, cell.center().y()));
}

void LoggingDisplayWindowController::ResetColumns()
{
    // Every column shown, in the layout's order, at the widths that fit its usual text.
    QHeaderView* header = m_Ui->tableView->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        header->setSectionHidden(c, false);
        // After step c the places 0 to c are right and later moves do not disturb them. Columns
        // shown as 2, 0, 1 become 0, 2, 1 at c = 0 and 0, 1, 2 at c = 1.
        header->moveSection(header->visualIndex(c), c);
    }
    ApplyDefaultWidths();
    SaveHeaderState();
}

QString LoggingDisplayWindowController::ShortcutsText()
{
    // Written by hand and not read from the actions, so a shortcut changed elsewhere has to be
    // changed here too.
    const struct {
        const char* keys;
        const char* what;
    } shortcuts[] = {
        {"F5", QT_TR_NOOP("Refresh")},
        {"Ctrl+End", QT_TR_NOOP("Follow")},
        {"Ctrl+O", QT_TR_NOOP("Open files")},
        {"Ctrl+S", QT_TR_NOOP("Save all logs as a zip archive")},
        {"Ctrl+F", QT_TR_NOOP("Search")},
        {"F3, Shift+F3", QT_TR_NOOP("Find next, previous")},
        {"Ctrl+L", QT_TR_NOOP("Filter to the search")},
        {"Ctrl+Shift+L", QT_TR_NOOP("Exclude the matches")},
        {"Ctrl+M", QT_TR_NOOP("Mark the entry, or take the mark off")},
        {"F2, Shift+F2", QT_TR_NOOP("Next, previous mark")},
        {"Ctrl+G", QT_TR_NOOP("Jump to a time")},
        {"Ctrl+C", QT_TR_NOOP("Copy the selected rows")},
        {"Shift+F10", QT_TR_NOOP("The row's menu")},
    };
    // QKeySequence gives the keys in the platform's spelling. "F3, Shift+F3" is read as a sequence
    // of two strokes and written back with a comma, so one entry can list two shortcuts.
    // QT_TR_NOOP only marks the words for translation; tr looks them up here.
    QString text;
    for (const auto& s : shortcuts)
        text += QKeySequence(QString::fromLatin1(s.keys)).toString(QKeySequence::NativeText) + u'\t' + tr(s.what) + u'\n';
    return text.trimmed();
}

void LoggingDisplayWindowController::ShowShortcuts()
{
    // Lives on the heap because open returns at once; the box deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, tr("Keyboard Shortcuts"), ShortcutsText(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("shortcutsBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void LoggingDisplayWindowController::ShowAbout()
{
    const QString version = QCoreApplication::applicationVersion().isEmpty() ? tr("unknown")
                                                                             : QCoreApplication::applicationVersion();
    auto* box = new QMessageBox(QMessageBox::NoIcon, tr("About HVX Log Viewer"),
                                tr("HVX Log Viewer %1\nShows, searches and saves the HVX logs.").arg(version),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void LoggingDisplayWindowController::ShowHeaderMenu(const QPoint& at)
{
    QHeaderView* header = m_Ui->tableView->horizontalHeader();
    QMenu menu(this);
    // A point past the last column gives -1, and the menu then has the same Move submenus as the
    // one for the keyboard.
    FillColumnsMenu(menu, header->logicalIndexAt(at));
    menu.addSeparator();
    menu.addAction(tr("Reset columns"), this, &LoggingDisplayWindowController::ResetColumns);
    menu.exec(header->mapToGlobal(at));
}

// clicked is a logical column or -1. Logical numbers name the model's columns and visual ones
// their places on the screen; hiding takes the first kind and moveSection the second, so the two
// must not be mixed. Each change is stored at once, under the key of the columns shown.
void LoggingDisplayWindowController::FillColumnsMenu(QMenu& menu, int clicked)
{
    QHeaderView* header = m_Ui->tableView->horizontalHeader();
    const auto title = [this](int c) { return m_Controller.headerData(c, Qt::Horizontal).toString(); };
    for (int c = 0; c < m_Controller.columnCount(); ++c) {
        QAction* a = menu.addAction(title(c));
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(c));
        // The last column shown stays.
        a->setEnabled(header->isSectionHidden(c) || header->count() - header->hiddenSectionCount() > 1);
        connect(a, &QAction::toggled, this, [this, header, c](bool shown) {
            header->setSectionHidden(c, !shown);
            SaveHeaderState();
        });
    }
    const auto move = [this, header](int visual, int to) {
        header->moveSection(visual, to);
        SaveHeaderState();
    };
    menu.addSeparator();
    if (clicked >= 0) {
        // The column under the pointer one place left or right (dragging works too).
        const int visual = header->visualIndex(clicked);
        QAction* left = menu.addAction(tr("Move Left"), this, [move, visual] { move(visual, visual - 1); });
        left->setEnabled(visual > 0);
        QAction* right = menu.addAction(tr("Move Right"), this, [move, visual] { move(visual, visual + 1); });
        right->setEnabled(visual + 1 < header->count());
        return;
    }
    // From the keyboard: any column, in the order shown.
    QMenu* left = menu.addMenu(tr("Move &Left"));
    QMenu* right = menu.addMenu(tr("Move &Right"));
    // Columns shown as B, A, C are listed in that order in both submenus, with B disabled under
    // Move Left and C disabled under Move Right.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        left->addAction(title(c), this, [move, visual] { move(visual, visual - 1); })->setEnabled(visual > 0);
        right->addAction(title(c), this, [move, visual] { move(visual, visual + 1); })->setEnabled(visual + 1 < header->count());
    }
}

// Keeps the action's tick and the controller's state together, whichever side asks first. A call
// that differs from the tick only sets the tick, and the toggled signal then calls again with both
// equal, so the work is done once.
void LoggingDisplayWindowController::SetFollowing(bool on)
{
    if (m_Follow->isChecked() != on) {
        m_Follow->setChecked(on); // comes back here through toggled
        return;
    }
    {
        BusyCursor busy;
        m_Controller.SetFollowing(on && m_Controller.CurrentLogChoice() != Controller::LogChoice::Files);
    }
    UpdateFollowDropped();
    // What counts is whether the controller really follows, not what was asked. If it did not
    // start, for instance because files are shown, the timer stays off and the tick is taken back,
    // which calls this method once more with false.
    if (m_Controller.IsFollowing()) {
        m_FollowTimer.start();
        m_Ui->tableView->scrollToBottom();
    } else {
        m_FollowTimer.stop();
        if (on) m_Follow->setChecked(false);
    }
}

// The position is read before the step, because new rows move the end away and the view would no
// longer count as being at the bottom. A user who has scrolled up to read is left there.
void LoggingDisplayWindowController::FollowStep()
{
    const bool atBottom = m_TableAdapter->IsAtBottom();
    if (m_Controller.FollowStep() > 0 && atBottom) m_Ui->tableView->scrollToBottom();
    UpdateFollowDropped();
}

void LoggingDisplayWindowController::UpdateFollowDropped()
{
    // Once following stops the number is taken as 0, so the label goes away even if rows were
    // dropped before.
    const std::uint64_t dropped = m_Controller.IsFollowing() ? m_Controller.FollowDroppedRows() : 0;
    m_FollowDropped->setVisible(dropped > 0);
    m_FollowDropped->setText(dropped > 0 ? tr("%1 oldest rows dropped while following").arg(dropped) : QString());
}

QString LoggingDisplayWindowController::FollowDroppedText() const { return m_FollowDropped->text(); }

// Finds a menu entry by the number stored as its data; nullptr for a number that is not offered.
QAction* LoggingDisplayWindowController::FollowRingsAction(int rings) const
{
    for (QAction* a : m_FollowRings->actions())
        if (a->data().toInt() == rings) return a;
    return nullptr;
}

void LoggingDisplayWindowController::ShowJumpField()
{
    m_JumpField->show();
    m_JumpField->setFocus(Qt::ShortcutFocusReason);
    m_JumpField->selectAll();
}

// Returns whether the text could be read as a time, so also true when no entry lies that late. The
// field stays open in that case, as it does after unreadable text, for another try; only a jump
// that reached a row hides it.
bool LoggingDisplayWindowController::JumpToTypedTime()
{
    const QString text = m_JumpField->text().trimmed();
    // The grammar hvx-log-cat's --since reads: a time of day alone is on the first row's day.
    const std::int64_t firstDay = m_Controller.rowCount() > 0 ? m_Controller.TimeOfRow(0)
                                                              : QDateTime::currentMSecsSinceEpoch() * 1000;
    // firstDay is in microseconds, hence the factor 1000 on the clock's milliseconds. If the first
    // row is from a Monday, 14:30 typed on Wednesday means 14:30 on that Monday.
    const auto when = HVX::StringFormat::ParseTimeInput(text.toStdString(), firstDay);
    if (!when) {
        m_JumpField->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd0d0; color: #000000; }"));
        m_JumpField->setToolTip(tr("Not a time: write ") + JumpHelp());
        return false;
    }
    // Takes away the red left by an earlier unreadable text, even if no entry is found below.
    m_JumpField->setStyleSheet(QString());
    m_JumpField->setToolTip(tr("Jump to the first entry at or after this time (Return): ") + JumpHelp());
    const int row = m_Controller.FirstRowAtOrAfter(when->begin);
    if (row < 0) {
        statusBar()->showMessage(tr("No entry at or after %1").arg(text), 5000);
        return true;
    }
    m_TableAdapter->ScrollToAndSelectRow(row);
    // This second scroll puts the row at the top, so that the entries following the chosen time
    // fill the view.
    m_Ui->tableView->scrollTo(m_Proxy.index(row, 0), QAbstractItemView::PositionAtTop);
    m_Ui->tableView->setFocus();
    m_JumpField->hide();
    return true;
}

void LoggingDisplayWindowController::ShowOpenPanel()
{
    auto* panel = new QFileDialog(this, tr("Open Log Files"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& paths) { OpenFiles(paths); });
    panel->open();
}

// An empty message hides the label, so that it takes no room above the table.
void LoggingDisplayWindowController::ShowFileMessage(const QString& message)
{
    m_FileMessage->setText(message);
    m_FileMessage->setVisible(!message.isEmpty());
}

bool LoggingDisplayWindowController::OpenFiles(const QStringList& paths)
{
    // A null pointer means that each file is read with the keys remembered for it, if there are
    // any.
    return OpenFilesWith(paths, nullptr);
}

// Reads all paths into one set of logs, which takes the place of what was shown. If no path gives
// a log, the result is false and only the message changes. If some fail, the others are shown and
// the problems are listed above the table.
bool LoggingDisplayWindowController::OpenFilesWith(const QStringList& paths, const Model::GivenKeys* keysGiven)
{
    if (paths.isEmpty()) return false;
    Model::FileLogs files;
    QStringList errors;
    QStringList read;
    std::vector<Controller::FileGroup> archives; // files of several logs, each merged on its own
    {
        BusyCursor busy;
        for (const QString& path : paths) {
            // The logs a path adds are found by comparing sizes: 2 before and 5 after make an
            // archive of logs 2, 3 and 4. A path that adds a single log forms no group.
            const int before = static_cast<int>(files.logs.size());
            QString error;
            std::vector<HVX::Logging::Sources::KeyCandidate> keys;
            // Keys passed in apply to all the paths; otherwise each path has its own. Keys that
            // cannot be made are reported, but the file is still tried.
            const auto given = keysGiven != nullptr ? std::optional<Model::GivenKeys>(*keysGiven) : m_FileKeys.For(path);
            if (given && !Model::MakeGivenKeys(*given, keys, error))
                errors << tr("%1: the keys it was opened with: %2").arg(path, error); // read with the known ones
            // Paths are kept absolute, and only those that worked, because the list becomes
            // m_OpenFiles and the recent files, which have to hold whatever the working folder is.
            if (Model::ReadLogFile(path, keys, files, error))
                read << QFileInfo(path).absoluteFilePath();
            else
                errors << error;
            if (static_cast<int>(files.logs.size()) - before > 1) {
                Controller::FileGroup archive{QFileInfo(path).fileName(), {}};
                for (int log = before; log < static_cast<int>(files.logs.size()); ++log) archive.logs.push_back(log);
                archives.push_back(std::move(archive));
            }
        }
    }
    const QStringList problems = errors + files.problems;
    if (files.logs.empty()) {
        ShowFileMessage(problems.join(u'\n'));
        return false;
    }
    // Following ends before the files replace the live log: unticking runs SetFollowing(false)
    // right here.
    m_Follow->setChecked(false);
    // ChooseLog adds the Station column only together with Source, so testing for Source is enough
    // to know that the columns must go back to the basic ones.
    const bool source = m_Controller.ColumnIdentifiers().contains(QLatin1StringView(Controller::kSourceColumn));
    if (source) {
        SaveHeaderState();
        m_Controller.SetColumnIdentifiers(m_Ui->tableView->property("columnIdentifiers").toStringList());
        RestoreHeaderState();
    }
    // The logs and the archives are moved out here and must not be read afterwards.
    m_Controller.ShowFileLogs(std::move(files.logs), files.names, files.stations, std::move(archives));
    ShowFileMessage(problems.join(u'\n'));
    // The selector comes before the title, which takes its name from there, and m_OpenFiles before
    // LogIdentity, which builds the marks' key from it.
    RebuildLogSelector();
    UpdateTitle();
    m_OpenFiles = read;
    m_MarkKeeping.Show(LogIdentity());
    AddRecentFiles(read);
    // A file still being indexed is shown from its start, and its newest rows once the index
    // reached them (unless the user went elsewhere meanwhile).
    const std::vector<FileLineIndex::Progress> progress = m_Controller.IndexProgress();
    m_EndWhenIndexed = std::any_of(progress.begin(), progress.end(),
                                   [](const FileLineIndex::Progress& p) { return p.state == FileLineIndex::State::Indexing; });
    if (m_EndWhenIndexed)
        m_Ui->tableView->scrollToTop();
    else
        m_Ui->tableView->scrollToBottom();
    // No progress means that no file has an index to watch. Otherwise the timer is started even
    // when the indexing is already done, because IndexStep also notices files that changed on
    // disk.
    if (progress.empty()) {
        m_IndexTimer.stop();
        m_IndexProgress->hide();
    } else {
        m_IndexTimer.start();
        // Called by hand once, so that the label has its figures now and not a timer interval
        // later.
        IndexStep();
        // A file indexed in a moment goes to its newest rows at once, not a step later.
        if (m_EndWhenIndexed) QTimer::singleShot(kFirstIndexStepMs, this, &LoggingDisplayWindowController::IndexStep);
    }
    return true;
}

namespace {

// Decimal gigabytes with two digits: 1536000000 bytes give "1.54".
QString Gigabytes(std::uint64_t bytes) { return QString::number(static_cast<double>(bytes) / 1e9, 'f', 2); }

} // namespace

// One poll of the indexed files: takes in new rows, sums up the state of all files in one label,
// and deals with the end of the indexing and with files changed on disk. As in FollowStep, the
// position is read before rows are added.
void LoggingDisplayWindowController::IndexStep()
{
    const bool atBottom = m_TableAdapter->IsAtBottom();
    const int added = m_Controller.IndexStep();
    const std::vector<FileLineIndex::Progress> progress = m_Controller.IndexProgress();
    std::uint64_t bytes = 0, size = 0, lines = 0;
    double seconds = 0;
    bool indexing = false;
    QStringList failures;
    for (const FileLineIndex::Progress& p : progress) {
        bytes += p.bytes;
        // Takes the larger number, so that a file read past its noted size does not show more
        // bytes done than there are in all.
        size += std::max(p.fileSize, p.bytes);
        lines += p.lines;
        // The longest time is taken, not the sum. 2 GB in 2 s and 4 GB in 4 s are shown as 6 GB
        // over 4 s, which is 1.50 GB/s.
        seconds = std::max(seconds, p.seconds);
        indexing = indexing || p.state == FileLineIndex::State::Indexing;
        if (p.state == FileLineIndex::State::Failed) failures << QString::fromStdString(p.error);
        if (p.state == FileLineIndex::State::Full) failures << tr("only the first %L1 lines are shown").arg(p.lines);
    }
    // Before any time has been measured the rate stays empty, which avoids a division by zero.
    const QString rate = seconds > 0 ? Gigabytes(static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds)) : QString();
    QString text = indexing ? tr("Indexing: %1 of %2 GB, %L3 lines, %4 GB/s").arg(Gigabytes(bytes), Gigabytes(size)).arg(lines).arg(rate)
                            : tr("Indexed: %1 GB, %L2 lines in %3 s").arg(Gigabytes(bytes)).arg(lines).arg(seconds, 0, 'f', 1);
    if (!failures.isEmpty()) text += QStringLiteral("; ") + failures.join(QStringLiteral("; "));
    m_IndexProgress->setText(text);
    m_IndexProgress->setVisible(!progress.empty());
    // Happens once, on the first step that finds no file still being indexed. A top row of 0 or
    // less means the user has not scrolled away from the start, so the view may go to the newest
    // rows.
    if (m_EndWhenIndexed && !indexing) {
        m_EndWhenIndexed = false;
        if (m_TableAdapter->TopRow() <= 0) m_Ui->tableView->scrollToBottom();
    } else if (added > 0 && atBottom && !m_EndWhenIndexed) {
        // Held off while m_EndWhenIndexed is set, so that a view meant to stay at the start does
        // not run after the end as rows come in.
        m_Ui->tableView->scrollToBottom();
    }
    const QStringList changed = m_Controller.ChangedFiles();
    if (!changed.isEmpty()) {
        statusBar()->showMessage(tr("%1 shrank or was replaced on disk; read again").arg(changed.join(QStringLiteral(", "))), 8000);
        // The whole set is read again with the remembered keys. If none of it can be read, the
        // timer stops, or the same attempt would be repeated every 200 ms.
        if (!OpenFiles(m_OpenFiles)) m_IndexTimer.stop();
    }
}

// Each path is taken out before it goes to the front, so none is listed twice. Opening A and B
// with B, C remembered gives A, B, C and then B, A, C: the last path opened comes first.
void LoggingDisplayWindowController::AddRecentFiles(const QStringList& paths)
{
    QStringList recent = m_Settings.value(kRecentKey).toStringList();
    for (const QString& path : paths) {
        recent.removeAll(path);
        recent.prepend(path);
    }
    while (recent.size() > kMostRecentFiles) recent.removeLast();
    m_Settings.setValue(kRecentKey, recent);
    RebuildRecentMenu();
}

void LoggingDisplayWindowController::RebuildRecentMenu()
{
    m_RecentMenu->clear();
    const QStringList recent = m_Settings.value(kRecentKey).toStringList();
    for (const QString& path : recent) m_RecentMenu->addAction(path, this, [this, path] { OpenFiles({path}); });
    // With no recent files the menu is disabled rather than opening empty.
    m_RecentMenu->setEnabled(!recent.isEmpty());
}

// One URL that is not a local file refuses the whole drag. The test for an empty list is needed
// because all_of is true for one.
void LoggingDisplayWindowController::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void LoggingDisplayWindowController::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    OpenFiles(paths);
}

// The header is stored under the key of the columns shown at closing; the layout of another set
// was stored when ChooseLog or OpenFilesWith left it.
void LoggingDisplayWindowController::closeEvent(QCloseEvent* event)
{
    m_Settings.setValue(kGeometryKey, saveGeometry());
    SaveHeaderState();
    QMainWindow::closeEvent(event);
}

} // namespace HVX::LogViewer::App
