/*
 * Checks the table model without a window: log entries are written, a controller is made over
 * them, and what it asks of its view (selection, scrolling, alerts) is recorded in the fixture's
 * view. The controller reads the main log when it is made, and entries written later need a
 * refresh to appear. Find next starts from view.selected, which the tests set by hand. The last
 * test blocks the main log through its shared lock word and has to undo that itself.
 */
#include "LogViewer/Model/LoggingTableViewController.h"

#include "ControllerFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

#include "SharedMemory/Posix/SharedMemory.h"
#include "Util/SystemLog.h"

using HVX::LogViewer::Model::LoggingTableViewController;
using Colour = LoggingTableViewController::NamedColour;

namespace {

using ControllerTest = hvxtest::ControllerFixture;

TEST_F(ControllerTest, ShowsOneRowPerTextLineOldestFirst)
{
    logs.WriteMain(2, "first");
    logs.WriteMain(7, "second\ncontinued");
    logs.WriteMain(1, "third");
    auto c = MakeController();

    ASSERT_EQ(c->rowCount(), 4);
    EXPECT_EQ(Cell(*c, 0, "logging"), "first");
    EXPECT_EQ(Cell(*c, 1, "logging"), "second");
    EXPECT_EQ(Cell(*c, 1, "threadId"), "0x000000000000001f");
    EXPECT_EQ(c->data(c->index(1, 1)).typeId(), QMetaType::Int);
    EXPECT_EQ(c->data(c->index(1, 1)).toInt(), 7);
    // The continuation line shows its text as the message alone; the model keeps its
    // split as it is.
    EXPECT_EQ(Cell(*c, 2, "time"), "");
    EXPECT_EQ(Cell(*c, 2, "threadId"), "");
    // An invalid value, not 0, keeps the cell empty: 0 is a type that entries can have.
    EXPECT_FALSE(c->data(c->index(2, 1)).isValid());
    EXPECT_EQ(Cell(*c, 2, "logging"), "continued");
    EXPECT_EQ(c->Line(2).time(), "continued");
    EXPECT_EQ(Cell(*c, 3, "logging"), "third");
    EXPECT_EQ(c->headerData(3, Qt::Horizontal).toString(), "Message");

    // Rows written later appear on refresh, which resets the model once.
    logs.WriteMain(2, "fourth");
    QSignalSpy reset(c.get(), &QAbstractItemModel::modelReset);
    EXPECT_TRUE(c->RefreshLogging());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(c->rowCount(), 5);
}

TEST_F(ControllerTest, EmptyOrMissingMainLogGivesNoRows)
{
    auto c = MakeController();
    EXPECT_EQ(c->rowCount(), 0);
    logs.WriteMain(2, "entry");
    logs.SetMainOpenable(false);
    // The entry exists, so having no rows here comes from the log not opening; refresh still
    // returns true.
    EXPECT_TRUE(c->RefreshLogging());
    EXPECT_EQ(c->rowCount(), 0);
}

TEST_F(ControllerTest, ColoursRowsByTypeAndSearchText)
{
    // The first three rows share message and thread id, so their colours differ by type alone; the
    // fourth has another message and so escapes the ALPHA mark.
    logs.WriteMain(1, "alpha message", 0xbeef);
    logs.WriteMain(2, "alpha message", 0xbeef);
    logs.WriteMain(0, "alpha message", 0xbeef);
    logs.WriteMain(9, "other text", 0xbeef);
    auto c = MakeController();
    ASSERT_EQ(c->rowCount(), 4);

    using Bg = std::optional<Colour>;
    // Each case lists the four rows in order. For ALPHA, row 0 loses its yellow to the red mark,
    // and the gray text of row 2 becomes light gray, as it now stands on red.
    const struct {
        const char* search;
        Bg background[4];
        Colour text[4];
    } cases[] = {
        {nullptr, {Colour::Yellow, {}, {}, {}}, {Colour::Black, Colour::Black, Colour::Gray, Colour::Gray}},
        {"ALPHA", {Colour::Red, Colour::Red, Colour::Red, {}}, {Colour::Black, Colour::Black, Colour::LightGray, Colour::Gray}},
        // Under 4 characters nothing is marked.
        {"alp", {Colour::Yellow, {}, {}, {}}, {Colour::Black, Colour::Black, Colour::Gray, Colour::Gray}},
        // A match in the thread id only turns the text red.
        {"BEEF", {Colour::Yellow, {}, {}, {}}, {Colour::Red, Colour::Red, Colour::Red, Colour::Red}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.search ? k.search : "no search");
        // The same controller serves every case, so each search must also take away what the one
        // before it marked.
        if (k.search) c->SetSearchString(k.search);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            const auto colours = c->ColoursOfRow(row);
            EXPECT_EQ(colours.background, k.background[row]);
            EXPECT_EQ(colours.text, k.text[row]);
            // Every cell of the row carries the same roles.
            for (int column = 0; column < c->columnCount(); ++column) {
                const QVariant bg = c->data(c->index(row, column), Qt::BackgroundRole);
                EXPECT_EQ(bg.isValid(), k.background[row].has_value());
                if (bg.isValid()) {
                    EXPECT_EQ(bg.value<Colour>(), *k.background[row]);
                }
                EXPECT_EQ(c->data(c->index(row, column), Qt::ForegroundRole).value<Colour>(), k.text[row]);
            }
        }
    }
}

TEST_F(ControllerTest, SearchStringRepaintsWithoutMovingTheSelection)
{
    logs.WriteMain(2, "entry");
    auto c = MakeController();
    view.selected = 0;
    QSignalSpy changed(c.get(), &QAbstractItemModel::dataChanged);
    // Four characters are the fewest that mark rows. One signal covers the table from its first
    // cell to its last; a model reset instead would make a Qt view drop its selection.
    c->SetSearchString("entr");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), c->index(0, 0));
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), c->index(0, c->columnCount() - 1));
    EXPECT_TRUE(view.scrolledTo.empty());
}

TEST_F(ControllerTest, FindNextWrapsAroundAndFindsTheSelectedRowLast)
{
    for (int i = 0; i < 10; ++i) logs.WriteMain(2, i == 2 || i == 5 ? "a needle here" : "hay", 0xabc);
    auto c = MakeController();
    c->SetSearchString("NEEDLE");

    view.selected = 5;
    // From row 5 the search goes through 6 to 9 and then on from 0, reaching 2; the next call
    // continues from 2 and reaches 5.
    c->SelectNextMatchingSearch();
    EXPECT_EQ(view.selected, 2);
    c->SelectNextMatchingSearch();
    EXPECT_EQ(view.selected, 5);
    view.selected = 7; // a lone match behind the selection is found by wrapping
    c->SelectNextMatchingSearch();
    EXPECT_EQ(view.selected, 2);
    EXPECT_EQ(view.scrolledTo, (std::vector<int>{2, 5, 2}));

    // No minimum length for find next.
    c->SetSearchString("ne");
    c->SelectNextMatchingSearch();
    EXPECT_EQ(view.selected, 5);
    EXPECT_TRUE(view.alerts.empty());
}

TEST_F(ControllerTest, FindNextAlertsWhenNothingMatches)
{
    for (int i = 0; i < 3; ++i) logs.WriteMain(2, "hay", 0xabc);
    auto c = MakeController();
    const struct {
        QString search;
        QString informative;
    } cases[] = {
        {"abc", "abc not found"}, // in the thread id only: find next looks at the message
        {"50% <b>x</b>", "50% <b>x</b> not found"},
        {"", " not found"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.search.toStdString());
        view.alerts.clear();
        view.selected = -1;
        c->SetSearchString(k.search);
        // An empty search string finds no row here, rather than matching every one.
        c->SelectNextMatchingSearch();
        ASSERT_EQ(view.alerts.size(), 1u);
        EXPECT_EQ(view.alerts[0].first, "Search Error:");
        EXPECT_EQ(view.alerts[0].second, k.informative);
        EXPECT_EQ(view.selected, -1);
    }
}

TEST_F(ControllerTest, ClearEmptiesAllThreeLogs)
{
    logs.WriteMain(2, "main");
    logs.WriteRemote("remote");
    logs.WriteUtility("utility");
    auto c = MakeController();
    // Only the main log feeds the table, so the other two are checked by counting their entries
    // below.
    ASSERT_EQ(c->rowCount(), 1);

    QSignalSpy reset(c.get(), &QAbstractItemModel::modelReset);
    EXPECT_TRUE(c->ClearLogging());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(c->rowCount(), 0);
    EXPECT_EQ(logs.EntryCount(&hvxtest::TestLogs::OpenMain), 0u);
    EXPECT_EQ(logs.EntryCount(&hvxtest::TestLogs::OpenRemote), 0u);
    EXPECT_EQ(logs.EntryCount(&hvxtest::TestLogs::OpenUtility), 0u);
    EXPECT_TRUE(view.alerts.empty());
}

// The lock word a repair made busy again at once (see below).
std::atomic<std::uint32_t*> g_ComesBack{nullptr};

TEST_F(ControllerTest, ClearThatAWriterBlocksAlertsAndKeepsThatLog)
{
    logs.WriteMain(2, "main");
    logs.WriteRemote("remote");
    auto c = MakeController();

    // A writer killed inside LogStr leaves its count in the main log's lock word; the clear
    // takes it out after the bound, but a count that comes back at once keeps it out.
    HVX::LogViewer::Model::MainLogger held;
    // A second opening of the same main log; its lock word lies in shared memory, so a count added
    // here is seen by the controller's own logger.
    logs.OpenMain(held);
    auto* lock = static_cast<std::uint32_t*>(const_cast<void*>(held.LockSegment().GetAddress()));
    ASSERT_NE(lock, nullptr);
    const auto bound = HVX::Logging::MemoryLogger::GetLockWaitBound();
    // The bound is static and so holds for the whole process. 50 ms keeps the test short, and the
    // old value is put back before the ASSERT on the alerts can leave the test.
    HVX::Logging::MemoryLogger::SetLockWaitBound(std::chrono::milliseconds(50));
    __atomic_fetch_add(lock, 1u, __ATOMIC_SEQ_CST);
    g_ComesBack = lock;
    {
        // The clear reports its repair to the system log, which calls this sink; adding one there
        // makes the lock busy again before the clear can go on. The sink lasts only for this
        // block.
        const HVX::Util::ScopedSystemLogSink comesBack(
            [](const std::string&) { __atomic_fetch_add(g_ComesBack.load(), 1u, __ATOMIC_SEQ_CST); });
        EXPECT_FALSE(c->ClearLogging());
    }
    __atomic_fetch_sub(lock, 1u, __ATOMIC_SEQ_CST);
    HVX::Logging::MemoryLogger::SetLockWaitBound(bound);
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].first, "The log is busy: a writer did not finish; it was not cleared.");
    EXPECT_EQ(c->rowCount(), 1);
    // The main log keeps its entry, yet the remote one is emptied: a blocked log does not stop the
    // clearing of another.
    EXPECT_EQ(logs.EntryCount(&hvxtest::TestLogs::OpenRemote), 0u);
}

} // namespace
