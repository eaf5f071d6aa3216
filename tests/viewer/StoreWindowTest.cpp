// The viewer on what the fleet's collector gathered: a collector's file opened like any log
// file, and a station's logs opened from a real PostgreSQL store through File > Open from Store.

#include "LogViewer/App/LoggingDisplayWindowController.h"
#include "LogViewer/App/StoreOpenDialog.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include "PostgresServer.h"
#include "TestLogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using HVX::LogViewer::App::LoggingDisplayWindowController;
using HVX::LogViewer::App::StoreOpenDialog;
using HVX::LogViewer::Model::LoggingTableViewController;

namespace {

std::string Message(const std::string& host, const std::string& id, const std::string& time, const std::string& text,
                    const std::string& msgId = "main")
{
    return "<11>1 " + time + " " + host + " Tavrin - " + msgId + " [hvx@32473 type=\"2\" thread=\"0x000000000000001f\" indent=\"0\" id=\"" +
           id + "\"] " + text + "\n";
}

// The texts of the rows shown, top to bottom, with the station and source columns when they are there.
std::vector<std::string> Shown(const LoggingDisplayWindowController& w)
{
    const QAbstractItemModel* model = w.TableView()->model();
    std::vector<std::string> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        std::string row;
        bool first = true;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString header = model->headerData(c, Qt::Horizontal).toString();
            if (header != "Station" && header != "Source" && header != "Message") continue;
            row += (first ? "" : "|") + model->index(r, c).data().toString().toStdString();
            first = false;
        }
        rows.push_back(row);
    }
    return rows;
}

class StoreWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Server = new hvxtest::PostgresServer(STORE_SCHEMA); }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
    }
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    std::unique_ptr<LoggingDisplayWindowController> MakeWindow()
    {
        auto w = std::make_unique<LoggingDisplayWindowController>(controller, settings);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    static hvxtest::PostgresServer* s_Server;
    hvxtest::TestLogs logs;
    hvxtest::TempDir tmp;
    QSettings settings{QString::fromStdString((tmp.Path() / "viewer.conf").string()), QSettings::IniFormat};
    LoggingTableViewController controller{logs};
};

hvxtest::PostgresServer* StoreWindowTest::s_Server = nullptr;

TEST_F(StoreWindowTest, ACollectorsFileOpensWithItsStationNamed)
{
    const auto file = tmp.Path() / "Tavrin.log";
    std::ofstream(file, std::ios::binary)
        << Message("till-7", "00000000000000a1", "2026-12-21T00:05:06.123456Z", "first\nsecond line")
        << "<13>1 2026-12-21T00:05:06Z till-7 cron 1 - - not ours\n"
        << Message("till-7", "00000000000000a1", "2026-12-21T00:05:06.123456Z", "first\nsecond line")
        << Message("till-7", "00000000000000a2", "2026-12-21T00:05:07Z", "third");
    auto w = MakeWindow();
    ASSERT_TRUE(w->OpenFiles({QString::fromStdString(file.string())}));
    EXPECT_EQ(w->LogSelector()->currentText(), "till-7 Tavrin.log");
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"first", "second line", "third"}));
    EXPECT_TRUE(w->FileMessage().contains("1 messages that are no entries")) << w->FileMessage().toStdString();

    // Two stations' files, and a station's own dump: All files merges them by time, each row
    // with its station (none for the dump) and its log.
    const auto other = tmp.Path() / "other" / "Tavrin.log";
    std::filesystem::create_directories(other.parent_path());
    std::ofstream(other, std::ios::binary) << Message("till-8", "00000000000000b1", "2026-12-21T00:05:06.5Z", "between");
    const auto dump = tmp.Path() / "dump.log";
    std::ofstream(dump, std::ios::binary) << "2026/12/21 00:05:08.000 0000000002 0x000000000000001f last\n";
    ASSERT_TRUE(w->OpenFiles({QString::fromStdString(file.string()), QString::fromStdString(other.string()),
                              QString::fromStdString(dump.string())}));
    const int all = w->LogSelector()->findText("All files");
    ASSERT_GE(all, 0);
    w->LogSelector()->setCurrentIndex(all);
    emit w->LogSelector()->activated(all);
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"till-7|Tavrin.log|first", "||second line",
                                                   "till-8|Tavrin.log|between", "till-7|Tavrin.log|third",
                                                   "|dump.log|last"}));
}

TEST_F(StoreWindowTest, AStationsLogsOpenFromTheStoreMergedByTime)
{
    ASSERT_TRUE(s_Server->Error().empty()) << s_Server->Error();
    ASSERT_EQ(s_Server->Psql("hvx", {"-c",
                                     "INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, text) VALUES "
                                     "('till-7', 'main', 'a1', '2026-12-21 00:05:06.1+00', 2, 31, 0, 'main one'),"
                                     "('till-7', 'remote', 'a2', '2026-12-21 00:05:06.2+00', 1, 31, 0, 'remote one'),"
                                     "('till-7', 'main', 'a3', '2026-12-21 00:05:06.3+00', 2, 31, 1, E'main two\\nmore'),"
                                     "('till-8', 'main', 'b1', '2026-12-21 00:05:06.15+00', 2, 31, 0, 'another station');"
                                     "INSERT INTO hvx_heartbeats (station, sent, entries_sent, entries_lost, backlog) VALUES ('till-9', now(), 0, 0, 0)"})
                  .exitCode,
              0);
    settings.setValue("Store/Connection", QString::fromStdString(s_Server->ConnInfo()));
    auto w = MakeWindow();

    auto* action = w->findChild<QAction*>("actionOpenFromStore");
    ASSERT_NE(action, nullptr);
    action->trigger();
    auto* dialog = w->findChild<StoreOpenDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->StationList()->accessibleName().isEmpty());
    // Listed on a thread of its own, from the connection in the settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsListing(); }, 20000));
    QTreeWidget* stations = dialog->StationList();
    {
        // (Ends before the dialog, which closes at Open and goes with its model.)
        QAbstractItemModelTester tester(dialog->StationList()->model());
        // Listed from the connection in the settings, with when each was last heard from.
        ASSERT_EQ(stations->topLevelItemCount(), 3);
        EXPECT_EQ(stations->topLevelItem(0)->text(0), "till-7");
        EXPECT_EQ(stations->topLevelItem(2)->text(0), "till-9");
        EXPECT_FALSE(stations->topLevelItem(0)->text(1).isEmpty());
    }
    dialog->findChild<QCheckBox*>("storeLog_utility")->setChecked(false);
    stations->setCurrentItem(stations->topLevelItem(0));
    dialog->accept();

    // Read on a thread of its own: the window tells how far it got until the rows show.
    EXPECT_TRUE(w->IsReadingStore());
    EXPECT_TRUE(w->StoreProgressText().contains("till-7")) << w->StoreProgressText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IsReadingStore(); }, 20000));
    EXPECT_EQ(w->StoreProgressText(), "");
    EXPECT_EQ(w->LogSelector()->currentText(), "All files");
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"till-7|Tavrin|main one", "till-7|TavrinRemote|remote one",
                                                   "till-7|Tavrin|  main two", "||more"}));
    // One of them alone, as on the station.
    const int remote = w->LogSelector()->findText("till-7 TavrinRemote");
    ASSERT_GE(remote, 0);
    w->LogSelector()->setCurrentIndex(remote);
    emit w->LogSelector()->activated(remote);
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"remote one"}));

    // A store that cannot be reached is said in the window; what was shown stays.
    HVX::LogViewer::Model::StoreRequest bad;
    bad.connection = "host=/nonexistent dbname=hvx";
    bad.station = "till-7";
    bad.logs = {"main"};
    ASSERT_TRUE(w->OpenFromStore(bad));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IsReadingStore(); }, 20000));
    EXPECT_TRUE(w->FileMessage().contains("cannot connect to the store")) << w->FileMessage().toStdString();
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"remote one"}));
}

TEST_F(StoreWindowTest, CancelStopsAReadTheStoreKeepsWaitingAndTheWindowStaysResponsive)
{
    ASSERT_TRUE(s_Server->Error().empty()) << s_Server->Error();
    ASSERT_EQ(s_Server->Psql("hvx", {"-c",
                                     "INSERT INTO hvx_entries (station, log, entry_id, stamp, type, thread, indent, text) VALUES "
                                     "('till-5', 'main', 'c1', '2026-12-21 00:05:06.1+00', 2, 31, 0, 'held back')"})
                  .exitCode,
              0);
    // Another session holds the entries' table: a read of it waits on the server until that
    // session ends, a minute from now.
    hvxtest::BackgroundProcess holder(
        {"/usr/bin/psql",
         {"-X", "-q", "-h", s_Server->Dir().string(), "-U", "hvx", "-d", "hvx", "-c", "BEGIN", "-c",
          "LOCK TABLE hvx_entries IN ACCESS EXCLUSIVE MODE", "-c", "SELECT pg_sleep(60)", "-c", "COMMIT"},
         {},
         "",
         ""},
        tmp.Str());
    const auto waiting = [](const char* condition) {
        std::string sql = "SELECT count(*) FROM pg_locks WHERE relation = 'hvx_entries'::regclass AND ";
        sql += condition;
        return s_Server->Psql("hvx", {"-tAc", sql}).out;
    };
    // The holding session ends whatever happens here (its client going away would not end it
    // before its sleep does), so that the table is free for the tests after this one.
    const auto endHolding = [] {
        s_Server->Psql("hvx", {"-c", "SELECT pg_terminate_backend(pid) FROM pg_locks WHERE relation = "
                                     "'hvx_entries'::regclass AND mode = 'AccessExclusiveLock'"});
    };
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } atEnd{endHolding};
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting("mode = 'AccessExclusiveLock' AND granted") == "1\n"; }, 20000));

    settings.setValue("Store/Connection", QString::fromStdString(s_Server->ConnInfo()));
    auto w = MakeWindow();
    const std::vector<std::string> before = Shown(*w);
    HVX::LogViewer::Model::StoreRequest request;
    request.connection = QString::fromStdString(s_Server->ConnInfo());
    request.station = "till-5";
    request.logs = {"main"};
    // Listing the stations waits as well, and closing the dialog stops it.
    w->findChild<QAction*>("actionOpenFromStore")->trigger();
    {
        QPointer<StoreOpenDialog> dialog = w->findChild<StoreOpenDialog*>();
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(dialog->IsListing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return waiting("NOT granted") == "1\n"; }, 20000));
        dialog->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));
        EXPECT_EQ(waiting("NOT granted"), "0\n");
    }

    ASSERT_TRUE(w->OpenFromStore(request));
    EXPECT_FALSE(w->OpenFromStore(request)); // one read at a time
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting("NOT granted") == "1\n"; }, 20000)) << "the read never reached the store";

    // The window answers while the store keeps the read waiting.
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 2000));
    EXPECT_TRUE(w->IsReadingStore());
    ASSERT_TRUE(w->StoreCancelButton()->isVisible());

    QTest::mouseClick(w->StoreCancelButton(), Qt::LeftButton);
    // Well before the holder lets go: the statement was ended on the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IsReadingStore(); }, 10000));
    EXPECT_EQ(waiting("NOT granted"), "0\n");
    EXPECT_EQ(Shown(*w), before);
    EXPECT_EQ(w->FileMessage(), "");
    EXPECT_TRUE(w->statusBar()->currentMessage().contains("cancelled")) << w->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(w->StoreCancelButton()->isVisible());

    endHolding();
    holder.Wait();
    // Once the table is free, the same read goes through.
    ASSERT_TRUE(w->OpenFromStore(request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IsReadingStore(); }, 20000));
    EXPECT_EQ(Shown(*w), (std::vector<std::string>{"held back"}));
}

} // namespace
