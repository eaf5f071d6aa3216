// The window as a triage tool, offscreen: the clear confirmation, copy of rows, files, follow,
// the search modes, the filter, jump to time and the remembered columns.

#include "LogViewer/App/LoggingDisplayWindowController.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include "LogViewer/App/HighlightRulesDialog.h"
#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/App/TimelineStrip.h"
#include "TestLogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using HVX::LogViewer::App::LoggingDisplayWindowController;
using HVX::LogViewer::Model::LoggingTableViewController;

namespace {

// Handles events until done holds, for at most five seconds (a bound that only catches what
// never comes). Qt's own waiting checks report to a Qt test run, not to this one.
template <class Done>
bool Eventually(Done done)
{
    // The condition is checked again between rounds of event handling, so it may read state that
    // timers and queued signals change. The result is false when the time runs out, which lets a
    // caller assert on it.
    return QTest::qWaitFor(done, 5000);
}

// In microseconds since the epoch: JumpToTime divides it by 1000 to get the milliseconds QDateTime
// takes. The tests place entries by offsets from it, so 1000000 is one second.
constexpr std::int64_t kT0 = 1700000000000000;

// Gives each test its own log, temporary folder, settings file and controller, with ten entries
// already written. A test adds what it needs to logs and then calls MakeWindow, which reads the
// log before it shows the window. The timer started in the constructor answers modal message
// boxes, so that a box cannot block a test for good.
class TriageWindowTest : public ::testing::Test {
protected:
    TriageWindowTest()
    {
        // The entries become rows 0 to 9, one second apart. Row 0 is the only one of type 1, and
        // rows 2 and 5 are the only ones with "needle". Many tests below count on these numbers,
        // so a change here changes their expected rows, match counts and totals.
        for (int i = 0; i < 10; ++i)
            logs.WriteMainAt(kT0 + 1000000LL * i, i == 0 ? 1 : 2, i == 2 || i == 5 ? "a needle here" : "hay");
        // The timer also fires in the event loop that a modal box runs, so a box can be answered
        // while the call that opened it has not returned yet.
        QObject::connect(&m_AlertGuard, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (m_Answer) {
                    // The answer is taken out before it is called, so it serves one box only. A
                    // moved-from std::function is left in an unspecified state, hence the explicit
                    // reset: without it, a second box might not reach the failure below.
                    auto answer = std::move(m_Answer);
                    m_Answer = {};
                    answer(box);
                    return;
                }
                ADD_FAILURE() << "unexpected alert: " << box->text().toStdString();
                // Ends the box after reporting it, so that the code waiting for it goes on and the
                // test fails instead of hanging.
                box->done(0);
            }
        });
        m_AlertGuard.start(50);
    }

    // A window over what the logs hold now.
    std::unique_ptr<LoggingDisplayWindowController> MakeWindow()
    {
        // The controller outlives the windows and is shared by those a test makes one after the
        // other. Reading again here brings in entries written since the constructor or since the
        // last window.
        controller.RefreshLogging();
        auto w = std::make_unique<LoggingDisplayWindowController>(controller, settings);
        w->resize(1100, 600);
        w->show();
        // Tests ask for cell rectangles, scroll bar ranges and visible rows, which mean something
        // only once the window has been shown and laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QApplication::processEvents();
        return w;
    }
    // The next modal box is handed to answer.
    void AnswerNextBox(std::function<void(QMessageBox*)> answer) { m_Answer = std::move(answer); }

    // Gives row numbers of the view, not of the log: with a filter on, the entry of row 5 can be
    // row 1. They are sorted because the selection model does not promise row order, and only rows
    // selected across all columns are listed.
    static std::vector<int> SelectedRows(const LoggingDisplayWindowController& w)
    {
        std::vector<int> rows;
        for (const QModelIndex& i : w.TableView()->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The order of these members matters: settings takes its path from tmp and controller refers
    // to logs, so both must be constructed later and destroyed earlier than what they use.
    hvxtest::TestLogs logs;
    hvxtest::TempDir tmp;
    // The file lies in the test's own folder, so every test starts from the defaults, while two
    // windows made in one test share what the first one stored.
    QSettings settings{QString::fromStdString((tmp.Path() / "viewer.conf").string()), QSettings::IniFormat};
    LoggingTableViewController controller{logs};

private:
    QTimer m_AlertGuard;
    std::function<void(QMessageBox*)> m_Answer;
};

// Each round opens a new window, answers the question in one way and then checks the log and the
// archive themselves. Only a plain Clear or a save that worked may empty the log.
TEST_F(TriageWindowTest, ClearAsksFirstAndDoesWhatTheAnswerSays)
{
    enum class Answer { Cancel,
                        Escape,
                        Clear,
                        SaveThenClear,
                        SaveFails };
    const struct {
        Answer answer;
        bool cleared;
        bool archived;
    } cases[] = {
        {Answer::Cancel, false, false},
        {Answer::Escape, false, false},
        {Answer::Clear, true, false},
        {Answer::SaveThenClear, true, true},
        {Answer::SaveFails, false, false},
    };
    // Numbers the archive names. With one fixed name, the SaveFails round would find the archive
    // that the SaveThenClear round left and take it for its own.
    int round = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.answer));
        // An earlier round may have emptied the log. Without a new entry, a round that must not
        // clear would find zero entries and fail, and one that must clear would prove nothing.
        logs.WriteMain(2, "kept until cleared");
        auto w = MakeWindow();
        QString text;
        QStringList buttons;
        QString defaultButton;
        // Must be set before ClearLogging, which brings up the box. The handler copies the texts
        // out, so the checks below do not touch a box that may be gone by then.
        AnswerNextBox([&](QMessageBox* box) {
            text = box->text();
            for (auto* b : box->buttons()) buttons << b->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Both save rounds press the same button and part ways only later, by the path chosen
            // in the file panel. The Escape round gets a value here too but returns before using
            // it.
            const QString pick = k.answer == Answer::Cancel  ? "Cancel"
                                 : k.answer == Answer::Clear ? "Clear"
                                                             : "Save first…";
            if (k.answer == Answer::Escape) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (auto* b : box->buttons())
                if (b->text() == pick) b->click();
        });
        w->ClearLogging();
        EXPECT_EQ(text, "Clear the main, remote and utility logs? Their entries are gone for every program.");
        EXPECT_EQ(buttons.size(), 3);
        EXPECT_TRUE(buttons.contains("Save first…") && buttons.contains("Clear") && buttons.contains("Cancel"));
        EXPECT_EQ(defaultButton, "Cancel");

        const auto archive = tmp.Path() / ("saved" + std::to_string(++round) + ".zip");
        if (k.answer == Answer::SaveThenClear || k.answer == Answer::SaveFails) {
            // The file panel is still open when ClearLogging returns, so the test finds it among
            // the window's children and plays the user's choice by emitting its signal.
            auto* panel = w->findChild<QFileDialog*>();
            ASSERT_NE(panel, nullptr);
            // A folder below a plain file cannot be made: the save fails.
            const auto failing = tmp.Path() / "viewer.conf" / "x.zip";
            // Makes sure that viewer.conf exists as a plain file, whatever the settings have
            // written by now, so that viewer.conf/x.zip has no folder to go into.
            std::ofstream(tmp.Path() / "viewer.conf") << "";
            QString exportAlert;
            // The handler has to be in place before the signal below, or the guard would report
            // the expected alert as an unexpected one.
            if (k.answer == Answer::SaveFails)
                AnswerNextBox([&](QMessageBox* box) {
                    exportAlert = box->text();
                    box->done(0);
                });
            emit panel->fileSelected(QString::fromStdString((k.answer == Answer::SaveFails ? failing : archive).string()));
            // Emitting the signal by hand does not close the panel, as choosing a file would.
            panel->reject();
            // The failed save says so, and nothing is cleared.
            if (k.answer == Answer::SaveFails) {
                EXPECT_EQ(exportAlert, LoggingTableViewController::kExportFailedText);
            }
        }
        // Counts the entries in the log itself rather than the rows of the window. Comparing with
        // k.cleared checks both directions: emptied when it should be, and kept when it should
        // not.
        EXPECT_EQ(logs.EntryCount(&hvxtest::TestLogs::OpenMain) == 0, k.cleared);
        EXPECT_EQ(std::filesystem::exists(archive), k.archived);
    }
}

TEST_F(TriageWindowTest, CtrlCCopiesTheSelectedRowsAsWholeLines)
{
    auto w = MakeWindow();
    QTableView* table = w->TableView();
    table->setFocus();
    // Clicks in column 1 of the row. The coordinates are those of the viewport, so the event has
    // to go there and not to the table widget.
    const auto click = [&](int row, Qt::KeyboardModifiers mods) {
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, cell.center());
    };
    // The rows are clicked in the order 5, 2, 7, yet the copied text must be in row order: 2, 5,
    // 7.
    click(5, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    click(7, Qt::ControlModifier);
    ASSERT_EQ(SelectedRows(*w), (std::vector<int>{2, 5, 7}));
    // Emptied first, so that text left by an earlier copy cannot satisfy the check.
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QString expected = controller.Line(2).Raw() + "\n" + controller.Line(5).Raw() + "\n" + controller.Line(7).Raw() + "\n";
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), expected.toUtf8());
    // Pins the raw format: type 2 padded to ten digits, thread 0x1f padded to sixteen hex digits,
    // then the message and a line end.
    EXPECT_TRUE(expected.contains(" 0000000002 0x000000000000001f a needle here\n"));

    // In the search field Ctrl+C is the field's own.
    w->SearchTextField()->setText("typed");
    w->SearchTextField()->selectAll();
    w->SearchTextField()->setFocus();
    QTest::keyClick(w->SearchTextField(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "typed");
}

TEST_F(TriageWindowTest, OpensAtTheNewestAndRefreshKeepsTheSelectedEntry)
{
    // These come 20 seconds after the first entry and so follow the fixture's ten: 310 rows, far
    // more than fit in 600 pixels.
    for (int i = 0; i < 300; ++i) logs.WriteMainAt(kT0 + 20000000 + i, 2, ("more " + std::to_string(i)).c_str());
    auto w = MakeWindow();
    QScrollBar* bar = w->TableView()->verticalScrollBar();
    // Without a scroll range the next check would hold for any position, as value and maximum
    // would both be 0.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Leaves the bottom, so that the refresh has a position to keep. The row selected next is two
    // below the top one and thus in view.
    bar->setValue(bar->maximum() / 3);
    const int top = w->TableView()->rowAt(0);
    w->TableView()->selectRow(top + 2);
    // The entry is remembered by its text, because its row number is allowed to change in a
    // refresh. With no filter on, view rows and controller lines have the same numbers.
    const QString selected = controller.Line(top + 2).Raw();
    // Entries are lost at the front (a clear of older ones is like a lap): rows move up.
    logs.WriteMainAt(kT0 + 30000000, 2, "newest");
    QTest::keyClick(w.get(), Qt::Key_F5);
    ASSERT_EQ(SelectedRows(*w).size(), 1u);
    EXPECT_EQ(controller.Line(SelectedRows(*w)[0]).Raw(), selected);
    // The view was not at the bottom, so the new entry must not pull it there: the same row is
    // still on top.
    EXPECT_EQ(w->TableView()->rowAt(0), top);
}

TEST_F(TriageWindowTest, ABigFileShowsItsFirstRowsAtOnceWithProgressAndIsFollowed)
{
    // Larger than what is indexed whole before it is shown.
    const auto big = tmp.Path() / "big.log";
    std::uint64_t lines = 0;
    {
        std::ofstream out(big, std::ios::binary);
        std::string chunk;
        // Counting 72 bytes a line and adding 10000 lines at a time, the loop ends at 1170000
        // lines, a file of about 81 million bytes. Writing by chunks keeps only one chunk in
        // memory.
        while (lines * 72 < (std::uint64_t{80} << 20)) {
            chunk.clear();
            for (int i = 0; i < 10000; ++i, ++lines)
                chunk += "2026/05/07 09:04:31.123 0000000002 0x00000000000001af message " + std::to_string(lines) + '\n';
            out << chunk;
        }
        // Stops here if writing failed, since the row count is compared with lines further down.
        // The end of the block closes the stream, so the file is complete before the window opens
        // it.
        ASSERT_TRUE(out.good());
    }
    auto w = MakeWindow();
    ASSERT_TRUE(w->OpenFiles({QString::fromStdString(big.string())}));
    QAbstractItemModel* model = w->TableView()->model();
    // Checked right after OpenFiles without handling events, so the first rows must be there when
    // the call returns.
    ASSERT_GT(model->rowCount(), 0);
    // The column is looked up by its identifier, so the test does not depend on where the message
    // column stands.
    const int message = static_cast<int>(controller.ColumnIdentifiers().indexOf(QStringLiteral("logging")));
    ASSERT_GE(message, 0);
    EXPECT_EQ(model->index(0, message).data().toString(), "message 0");
    auto* progress = w->findChild<QLabel*>(QStringLiteral("indexProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    // The short prefix fits the text during the work and also "Indexed", in case the work is
    // already over on a fast machine.
    EXPECT_TRUE(progress->text().startsWith("Index")) << progress->text().toStdString();

    ASSERT_TRUE(Eventually([&] { return progress->text().startsWith("Indexed"); })) << progress->text().toStdString();
    // The rows are waited for on their own, so that label and model need not change in the same
    // event.
    ASSERT_TRUE(Eventually([&] { return static_cast<std::uint64_t>(model->rowCount()) == lines; }));
    // The label shows the count with the separators of the user's locale, so the expected text is
    // made with QLocale as well.
    EXPECT_TRUE(progress->text().contains(QLocale().toString(static_cast<qulonglong>(lines)))) << progress->text().toStdString();
    // Messages are numbered from 0, so the last of 1170000 lines reads "message 1169999".
    EXPECT_EQ(model->index(model->rowCount() - 1, message).data().toString(), QString("message %1").arg(lines - 1));

    // Appended lines come in as with tail -f.
    std::ofstream(big, std::ios::binary | std::ios::app) << "2026/05/07 09:04:32.000 0000000001 0x00000000000001af appended\n";
    ASSERT_TRUE(Eventually([&] { return static_cast<std::uint64_t>(model->rowCount()) == lines + 1; }));
    EXPECT_EQ(model->index(model->rowCount() - 1, message).data().toString(), "appended");
}

// Follows one window through a file that is no log, a good dump, a drop, both files at once and
// back to the live log, checking each time that title, message and Clear button fit what is shown.
TEST_F(TriageWindowTest, FilesOpenInTheWindowAndDamagedOnesSaySo)
{
    const auto dump = tmp.Path() / "dump.log";
    {
        // The dump is written by the logger itself from the fixture's ten entries, and the block
        // releases this logger before the window is made.
        HVX::LogViewer::Model::MainLogger main;
        logs.OpenMain(main);
        ASSERT_TRUE(main.m_Logger.WriteCurrentLogDataToFile(dump.c_str()));
    }
    const auto noise = tmp.Path() / "noise.bin";
    // The length 13 counts the two control bytes, the text and the line end. Binary mode keeps the
    // line end from being translated.
    std::ofstream(noise, std::ios::binary) << std::string("\x01\x02 not a log\n", 13);
    auto w = MakeWindow();

    EXPECT_FALSE(w->OpenFiles({QString::fromStdString(noise.string())}));
    EXPECT_TRUE(w->FileMessage().contains("noise.bin")) << w->FileMessage().toStdString();
    EXPECT_TRUE(w->FileMessage().contains("not a log"));
    EXPECT_EQ(w->windowTitle(), "HVX Log Viewer"); // still the live log

    ASSERT_TRUE(w->OpenFiles({QString::fromStdString(dump.string())}));
    EXPECT_EQ(w->FileMessage(), "");
    EXPECT_TRUE(w->windowTitle().contains("dump.log"));
    EXPECT_EQ(w->TableView()->model()->rowCount(), 10);
    // Clear is for the live logs only, so it is off while a file is shown. It must be on again
    // after the return to the main log at the end.
    EXPECT_FALSE(w->findChild<QPushButton*>("clearButton")->isEnabled());
    EXPECT_EQ(w->LogSelector()->currentText(), "dump.log");
    // The file opened last is first in the remembered list.
    EXPECT_EQ(settings.value("files/recent").toStringList().value(0), QString::fromStdString(dump.string()));

    // A file dropped on the window opens too.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(dump.string()))});
    // The window must accept the drag before a drop can reach it. Both events are sent directly,
    // as there is no real drag offscreen.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Returns to the main log first; otherwise the title would already name dump.log and the drop
    // would prove nothing. Setting the index in code does not emit activated, which Qt sends for a
    // user's choice, so it is emitted by hand.
    w->LogSelector()->setCurrentIndex(0);
    emit w->LogSelector()->activated(0);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    EXPECT_TRUE(w->windowTitle().contains("dump.log"));

    // Opened with a damaged one, the good file shows under the message about the other.
    ASSERT_TRUE(w->OpenFiles({QString::fromStdString(noise.string()), QString::fromStdString(dump.string())}));
    // One readable file is enough for OpenFiles to return true, so the name of the other must
    // still be found in the message.
    EXPECT_TRUE(w->FileMessage().contains("noise.bin")) << w->FileMessage().toStdString();

    // Back to the live main log from the selector: the files' message is not about it.
    w->LogSelector()->setCurrentIndex(0);
    emit w->LogSelector()->activated(0);
    EXPECT_EQ(w->windowTitle(), "HVX Log Viewer");
    EXPECT_EQ(w->FileMessage(), "");
    EXPECT_TRUE(w->findChild<QPushButton*>("clearButton")->isEnabled());
}

TEST_F(TriageWindowTest, FollowShowsNewEntriesAndStaysAtTheBottom)
{
    // Enough rows to give the table a scroll range, so that staying at the bottom can be told from
    // not moving.
    for (int i = 0; i < 100; ++i) logs.WriteMain(2, "filler");
    auto w = MakeWindow();
    QTest::keyClick(w.get(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(w->FollowAction()->isChecked());
    // Ctrl+End turned following on above, and the count is taken before the new entry is written,
    // so exactly one more row is expected.
    const int before = w->TableView()->model()->rowCount();
    logs.WriteMain(2, "arrived while following");
    // The follow interval is a quarter second; the bound only catches a follow that never comes.
    EXPECT_TRUE(Eventually([&] { return w->TableView()->model()->rowCount() == before + 1; }));
    QScrollBar* bar = w->TableView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // The same shortcut turns following off again, in the menu and in the controller alike.
    QTest::keyClick(w.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(w->FollowAction()->isChecked());
    EXPECT_FALSE(controller.IsFollowing());
}

// Follow stays bounded: the rows kept are a choice of the View menu, remembered, and the
// status bar says how many of the oldest went.
TEST_F(TriageWindowTest, FollowKeepsTheRowsChosenAndSaysHowManyWent)
{
    auto w = MakeWindow();
    ASSERT_NE(w->FollowRingsAction(2), nullptr);
    EXPECT_TRUE(w->FollowRingsAction(2)->isChecked());
    // Goes to 4 and back to 2, so the choice is seen to reach the controller, and the smaller
    // number then sets the limit for the rest of the test.
    w->FollowRingsAction(4)->trigger();
    EXPECT_EQ(controller.FollowRings(), 4);
    w->FollowRingsAction(2)->trigger();
    w->FollowAction()->setChecked(true);
    EXPECT_EQ(w->FollowDroppedText(), "");
    {
        HVX::LogViewer::Model::MainLogger logger;
        logs.OpenMain(logger);
        // Three rings' worth of entries against two rings kept: at least one ring's worth of the
        // oldest rows has to go.
        for (std::uint32_t i = 0; i < 3 * hvxtest::TestLogs::kRecords; ++i) {
            EXPECT_TRUE(logger.m_Logger.LogStr(hvxtest::TestLogs::Now(), 2, 0x1f, 0, "busy"));
            // Reads after every 500 entries, first at i = 499. No events are handled in this loop,
            // so the window's own follow step cannot take some of them first, and each step must
            // return exactly 500.
            if (i % 500 != 499) continue;
            ASSERT_EQ(controller.FollowStep(), 500); // no lap between reads
        }
    }
    EXPECT_TRUE(Eventually([&] { return !w->FollowDroppedText().isEmpty(); }));
    // The limit is counted in rings: two rings of kRecords entries, one row for each entry here.
    EXPECT_LE(w->TableView()->model()->rowCount(), static_cast<int>(2 * hvxtest::TestLogs::kRecords));
    EXPECT_EQ(w->FollowDroppedText(),
              QString::number(controller.FollowDroppedRows()) + " oldest rows dropped while following");
    w->FollowAction()->setChecked(false);
    EXPECT_EQ(w->FollowDroppedText(), "");

    // The first window has to be gone before the second is made, so that the choice can only come
    // from the settings or the shared controller.
    w.reset();
    auto again = MakeWindow();
    EXPECT_TRUE(again->FollowRingsAction(2)->isChecked());
}

TEST_F(TriageWindowTest, RegexModeFilterAndMatchCount)
{
    auto w = MakeWindow();
    auto* modeButton = w->findChild<QToolButton*>("searchModeButton");
    ASSERT_NE(modeButton, nullptr);
    QAction* regex = nullptr;
    // The entry is found by its text in the button's menu, so a change of wording there has to be
    // made here too.
    for (QAction* a : modeButton->menu()->actions())
        if (a->text() == "Regular expression") regex = a;
    ASSERT_NE(regex, nullptr);
    regex->trigger();

    // A bad pattern: the field turns red and says why, without an alert.
    QTest::keyClicks(w->SearchTextField(), "ne(dle");
    EXPECT_TRUE(w->SearchTextField()->styleSheet().contains("background"));
    EXPECT_FALSE(w->SearchTextField()->toolTip().isEmpty());

    // Matches "a needle here" only as a regular expression, where e+ takes both letters e. As
    // plain text it would be in no row. The matches are rows 2 and 5.
    w->SearchTextField()->setText("ne+dle h");
    EXPECT_EQ(w->SearchTextField()->styleSheet(), "");
    EXPECT_TRUE(Eventually([&] { return w->MatchCountText() == "2 matches"; })) << w->MatchCountText().toStdString();
    // With nothing selected, F3 takes the first match, row 2. Shift+F3 then goes back past the
    // beginning and wraps to the last match, row 5.
    QTest::keyClick(w.get(), Qt::Key_F3);
    EXPECT_EQ(w->MatchCountText(), "match 1 of 2");
    QTest::keyClick(w.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(w->MatchCountText(), "match 2 of 2");
    EXPECT_EQ(SelectedRows(*w), std::vector<int>{5});

    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(w->FilterAction()->isChecked());
    EXPECT_EQ(w->TableView()->model()->rowCount(), 2);
    // Ten rows less the two matches leaves 8 hidden.
    EXPECT_EQ(w->RowCountText(), "2 rows, 8 hidden by the filters");
    // The entry was row 5 of the whole log and is now the second of the two rows shown, hence 1.
    EXPECT_EQ(SelectedRows(*w), std::vector<int>{1}); // the selected entry stays selected
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(w->TableView()->model()->rowCount(), 10);
}

TEST_F(TriageWindowTest, TermsModeAndExcludeFilter)
{
    auto w = MakeWindow();
    auto* modeButton = w->findChild<QToolButton*>("searchModeButton");
    ASSERT_NE(modeButton, nullptr);
    QAction* terms = w->findChild<QAction*>("termsMode");
    ASSERT_NE(terms, nullptr);
    terms->trigger();
    // The field's help gives the syntax.
    EXPECT_TRUE(w->SearchTextField()->toolTip().contains("jam AND NOT feeder"));

    // A row cannot both have and lack "hay", so the eight hay rows drop out, and the two needle
    // rows, 2 and 5, are what matches.
    w->SearchTextField()->setText("needle OR hay AND NOT hay");
    EXPECT_TRUE(Eventually([&] { return w->MatchCountText() == "2 matches"; })) << w->MatchCountText().toStdString();
    // Exclude turns the filter on and shows all but the matches.
    QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w->ExcludeAction()->isChecked());
    EXPECT_TRUE(w->FilterAction()->isChecked());
    // The complement of the two matches among ten rows.
    EXPECT_EQ(w->TableView()->model()->rowCount(), 8);
    // Switching exclusion off leaves the filter on, so the table turns to the two matches and not
    // to all ten rows.
    w->ExcludeAction()->setChecked(false);
    EXPECT_EQ(w->TableView()->model()->rowCount(), 2);

    // An unfinished expression is treated like a bad pattern in regular expression mode: a
    // coloured field, with the reason in its tool tip.
    w->SearchTextField()->setText("needle AND");
    EXPECT_TRUE(w->SearchTextField()->styleSheet().contains("background"));
    EXPECT_TRUE(w->SearchTextField()->toolTip().contains("missing term after AND"));
}

TEST_F(TriageWindowTest, MarksByKeyboardSurviveAReopenAndAreKeptPerLog)
{
    const auto press = [](LoggingDisplayWindowController& w, int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(w.TableView(), static_cast<Qt::Key>(key), mods);
    };
    // Sets the current row along with the selection, dropping what was selected before. The Rows
    // flag selects the whole row, without which SelectedRows would list nothing.
    const auto select = [](LoggingDisplayWindowController& w, int row) {
        w.TableView()->selectionModel()->setCurrentIndex(w.TableView()->model()->index(row, 0),
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    {
        auto w = MakeWindow();
        w->TableView()->setFocus();
        press(*w, Qt::Key_F2);
        EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("No marks")) << w->statusBar()->currentMessage().toStdString();
        // Marked in the order 7, 3, so the steps further down show that F2 goes by row and not by
        // the order of marking.
        for (int row : {7, 3}) {
            select(*w, row);
            press(*w, Qt::Key_M, Qt::ControlModifier);
        }
        const QModelIndex marked = w->TableView()->model()->index(3, 0);
        EXPECT_EQ(marked.data(Qt::DecorationRole).value<QColor>(), HVX::LogViewer::App::NamedColourProxyModel::MarkColour());
        // The mark is also given as text for screen readers, not by colour alone.
        EXPECT_EQ(marked.data(Qt::AccessibleDescriptionRole).toString(), "marked");
        EXPECT_FALSE(w->TableView()->model()->index(4, 0).data(Qt::DecorationRole).isValid());
        // The remote log has marks of its own: none.
        w->LogSelector()->setCurrentIndex(1);
        // Emitted by hand because setCurrentIndex alone does not count as a user's choice.
        emit w->LogSelector()->activated(1);
        EXPECT_FALSE(controller.HasMarks());
        w->LogSelector()->setCurrentIndex(0);
        emit w->LogSelector()->activated(0);
        EXPECT_TRUE(controller.HasMarks());
    }
    // A new window and controller over the same settings, after the log got a newer entry.
    logs.WriteMainAt(kT0 + 99000000, 2, "newer");
    // A new controller starts with no marks in memory, so those found below can only have come
    // from the settings.
    LoggingTableViewController again{logs};
    again.RefreshLogging();
    auto w = std::make_unique<LoggingDisplayWindowController>(again, settings);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->TableView()->setFocus();
    select(*w, 0);
    // From row 0, F2 goes to 3, then 7, then wraps to 3. Shift+F2 goes back from 3 by wrapping to
    // 7, and then to 3. The order of the steps matters, as each starts where the one before ended.
    const struct {
        Qt::KeyboardModifiers mods;
        int selected;
    } steps[] = {{{}, 3}, {{}, 7}, {{}, 3}, {Qt::ShiftModifier, 7}, {Qt::ShiftModifier, 3}};
    for (const auto& s : steps) {
        press(*w, Qt::Key_F2, s.mods);
        EXPECT_EQ(SelectedRows(*w), std::vector<int>{s.selected});
    }
    // Row 3 is selected after the last step, so Ctrl+M takes its mark away, and F2 has only row 7
    // left to go to.
    press(*w, Qt::Key_M, Qt::ControlModifier); // off again
    press(*w, Qt::Key_F2);
    EXPECT_EQ(SelectedRows(*w), std::vector<int>{7});
}

TEST_F(TriageWindowTest, HighlightRulesAreReadableAndRemembered)
{
    {
        auto w = MakeWindow();
        w->findChild<QAction*>("actionHighlightRules")->trigger();
        auto* dialog = w->findChild<HVX::LogViewer::App::HighlightRulesDialog*>("highlightRulesDialog");
        ASSERT_NE(dialog, nullptr);
        // One dark and one light colour: row 2 has "needle" and row 3 has "hay", and the text must
        // come out white on the first and black on the second.
        dialog->AddRule({"needle", "#202080"});
        dialog->AddRule({"hay", "#f0f0a0"});
        dialog->accept();
        QApplication::processEvents();
    }
    // Another window over the same settings has them.
    LoggingTableViewController again{logs};
    again.RefreshLogging();
    auto w = std::make_unique<LoggingDisplayWindowController>(again, settings);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QAbstractItemModel* model = w->TableView()->model();
    const auto background = [&](int row) { return model->index(row, 1).data(Qt::BackgroundRole).value<QBrush>().color(); };
    const auto text = [&](int row) { return model->index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color(); };
    EXPECT_EQ(background(2), QColor("#202080"));
    EXPECT_EQ(text(2), QColor(Qt::white));
    EXPECT_EQ(background(3), QColor("#f0f0a0"));
    EXPECT_EQ(text(3), QColor(Qt::black));
    // Whatever the colour, the text chosen on it reads at 4.5:1 or better.
    using Proxy = HVX::LogViewer::App::NamedColourProxyModel;
    // The two greys are the close calls. By the WCAG formula white on #767676 has 4.54:1, but on
    // #777777 only 4.48:1, where black has 4.69:1, so neither text colour would do for both
    // without a look at the numbers.
    for (const char* colour : {"#000000", "#ffffff", "#767676", "#777777", "#ff0000", "#0000ff", "#00ff00", "#808000"})
        EXPECT_GE(Proxy::Contrast(Proxy::TextColourOn(QColor(colour)), QColor(colour)), 4.5) << colour;
    // The search mark stays on top of a rule.
    w->SearchTextField()->setText("needle");
    // Row 2 now matches both the rule and the search, and the search colour must win.
    EXPECT_EQ(background(2), Proxy::BackgroundColourOf(LoggingTableViewController::NamedColour::Red));
}

TEST_F(TriageWindowTest, JumpToTime)
{
    auto w = MakeWindow();
    QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(w->JumpField()->isVisible());
    // Row 4 is at kT0 + 4 s, local time.
    const QString at = QDateTime::fromMSecsSinceEpoch(kT0 / 1000 + 3500).toString("yyyy/MM/dd HH:mm:ss.zzz");
    // The time typed lies 3.5 seconds after the first entry, between rows 3 and 4, and the jump
    // takes the next entry, row 4. Cutting the first 11 characters removes the date and its space,
    // so the second case has only a time of day. The row of the failing case is not read.
    const struct {
        QString text;
        bool ok;
        int row;
    } cases[] = {{at, true, 4}, {at.mid(11), true, 4}, {"half past four", false, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        // Without this, the row selected by the first case would satisfy the second even if its
        // jump did nothing.
        w->TableView()->clearSelection();
        w->JumpField()->setText(k.text);
        EXPECT_EQ(w->JumpToTypedTime(), k.ok);
        if (k.ok) {
            EXPECT_EQ(SelectedRows(*w), std::vector<int>{k.row});
        } else {
            EXPECT_TRUE(w->JumpField()->styleSheet().contains("background"));
        }
    }

    // A time that is not one leaves the field open; Escape puts it away.
    QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
    w->JumpField()->setText("half past four");
    // Goes through the Return key this time, where the loop above called JumpToTypedTime directly.
    QTest::keyClick(w->JumpField(), Qt::Key_Return);
    ASSERT_TRUE(w->JumpField()->isVisible());
    QTest::keyClick(w->JumpField(), Qt::Key_Escape);
    EXPECT_FALSE(w->JumpField()->isVisible());
    // Focus goes back to the table, so that its keys work again without a click.
    EXPECT_TRUE(w->TableView()->hasFocus());
}

TEST_F(TriageWindowTest, HiddenAndMovedColumnsAreRemembered)
{
    {
        auto w = MakeWindow();
        QHeaderView* header = w->TableView()->horizontalHeader();
        // Hiding and resizing take logical column numbers, while moveSection takes positions on
        // screen. The move puts column 1 in front of column 0, so position 0 holds logical column
        // 1 in the check below.
        header->setSectionHidden(2, true);
        header->moveSection(1, 0);
        header->resizeSection(0, 233);
        w->close();
    }
    auto w = MakeWindow();
    QHeaderView* header = w->TableView()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(2));
    EXPECT_EQ(header->logicalIndex(0), 1);
    EXPECT_EQ(header->sectionSize(0), 233);
}

// Opens the context menu of widget at point and triggers its entry named entry.
void ChooseFromContextMenu(QWidget* widget, QPoint point, const QString& entry)
{
    bool chosen = false;
    // Queued before the menu is opened, because sendEvent does not return while the menu runs its
    // own event loop. The timer fires inside that loop. Its captures are local, so it has to have
    // run before this function returns.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // An ASSERT leaves only the lambda. The test learns of a missing menu from chosen, which
        // then stays false.
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == entry) {
                chosen = true;
                a->trigger();
            }
        // Closes the menu whether or not the entry was found, so that its event loop ends and
        // sendEvent can return.
        menu->close();
    });
    // The event needs the point twice, in the widget's own coordinates and in those of the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    EXPECT_TRUE(chosen) << entry.toStdString();
}

TEST_F(TriageWindowTest, ContextMenusOfRowsAndColumns)
{
    // The only entry of thread 0xabc and the newest one, so it is the last row, and filtering to
    // its thread leaves one row.
    logs.WriteMain(2, "another thread", 0xabc);
    auto w = MakeWindow();
    QTableView* table = w->TableView();
    const int last = table->model()->rowCount() - 1;
    ChooseFromContextMenu(table->viewport(), table->visualRect(table->model()->index(last, 3)).center(),
                          "Filter to this thread");
    EXPECT_EQ(table->model()->rowCount(), 1);
    // The filter is still on, so the entry is now row 0. The copy has the message and a line end,
    // without time, type and thread.
    ChooseFromContextMenu(table->viewport(), table->visualRect(table->model()->index(0, 3)).center(), "Copy message only");
    EXPECT_EQ(QApplication::clipboard()->text(), "another thread\n");

    QHeaderView* header = table->horizontalHeader();
    // The menu of the header lists the columns by name, and choosing a visible one hides it. The
    // point is 5 pixels into the section, which picks the column that a command such as Move Right
    // works on.
    ChooseFromContextMenu(header->viewport(), QPoint(header->sectionViewportPosition(2) + 5, 5), "Thread");
    EXPECT_TRUE(header->isSectionHidden(2));
    ChooseFromContextMenu(header->viewport(), QPoint(header->sectionViewportPosition(0) + 5, 5), "Move Right");
    EXPECT_EQ(header->visualIndex(0), 1);
    // The width is noted before the column is widened, so that the reset can be checked to restore
    // it along with order and visibility.
    const int narrow = header->sectionSize(0);
    header->resizeSection(0, narrow + 80);
    ChooseFromContextMenu(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, 5), "Reset columns");
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_EQ(header->visualIndex(0), 0);
    EXPECT_EQ(header->sectionSize(0), narrow);

    // Shift+F10 opens the row menu at the current row.
    w->activateWindow();
    // Keyboard focus needs an active window, and the key press below goes by the table's focus and
    // current row.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->TableView()->setFocus();
    table->selectionModel()->setCurrentIndex(table->model()->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QStringList entries;
    // Reads the entries and closes the menu from inside the menu's own event loop, as in
    // ChooseFromContextMenu. The key press returns only after that.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) entries << a->text();
            menu->close();
        }
    });
    QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(entries.contains("Copy message only")) << entries.join(", ").toStdString();
}

TEST_F(TriageWindowTest, SaveStartsInTheLastFolderAndSaysWhereItSaved)
{
    auto w = MakeWindow();
    const auto panelAfterSave = [&] {
        w->SaveLogToFile();
        auto* panel = w->findChild<QFileDialog*>();
        EXPECT_NE(panel, nullptr);
        return panel;
    };
    QFileDialog* panel = panelAfterSave();
    ASSERT_NE(panel, nullptr);
    // With nothing in the settings yet, the panel starts in the home folder.
    EXPECT_EQ(QDir(panel->directory()).absolutePath(), QDir(QDir::homePath()).absolutePath());
    EXPECT_TRUE(panel->nameFilters().value(0).contains("*.zip")) << panel->nameFilters().join(";").toStdString();
    const auto folder = tmp.Path() / "archives";
    std::filesystem::create_directories(folder);
    const QString path = QString::fromStdString((folder / "saved.zip").string());
    // Plays the user's choice. The folder of this path, and not the one the panel was opened in,
    // is where the next panel has to start.
    emit panel->fileSelected(path);
    panel->reject();
    // Deleted at once, so that findChild in the next call cannot return this panel instead of the
    // new one.
    delete panel;
    EXPECT_EQ(w->statusBar()->currentMessage(), "Saved " + path);

    panel = panelAfterSave();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(QDir(panel->directory()).absolutePath(), QString::fromStdString(folder.string()));
    panel->reject();
}

TEST_F(TriageWindowTest, HelpMenuGivesTheShortcutsAndTheVersion)
{
    // The version belongs to the application object, which the test program shares with the
    // window, so it is set here before the About box is asked for it.
    QCoreApplication::setApplicationVersion(QStringLiteral(HVX_VERSION));
    auto w = MakeWindow();
    const struct {
        const char* action;
        const char* box;
        const char* says;
    } cases[] = {
        {"actionShortcuts", "shortcutsBox", "Ctrl+M"},
        {"actionShortcuts", "shortcutsBox", "Shift+F10"},
        {"actionAbout", "aboutBox", HVX_VERSION},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.action);
        QAction* action = w->findChild<QAction*>(k.action);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(w->findChild<QMenu*>("helpMenu")->actions().contains(action));
        action->trigger();
        auto* box = w->findChild<QMessageBox*>(k.box);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(k.says)) << box->text().toStdString();
        // Closed before any events are handled, so the guard's timer cannot come upon the box and
        // report it as an unexpected alert.
        box->done(0);
        QApplication::processEvents();
    }
}

TEST_F(TriageWindowTest, TimelineClickJumpsToTheFirstEntryOfItsBucket)
{
    auto w = MakeWindow();
    HVX::LogViewer::App::TimelineStrip* strip = w->Timeline();
    // With more than ten buckets over nine seconds, each bucket is shorter than the second between
    // two entries, so no two entries share one.
    ASSERT_GT(strip->BucketCount(), 10);
    // The entries are a second apart: the last bucket holds only the last one.
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->width() - 1, strip->height() / 2));
    EXPECT_EQ(SelectedRows(*w), std::vector<int>{9});
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(0, strip->height() / 2));
    EXPECT_EQ(SelectedRows(*w), std::vector<int>{0});
}

TEST_F(TriageWindowTest, TimelineOutlinesWhatTheTableShowsFromTheStartAndAsItsHeightChanges)
{
    // Ten rows fit: no scroll bar moves, yet the outline must be there from the first paint.
    auto w = MakeWindow();
    HVX::LogViewer::App::TimelineStrip* strip = w->Timeline();
    QTableView* table = w->TableView();
    EXPECT_TRUE(Eventually([&] { return strip->VisibleFirst() == 0; })) << strip->VisibleFirst();
    // Row numbers are inclusive at both ends, so ten rows are 0 to 9.
    EXPECT_EQ(strip->VisibleLast(), 9);
    // Made too low for them, the table shows fewer rows and the outline follows.
    w->resize(1100, 200);
    EXPECT_TRUE(Eventually([&] { return strip->VisibleLast() < 9; })) << strip->VisibleLast();
    EXPECT_EQ(strip->VisibleFirst(), table->rowAt(0));
    // The row under the lowest pixel of the viewport counts as shown even if it is cut off.
    EXPECT_EQ(strip->VisibleLast(), table->rowAt(table->viewport()->height() - 1));
}

TEST_F(TriageWindowTest, TimelineCountsEntriesNotLines)
{
    // Removes the fixture's ten entries, so that the row numbers and counts below come from the
    // three entries written next.
    ASSERT_TRUE(controller.ClearLogging());
    logs.WriteMainAt(kT0, 1, "a failure\nits second line\nits third line");
    logs.WriteMainAt(kT0 + 10000000, 2, "ten seconds later");
    logs.WriteMainAt(kT0 + 10000001, 2, "and one more\nof two lines");
    auto w = MakeWindow();
    HVX::LogViewer::App::TimelineStrip* strip = w->Timeline();
    // Counts now instead of waiting for the strip to do it by itself.
    strip->Recount();
    ASSERT_GT(strip->BucketCount(), 10);
    // Each line of a message is a row: 3 + 1 + 2.
    ASSERT_EQ(w->TableView()->model()->rowCount(), 6);
    const int last = strip->BucketCount() - 1;
    EXPECT_EQ(strip->FirstRowOfBucket(0), 0);
    EXPECT_TRUE(strip->BucketText(0).contains(": 1 entry (type 1: 1, type 2: 0, other types: 0)"))
        << strip->BucketText(0).toStdString();
    // The last bucket begins after the three rows of the first entry. Its two entries are one
    // microsecond apart and take up rows 3 to 5, yet its text must say 2.
    EXPECT_EQ(strip->FirstRowOfBucket(last), 3);
    EXPECT_TRUE(strip->BucketText(last).contains(": 2 entries (type 1: 0, type 2: 2, other types: 0)"))
        << strip->BucketText(last).toStdString();
    // Filtered to the further line of an entry, the entry shows whole and counts once.
    w->SearchTextField()->setText("third line");
    w->FilterAction()->setChecked(true);
    // Only one line contains the text, but the rows of an entry stay together, so all three are
    // shown.
    ASSERT_EQ(w->TableView()->model()->rowCount(), 3);
    strip->Recount();
    int entries = 0;
    // Adds up the buckets that report a single entry. Counting lines would give 3, in whatever
    // buckets they fell.
    for (int b = 0; b < strip->BucketCount(); ++b) entries += strip->BucketText(b).contains(": 1 entry") ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(TriageWindowTest, TimelineEndsWithTheLastEntryHoweverCloseTheEntries)
{
    // Stamps are microseconds: entries written in one burst are only a few apart.
    ASSERT_TRUE(controller.ClearLogging());
    logs.WriteMainAt(kT0, 2, "first");
    logs.WriteMainAt(kT0 + 2, 2, "two microseconds later");
    auto w = MakeWindow();
    HVX::LogViewer::App::TimelineStrip* strip = w->Timeline();
    strip->Recount();
    // More than ten buckets for a span of two microseconds: a bucket is then shorter than the unit
    // of the stamps, and still the second entry must land in the last one.
    ASSERT_GT(strip->BucketCount(), 10);
    EXPECT_EQ(strip->FirstRowOfBucket(0), 0);
    EXPECT_EQ(strip->FirstRowOfBucket(strip->BucketCount() - 1), 1);
}

TEST_F(TriageWindowTest, ACellTooNarrowForItsTextShowsAllOfItOnHover)
{
    const std::string tail = " and the end of a long entry";
    // Written after the fixture's ten entries, so it is row 10. The tail comes last, where a
    // narrow cell cuts the text off.
    logs.WriteMainAt(kT0 + 20000000, 2, (std::string(200, 'x') + tail).c_str());
    auto w = MakeWindow();
    QTableView* table = w->TableView();
    const int message = 3;
    ASSERT_EQ(table->model()->headerData(message, Qt::Horizontal).toString(), "Message");
    // Scrolls first, because the rectangle is relative to the viewport and must lie inside it. The
    // tool tip event is sent directly, which avoids the delay of a real hover.
    const auto hover = [&](int row) {
        table->scrollTo(table->model()->index(row, message));
        const QRect cell = table->visualRect(table->model()->index(row, message));
        QHelpEvent event(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &event);
    };
    hover(2);
    EXPECT_FALSE(QToolTip::isVisible()) << "a text that fits needs no tip";
    hover(10);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(tail))) << QToolTip::text().toStdString();
    hover(2);
    // Qt may hide a tip with a short delay, so its going away is waited for.
    EXPECT_TRUE(Eventually([] { return !QToolTip::isVisible(); }));
}

TEST_F(TriageWindowTest, TimelineDrawsTheEntriesOverTheOutlineOfWhatIsShown)
{
    // All ten rows are shown, so the outline spans the strip: its border must not hide the
    // oldest entry (type 1, drawn dark gold) at the very edge.
    auto w = MakeWindow();
    HVX::LogViewer::App::TimelineStrip* strip = w->Timeline();
    strip->Recount();
    // Sets the outline directly, so the picture does not depend on whether the table has reported
    // its rows yet.
    strip->SetVisibleRows(0, 9);
    const QImage image = strip->grab().toImage();
    const QColor typeOne = HVX::LogViewer::App::TimelineStrip::BarColour(0);
    // Checks the two leftmost columns of pixels at half height, where the outline's left border
    // would show if it were painted last.
    EXPECT_EQ(image.pixel(0, strip->height() / 2), typeOne.rgb());
    EXPECT_EQ(image.pixel(1, strip->height() / 2), typeOne.rgb());
}

// Runs the built program as a process of its own, without the fixture, because exit status and
// output streams can only be seen from outside.
TEST(ViewerCommandLine, HelpVersionAndUnknownOptionsBesideQtsOwnArguments)
{
    // The program itself: help and version before any window system, and again once Qt has
    // taken its own arguments out.
    const struct {
        // The output is compared as a beginning, which is why the help case gives just its first
        // line. The error cases leave it empty and are checked by status 2 and the error stream.
        QStringList arguments;
        int status;
        const char* output;
    } cases[] = {
        {{"--version"}, 0, "HVX-Log-Viewer " HVX_VERSION "\n"},
        {{"--help"}, 0, "Usage: HVX-Log-Viewer [OPTION]... [FILE]..."},
        {{"--no-such-option"}, 2, ""},
        {{"-platform", "offscreen", "-v"}, 0, "HVX-Log-Viewer " HVX_VERSION "\n"},
        {{"-platform", "offscreen", "-reverse", "--no-such-option"}, 2, ""},
    };
    for (const auto& k : cases) {
        QProcess program;
        program.start(QStringLiteral(HVX_VIEWER_PROGRAM), k.arguments);
        // Twenty seconds bound a program that opens its window instead of ending.
        ASSERT_TRUE(program.waitForFinished(20000)) << k.arguments.join(' ').toStdString();
        EXPECT_EQ(program.exitCode(), k.status) << k.arguments.join(' ').toStdString();
        const QByteArray output = program.readAllStandardOutput();
        EXPECT_TRUE(output.startsWith(k.output)) << output.toStdString();
        if (k.status != 0) {
            EXPECT_TRUE(program.readAllStandardError().contains("unknown option"));
        }
    }
}

} // namespace

// The fixture is in the unnamed namespace above, whose names can be used in the rest of this
// source file.
TEST_F(TriageWindowTest, MarksAndRulesThatCannotBeSavedAreSaid)
{
    // A settings file below a plain file can never be written, whoever runs the test.
    std::ofstream(tmp.Path() / "plain") << "x";
    // Takes the place of the fixture's settings, so the window is made by hand here: MakeWindow
    // would pass the writable ones.
    QSettings unwritable{QString::fromStdString((tmp.Path() / "plain" / "viewer.conf").string()), QSettings::IniFormat};
    controller.RefreshLogging();
    auto w = std::make_unique<LoggingDisplayWindowController>(controller, unwritable);
    w->resize(1100, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->TableView()->setFocus();
    w->TableView()->selectionModel()->setCurrentIndex(w->TableView()->model()->index(3, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(w->TableView(), Qt::Key_M, Qt::ControlModifier);
    // The mark is set for this session even though it could not be stored, and the message tells
    // the user that it will not last.
    EXPECT_TRUE(controller.HasMarks());
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("The marks could not be saved to"))
        << w->statusBar()->currentMessage().toStdString();

    w->findChild<QAction*>("actionHighlightRules")->trigger();
    auto* dialog = w->findChild<HVX::LogViewer::App::HighlightRulesDialog*>("highlightRulesDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->AddRule({"needle", "#202080"});
    // Accepting the dialog is what stores the rules, so the message must be there as soon as it
    // returns and replace the one about the marks.
    dialog->accept();
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("The highlight rules could not be saved to"))
        << w->statusBar()->currentMessage().toStdString();
}
