#pragma once

#include "LogViewer/App/FileKeyMemory.h"
#include "LogViewer/App/MarkKeeping.h"
#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/App/QtLoggingTableView.h"
#include "LogViewer/Model/StoreLogReader.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSettings;
class QToolButton;

namespace Ui {
class LoggingDisplayWindow;
}

namespace HVX::LogViewer::Model {
class LoggingTableViewController;
}

namespace HVX::LogViewer::App {

class TimelineStrip;

// The viewer's window: the table of the chosen log (main by default, opened at its newest
// entry), the log selector, the search field with its mode menu, the timeline strip and the
// commands refresh, follow, clear, save, open, find next and previous, filter, jump to time
// and copy (buttons, menu entries and shortcuts), each passed to the table controller.
// Blocking commands show a busy cursor. The window's size and position, the columns and the
// recent files are kept in settings. controller and settings are not owned and must outlive
// the window.
class LoggingDisplayWindowController : public QMainWindow {
    Q_OBJECT

public:
    LoggingDisplayWindowController(Model::LoggingTableViewController& controller, QSettings& settings,
                                   QWidget* parent = nullptr);
    ~LoggingDisplayWindowController() override;

    Model::LoggingTableViewController& myLoggingTableViewController() const { return m_Controller; }
    QLineEdit* SearchTextField() const;
    QTableView* TableView() const;
    // The status bar's text: the number of rows (and of rows the filters hide).
    QString RowCountText() const;
    // The status bar's match count ("match 12 of 340"), empty without a search.
    QString MatchCountText() const;
    QComboBox* LogSelector() const { return m_LogSelector; }
    QAction* FollowAction() const { return m_Follow; }
    QAction* FilterAction() const { return m_FilterAction; }
    QAction* ExcludeAction() const { return m_ExcludeAction; }
    // The search field's help in the terms mode: the syntax, with examples.
    static QString TermsHelpText();
    QLineEdit* JumpField() const { return m_JumpField; }
    TimelineStrip* Timeline() const { return m_Timeline; }
    // The message shown in the window when a file could not be read (empty: none).
    QString FileMessage() const;
    // The status bar's note of the rows follow dropped to stay bounded (empty: none).
    QString FollowDroppedText() const;
    // The View menu's choice of rows kept while following, for rings rings (2, 4 or 16).
    QAction* FollowRingsAction(int rings) const;

    // Reads the files (plain logs, enciphered unit files, zip archives) and shows them in
    // place of the live logs; an archive's members and several files are chosen in the log
    // selector. False, with the reason shown in the window, when none could be read.
    // A file opened with keys before (OpenFilesWithKeys) is read with them again.
    bool OpenFiles(const QStringList& paths);
    // As OpenFiles, reading the enciphered ones with keys before the known keys, and
    // remembering the keys for the files (see FileKeyMemory).
    bool OpenFilesWithKeys(const QStringList& paths, const Model::GivenKeys& keys);
    // Starts reading a station's logs from the fleet's store on a thread of its own, the
    // status bar showing how far it got with a Cancel button beside; once read they show as
    // files are shown, and a store that cannot be read is said in the window. False when a
    // read of the store runs already.
    bool OpenFromStore(const Model::StoreRequest& request);
    bool IsReadingStore() const { return m_StoreReader.IsRunning(); }
    // The status bar's progress of a store read ("Reading … from the store: 1200 entries"),
    // empty when none runs, and its Cancel button.
    QString StoreProgressText() const;
    QPushButton* StoreCancelButton() const { return m_StoreCancel; }

public slots:
    void RefreshLogging();
    // Asks first; Clear empties the logs, Save first saves an archive and clears only when
    // that succeeded, Cancel does nothing.
    void ClearLogging();
    // Opens the save panel as a sheet on the window; OK saves the archive there.
    void SaveLogToFile();
    void SearchBtn();
    void FindPrevious();
    void controlTextDidChange(const QString& text);
    void FocusSearchField();
    void ShowOpenPanel();
    // File > Open with Keys…: the dialog, as a sheet on the window.
    void ShowOpenWithKeysDialog();
    // File > Open from Store: the dialog, as a sheet on the window.
    void ShowStoreDialog();
    // Stops the store read that runs; what the window showed stays.
    void CancelStoreRead();
    // The selected rows to the clipboard: whole formatted lines, or the messages only.
    void CopySelectedRows(bool messageOnly = false);
    void SetFollowing(bool on);
    void ShowJumpField();
    // Jumps to the first entry at or after the time typed in the jump field; false (the field
    // turns red) when the text is no time.
    bool JumpToTypedTime();
    // Ctrl+M: marks the current entry or takes its mark off (kept per log in the settings).
    void ToggleMark();
    // Says in the status bar that what (marks, highlight rules) did not reach the settings file.
    void ReportSettingsNotSaved(const QString& what);
    // F2, Shift+F2: selects the next or previous marked entry; the status bar says when
    // there is none.
    void GoToMark(int direction);
    // View > Highlight Rules…: the rules' dialog, as a sheet; OK applies and keeps them.
    void ShowHighlightRules();
    // Help > Keyboard Shortcuts and Help > About (the version).
    void ShowShortcuts();
    void ShowAbout();
    // The shortcuts, one a line: keys, a tab, what they do.
    static QString ShortcutsText();
    // The header menu's "Reset columns": all shown, in the first order, at the usual widths.
    void ResetColumns();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildTriageControls();
    void BuildStoreProgress();
    void UpdateStoreProgress();
    void StoreReadFinished(bool ok, bool cancelled, const QString& error);
    void ShowStoreLogs(const Model::StoreRequest& request, Model::FileLogs logs);
    void BuildMenus();
    void LayOutCommandRow();
    // Show, hide and move columns; clicked: the column the header's menu was opened on (-1: from
    // the View menu, every column can be moved).
    void FillColumnsMenu(QMenu& menu, int clicked);
    // The widths that fit each column's usual text.
    void ApplyDefaultWidths();
    void UpdateRowCount();
    void UpdateMatchCount();
    void UpdateSearchFieldState();
    void UpdateTitle();
    void ChooseLog(int index);
    void RebuildLogSelector();
    void FollowStep();
    // Takes what the line index of the files shown found since the last step, shows its
    // progress, and reads a file again that shrank or was replaced.
    void IndexStep();
    void UpdateFollowDropped();
    void ShowRowMenu(const QPoint& at);
    void ShowHeaderMenu(const QPoint& at);
    void ShowRowMenuFromKeyboard();
    void SaveHeaderState();
    void RestoreHeaderState();
    void AddRecentFiles(const QStringList& paths);
    void RebuildRecentMenu();
    void ShowFileMessage(const QString& message);
    // Reads and shows the files, with keysGiven or else the keys remembered for each file.
    bool OpenFilesWith(const QStringList& paths, const Model::GivenKeys* keysGiven);
    void RunSavePanel(const std::function<void(bool saved)>& after);
    QString HeaderStateKey() const;
    // What identifies the log shown for its marks.
    QString LogIdentity() const;

    Model::LoggingTableViewController& m_Controller;
    QSettings& m_Settings;
    std::unique_ptr<Ui::LoggingDisplayWindow> m_Ui;
    NamedColourProxyModel m_Proxy;
    std::unique_ptr<QtLoggingTableView> m_TableAdapter;
    QLabel* m_RowCount = nullptr;
    QLabel* m_MatchCount = nullptr;
    QLabel* m_FileMessage = nullptr;
    QLabel* m_FollowDropped = nullptr;
    QLabel* m_IndexProgress = nullptr;
    bool m_EndWhenIndexed = false; // go to the newest rows once the first pass is over
    QActionGroup* m_FollowRings = nullptr;
    QComboBox* m_LogSelector = nullptr;
    QToolButton* m_SearchModeButton = nullptr;
    QToolButton* m_FollowButton = nullptr;
    QToolButton* m_FilterButton = nullptr;
    QPushButton* m_PreviousButton = nullptr;
    QLabel* m_Legend = nullptr;
    QAction* m_JumpAction = nullptr;
    QAction* m_PlainMode = nullptr;
    QAction* m_RegexMode = nullptr;
    QAction* m_MatchCase = nullptr;
    QAction* m_FilterAction = nullptr;
    QAction* m_ExcludeAction = nullptr;
    QAction* m_TermsMode = nullptr;
    QAction* m_Follow = nullptr;
    QAction* m_TypeActions[4] = {};
    QMenu* m_RecentMenu = nullptr;
    QLineEdit* m_JumpField = nullptr;
    TimelineStrip* m_Timeline = nullptr;
    QTimer m_FollowTimer;
    QTimer m_IndexTimer;
    QTimer m_MatchCountTimer;
    QStringList m_OpenFiles;
    QString m_HeaderKey; // the key the header's state was restored from
    MarkKeeping m_MarkKeeping;
    FileKeyMemory m_FileKeys;
    Model::StoreLogReader m_StoreReader;
    QTimer m_StoreProgressTimer;
    QLabel* m_StoreProgress = nullptr;
    QPushButton* m_StoreCancel = nullptr;
};

} // namespace HVX::LogViewer::App
