// The table controller as a triage tool: the log selector, find previous and the match
// count, regular expressions, the filters, copy and a refresh that keeps the view.

#include "LogViewer/Model/LoggingTableViewController.h"

#include "ControllerFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using HVX::LogViewer::Model::LoggingTableViewController;
using Choice = LoggingTableViewController::LogChoice;
using Mode = LoggingTableViewController::SearchMode;

namespace {

// The tests add small offsets to this stamp, so the order of entries in time is fixed by the test
// and does not depend on when they were written.
constexpr std::int64_t kT0 = 1700000000000000; // a time stamp, microseconds

// Tests write to logs first and then make a controller over them; logs, view, Cell and
// MakeController come from the base fixture. GoogleTest builds a new fixture for each test, so
// entries and filters of one test do not reach the next.
class TriageTest : public hvxtest::ControllerFixture {
protected:
    // Reads the message column of the rows the model has now. Rows hidden by a filter are missing
    // and a further line of an entry is a string of its own, so one comparison checks the content,
    // the order and the number of rows.
    static QStringList Messages(const LoggingTableViewController& c)
    {
        QStringList out;
        for (int r = 0; r < c.rowCount(); ++r) out << Cell(c, r, "logging");
        return out;
    }
};

TEST_F(TriageTest, EachLogOfTheSelectorAndAllMergedByTime)
{
    logs.WriteMainAt(kT0 + 10, 2, "main at 10");
    logs.WriteMainAt(kT0 + 30, 2, "main at 30\nits second line");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenRemote, kT0 + 20, 1, "remote at 20");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenRemote, kT0 + 30, 2, "remote at 30");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenUtility, kT0 + 5, 0, "utility at 5");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenUtility, kT0 + 30, 0, "utility at 30");
    auto c = MakeController();
    c->SetColumnIdentifiers({"source", "time", "typeOfLogging", "threadId", "logging"});

    const struct {
        Choice choice;
        QStringList messages;
        QStringList sources;
    } cases[] = {
        {Choice::Main, {"main at 10", "main at 30", "its second line"}, {"Main", "Main", ""}},
        {Choice::Remote, {"remote at 20", "remote at 30"}, {"Remote", "Remote"}},
        {Choice::Utility, {"utility at 5", "utility at 30"}, {"Utility", "Utility"}},
        // A further line shows its message alone. Interleaved by stamp; on equal stamps main, remote, utility; an entry's lines together.
        {Choice::All,
         {"utility at 5", "main at 10", "remote at 20", "main at 30", "its second line", "remote at 30", "utility at 30"},
         {"Utility", "Main", "Remote", "Main", "", "Remote", "Utility"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.choice));
        c->SetLogChoice(k.choice);
        EXPECT_EQ(Messages(*c), k.messages);
        QStringList sources;
        for (int r = 0; r < c->rowCount(); ++r) sources << Cell(*c, r, "source");
        EXPECT_EQ(sources, k.sources);
    }
    c->SetLogChoice(Choice::All);
    EXPECT_EQ(c->data(c->index(2, 2)).toInt(), 1); // the remote entry's type
    EXPECT_EQ(c->ColoursOfRow(2).background, LoggingTableViewController::NamedColour::Yellow);
}

TEST_F(TriageTest, FindPreviousAndTheMatchCount)
{
    // The matches are rows 2, 5 and 8; the steps below count on these numbers.
    for (int i = 0; i < 10; ++i) logs.WriteMain(2, i == 2 || i == 5 || i == 8 ? "a needle here" : "hay");
    auto c = MakeController();
    // The upper-case text finds lower-case needles because case is ignored until SetMatchCase asks
    // for it.
    c->SetSearchString("NEEDLE");
    EXPECT_EQ(c->MatchCount(), 3);
    // With -1 no row is selected, so the text has no "match n of" part and gives just the total.
    EXPECT_EQ(c->MatchCountText(-1), "3 matches");

    // Each step sets its own start row, so it does not depend on the one before. From row 6, which
    // is no match, find previous goes to row 5, the second of the three matches.
    const struct {
        int from;
        bool previous;
        int selected;
        const char* count;
    } steps[] = {
        {-1, true, 8, "match 3 of 3"}, // no selection: find previous starts at the bottom
        {8, true, 5, "match 2 of 3"},
        {2, true, 8, "match 3 of 3"}, // wraps around to the bottom
        {6, true, 5, "match 2 of 3"},
        {8, false, 2, "match 1 of 3"}, // find next wraps to the top
        {3, false, 5, "match 2 of 3"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.from);
        // The controller takes the start of the search from the view and puts the row it finds
        // back there, so the field serves as input and result.
        view.selected = s.from;
        if (s.previous)
            c->SelectPreviousMatchingSearch();
        else
            c->SelectNextMatchingSearch();
        EXPECT_EQ(view.selected, s.selected);
        EXPECT_EQ(c->MatchCountText(view.selected), s.count);
    }
    // Wrapping around at either end is not reported as a failed search.
    EXPECT_TRUE(view.alerts.empty());
    c->SetSearchString("absent");
    EXPECT_EQ(c->MatchCountText(-1), "no match");
    c->SelectPreviousMatchingSearch();
    // Exactly one alert, from the find: asking for the count text of a search without matches has
    // to stay silent, since it is display only.
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].second, "absent not found");
}

TEST_F(TriageTest, RegularExpressionAndMatchCase)
{
    logs.WriteMain(2, "error 42 in Unit");
    logs.WriteMain(2, "warning 7 in unit");
    logs.WriteMain(0, "all fine");
    auto c = MakeController();

    // "UNIT$" without case fits the ends of the first two entries, which gives 2; "Unit$" with
    // case fits just the first. "(error" would be an unclosed group as a pattern, but as plain
    // text it is valid and simply not found.
    const struct {
        Mode mode;
        bool matchCase;
        const char* search;
        int count;
    } cases[] = {
        {Mode::RegularExpression, false, "(error|warning) \\d+", 2},
        {Mode::RegularExpression, false, "^all", 1},
        {Mode::RegularExpression, false, "UNIT$", 2},
        {Mode::RegularExpression, true, "Unit$", 1},
        {Mode::PlainText, true, "unit", 1},
        {Mode::PlainText, false, "unit", 2},
        {Mode::PlainText, false, "(error", 0}, // plain text: no pattern
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.search);
        // Mode and case stay set on the controller from one case to the next, so each case sets
        // both along with the text.
        c->SetSearchMode(k.mode);
        c->SetMatchCase(k.matchCase);
        c->SetSearchString(k.search);
        // Valid is not the same as found: the last case has no match and is still a valid search.
        EXPECT_TRUE(c->SearchIsValid());
        EXPECT_EQ(c->MatchCount(), k.count);
    }
    // A regular expression marks its matches at any length.
    c->SetMatchCase(false);
    c->SetSearchMode(Mode::RegularExpression);
    c->SetSearchString("^a");
    // "^a" fits "all fine" in row 2. Row 1 has an a as well, but not at its start.
    EXPECT_EQ(c->ColoursOfRow(2).background, LoggingTableViewController::NamedColour::Red);
    EXPECT_FALSE(c->ColoursOfRow(0).background.has_value());

    // An invalid pattern matches nothing, tells why, and never alerts from the count.
    c->SetSearchString("(unclosed");
    EXPECT_FALSE(c->SearchIsValid());
    EXPECT_FALSE(c->SearchError().isEmpty());
    // The count text is empty here, not "no match", which is kept for a valid search that finds
    // nothing.
    EXPECT_EQ(c->MatchCountText(-1), "");
    EXPECT_FALSE(c->ColoursOfRow(0).background.has_value());
    // With an invalid pattern both finds do nothing visible, unlike the search for absent text,
    // which raises a "not found" alert.
    c->SelectNextMatchingSearch();
    c->SelectPreviousMatchingSearch();
    EXPECT_TRUE(view.alerts.empty());
}

TEST_F(TriageTest, FilterBySearchTypeAndThread)
{
    // The last argument is the thread. Types and threads are mixed so that each filter picks a
    // different set of rows, and the entry with two lines makes five rows out of four entries.
    logs.WriteMain(0, "zero needle", 0xa);
    logs.WriteMain(1, "one needle\nneedle-less continuation", 0xb);
    logs.WriteMain(2, "two", 0xa);
    logs.WriteMain(7, "seven needle", 0xb);
    auto c = MakeController();
    ASSERT_EQ(c->rowCount(), 5);

    c->SetSearchString("needle");
    c->SetFilterToSearch(true);
    // The second line of the entry contains "needle" itself, so it stays because of its own text.
    // Only "two" has no match and goes.
    EXPECT_EQ(Messages(*c), (QStringList{"zero needle", "one needle", "needle-less continuation", "seven needle"}));
    EXPECT_EQ(c->HiddenRowCount(), 1);

    // The search text stays set while its filter is off, so the type cases below also show that a
    // search alone hides nothing.
    c->SetFilterToSearch(false);
    // The types are bits that can be joined with |. The entry written with type 7 has no bit of
    // its own and falls under kTypeOther.
    const struct {
        unsigned types;
        QStringList messages;
    } types[] = {
        {LoggingTableViewController::kType0, {"zero needle"}},
        // The further line of an entry goes with its first line's type.
        {LoggingTableViewController::kType1, {"one needle", "needle-less continuation"}},
        {LoggingTableViewController::kType2 | LoggingTableViewController::kTypeOther, {"two", "seven needle"}},
        {LoggingTableViewController::kAllTypes, {"zero needle", "one needle", "needle-less continuation", "two", "seven needle"}},
    };
    for (const auto& t : types) {
        c->SetTypeFilter(t.types);
        EXPECT_EQ(Messages(*c), t.messages) << t.types;
    }

    // Row 2 is the continuation line only while nothing is hidden, so the table above has to end
    // with the kAllTypes case.
    EXPECT_EQ(c->EntryThreadOfRow(2), "0x000000000000000b"); // the continuation line's entry
    c->SetThreadFilter(c->EntryThreadOfRow(2));
    // Thread 0xb wrote the entry in rows 1 and 2 and the one in row 4; the further line is kept by
    // the thread of its entry.
    EXPECT_EQ(Messages(*c), (QStringList{"one needle", "needle-less continuation", "seven needle"}));
    // Filters combine.
    c->SetTypeFilter(LoggingTableViewController::kTypeOther);
    // A row must pass both filters: of the three rows of thread 0xb only "seven needle" has
    // another type than 0, 1 or 2. The other four of the five rows count as hidden.
    EXPECT_EQ(Messages(*c), (QStringList{"seven needle"}));
    EXPECT_EQ(c->HiddenRowCount(), 4);
    c->SetTypeFilter(LoggingTableViewController::kAllTypes);
    // An empty thread takes the thread filter off.
    c->SetThreadFilter(QString());
    EXPECT_EQ(c->rowCount(), 5);
}

TEST_F(TriageTest, FiltersOnALargeLogKeepEntriesWhole)
{
    // Large enough to be filtered in parts at once; every entry has two lines, so parts
    // begin inside entries.
    constexpr int kEntries = 70001;
    HVX::LogViewer::Model::LogRows rows;
    for (int i = 0; i < kEntries; ++i)
        rows.AppendEntry({kT0 + i, static_cast<std::uint32_t>(i % 3), 0x10, 0}, i % 3 == 1 ? "one\nline" : "other\nline");
    std::vector<HVX::LogViewer::Model::LogRows> logs1;
    logs1.push_back(std::move(rows));
    auto c = MakeController();
    c->ShowFileLogs(std::move(logs1), {"big"});
    ASSERT_EQ(c->rowCount(), 2 * kEntries);

    c->SetTypeFilter(LoggingTableViewController::kType1);
    ASSERT_EQ(c->rowCount(), 2 * ((kEntries + 1) / 3)); // the entries i with i % 3 == 1
    for (int r = 0; r < c->rowCount(); ++r)
        if (Cell(*c, r, "logging") != (r % 2 == 0 ? "one" : "line")) {
            ADD_FAILURE() << "row " << r << ": " << Cell(*c, r, "logging").toStdString();
            break;
        }
    c->SetTypeFilter(LoggingTableViewController::kAllTypes);
    c->SetSearchString("ONE");
    EXPECT_EQ(c->MatchCount(), (kEntries + 1) / 3);
    c->SetFilterToSearch(true);
    ASSERT_EQ(c->rowCount(), 2 * ((kEntries + 1) / 3));
    for (int r = 0; r < c->rowCount(); ++r)
        if (Cell(*c, r, "logging") != (r % 2 == 0 ? "one" : "line")) {
            ADD_FAILURE() << "row " << r << ": " << Cell(*c, r, "logging").toStdString();
            break;
        }
    // A regular expression is matched from several threads at once too; a match in the
    // further line shows the whole entry.
    c->SetSearchMode(Mode::RegularExpression);
    c->SetSearchString("^l.ne$");
    EXPECT_EQ(c->rowCount(), 2 * kEntries);
    EXPECT_EQ(c->MatchCount(), kEntries);
}

TEST_F(TriageTest, SearchFilterAndMarksJudgeWholeEntries)
{
    logs.WriteMain(2, "plain entry");
    logs.WriteMain(1, "jam at feeder\nsecond line\nthird line: clear", 0xb);
    logs.WriteMain(0, "other");
    auto c = MakeController();
    ASSERT_EQ(c->rowCount(), 5);

    const struct {
        const char* search;
        QStringList shown; // with the filter on
        int markedRow;     // a row of the matching entry that is marked
        int count;
    } cases[] = {
        {"jam at", {"jam at feeder", "second line", "third line: clear"}, 3, 1}, // a first line matches
        {"clear", {"jam at feeder", "second line", "third line: clear"}, 1, 1},  // a further line matches
        {"line", {"jam at feeder", "second line", "third line: clear"}, 1, 1},   // two lines: one match
        {"entry", {"plain entry"}, 0, 1},
    };
    // Unsearched, the further lines take their entry's colours.
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(c->ColoursOfRow(row).background, LoggingTableViewController::NamedColour::Yellow) << row;
        EXPECT_EQ(c->ColoursOfRow(row).text, LoggingTableViewController::NamedColour::Black) << row;
    }
    for (const auto& k : cases) {
        SCOPED_TRACE(k.search);
        c->SetFilterToSearch(false);
        c->SetSearchString(k.search);
        EXPECT_EQ(c->MatchCount(), k.count);
        EXPECT_EQ(c->ColoursOfRow(k.markedRow).background, LoggingTableViewController::NamedColour::Red);
        EXPECT_FALSE(c->ColoursOfRow(4).background.has_value()); // "other"
        c->SetFilterToSearch(true);
        EXPECT_EQ(Messages(*c), k.shown);
    }

    // Find next from any line of an entry goes to the next entry; the count names the entry.
    c->SetFilterToSearch(false);
    c->SetSearchString("e");
    view.selected = 2;
    EXPECT_EQ(c->MatchCountText(2), "match 2 of 3 (rows are marked from 4 characters on)");
    c->SelectNextMatchingSearch();
    EXPECT_EQ(view.selected, 4);
    c->SelectPreviousMatchingSearch();
    EXPECT_EQ(view.selected, 1);
    EXPECT_EQ(c->ColoursOfRow(1).background, LoggingTableViewController::NamedColour::Yellow); // short: not marked
    c->SetSearchString("xyz");
    EXPECT_EQ(c->MatchCountText(-1), "no match (rows are marked from 4 characters on)");
    c->SetSearchString("xyzw");
    EXPECT_EQ(c->MatchCountText(-1), "no match");
}

TEST_F(TriageTest, RefreshKeepsTheSelectedEntryAndTheTopRow)
{
    for (int i = 0; i < 6; ++i) logs.WriteMainAt(kT0 + i, 2, ("entry " + std::to_string(i)).c_str());
    auto c = MakeController();
    view.atBottom = false;
    view.top = 1;
    view.selected = 3;
    c->SetTypeFilter(LoggingTableViewController::kType2); // rows stay, the view is rebuilt
    EXPECT_EQ(view.selected, 3);

    // Hiding rows above moves the entry; the selection follows the entry, not the number.
    logs.WriteMainAt(kT0 + 2, 0, "entry 2"); // same stamp and text, other type: hidden
    view.selected = 4;                       // "entry 4"
    view.top = 2;                            // "entry 2"
    c->SetTypeFilter(LoggingTableViewController::kType2 | LoggingTableViewController::kType0);
    c->SetTypeFilter(LoggingTableViewController::kType2);
    EXPECT_EQ(Cell(*c, view.selected, "logging"), "entry 4");
    EXPECT_EQ(Cell(*c, view.top, "logging"), "entry 2");

    // A refresh that reads new entries keeps the entry selected and the top row.
    logs.WriteMainAt(kT0 + 9, 2, "new entry");
    c->SetTypeFilter(LoggingTableViewController::kAllTypes);
    view.selected = 4;
    const QString selected = Cell(*c, 4, "logging");
    c->RefreshLogging();
    EXPECT_EQ(Cell(*c, view.selected, "logging"), selected);
    EXPECT_FALSE(view.atBottom);

    // An entry that is gone leaves no selection.
    ASSERT_TRUE(c->ClearLogging());
    EXPECT_EQ(view.selected, -1);
}

TEST_F(TriageTest, CopyGivesWholeFormattedLinesInRowOrder)
{
    logs.WriteMainAt(kT0, 1, "first", 0xab);
    logs.WriteMainAt(kT0 + 1000, 2, "second\nline two", 0xcd);
    auto c = MakeController();
    const QString first = c->Line(0).Raw();
    const QString second = c->Line(1).Raw();
    // In a formatted line the type has ten digits and the thread sixteen hex digits. Only the end
    // is compared, so the text of the time stamp is not fixed by this test.
    ASSERT_TRUE(first.endsWith(" 0000000001 0x00000000000000ab first"));
    // The rows are asked for as 2, 0, 1 and come out as 0, 1, 2. Row 2 is a further line and has
    // no stamp, type or thread in front of it.
    EXPECT_EQ(c->CopyText({2, 0, 1}, false), first + "\n" + second + "\nline two\n");
    // With true just the message is copied, and each row still ends in a line break. No rows give
    // an empty text, not an empty line.
    EXPECT_EQ(c->CopyText({1, 0}, true), "first\nsecond\n");
    EXPECT_EQ(c->CopyText({}, false), "");
}

TEST_F(TriageTest, CopyFromAllNamesTheLogOfEachLine)
{
    // Pasted into a report, merged lines must still say which log each came from.
    logs.WriteMainAt(kT0 + 10, 2, "main\nits line");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenRemote, kT0 + 20, 1, "remote");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenUtility, kT0 + 5, 0, "utility");
    auto c = MakeController();
    c->SetLogChoice(Choice::All);
    ASSERT_EQ(c->rowCount(), 4);
    // By time the utility entry is row 0, main takes rows 1 and 2 with its two lines, and remote
    // is row 3.
    const QString main = c->Line(1).Raw();
    const QString remote = c->Line(3).Raw();
    const QString utility = c->Line(0).Raw();
    // The names are padded to eight characters so that the lines stay aligned, and the further
    // line gets the name too.
    EXPECT_EQ(c->CopyText({0, 1, 2, 3}, false).toStdString(),
              ("Utility " + utility + "\nMain    " + main + "\nMain    its line\nRemote  " + remote + "\n").toStdString());
    // Copying just the message leaves out the log name as well, even with all logs shown.
    EXPECT_EQ(c->CopyText({1, 3}, true), "main\nremote\n");
}

TEST_F(TriageTest, FirstRowAtOrAfterATime)
{
    logs.WriteMainAt(kT0 + 100, 2, "a");
    logs.WriteMainAt(kT0 + 200, 2, "b\nb2");
    logs.WriteMainAt(kT0 + 300, 2, "c");
    auto c = MakeController();
    // The time itself is included: 100 gives row 0 and 101 gives row 1. Entry "b" takes rows 1 and
    // 2, so 300 is row 3. After the last entry there is no row, hence -1.
    const struct {
        std::int64_t time;
        int row;
    } cases[] = {{kT0, 0}, {kT0 + 100, 0}, {kT0 + 101, 1}, {kT0 + 300, 3}, {kT0 + 301, -1}};
    for (const auto& k : cases) EXPECT_EQ(c->FirstRowAtOrAfter(k.time), k.row) << k.time;
}

TEST_F(TriageTest, FollowReadsOnlyNewEntriesAndReadsAllAfterALapOrAClear)
{
    logs.WriteMain(2, "before");
    auto c = MakeController();
    c->SetFollowing(true);
    ASSERT_TRUE(c->IsFollowing());
    EXPECT_EQ(Messages(*c), QStringList{"before"});

    // New entries are inserted at the end, without a reset.
    logs.WriteMain(2, "new one");
    logs.WriteMain(2, "new two\nand its line");
    QSignalSpy reset(c.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(c.get(), &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(c->FollowStep(), 3);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(Messages(*c), (QStringList{"before", "new one", "new two", "and its line"}));
    EXPECT_EQ(c->FollowStep(), 0);

    // A filter applies to what follow adds.
    c->SetTypeFilter(LoggingTableViewController::kType1);
    logs.WriteMain(1, "type one");
    logs.WriteMain(2, "type two");
    EXPECT_EQ(c->FollowStep(), 1);
    EXPECT_EQ(Messages(*c), QStringList{"type one"});
    c->SetTypeFilter(LoggingTableViewController::kAllTypes);

    // A lap: the ring went round, what was shown is partly gone; everything is read again.
    for (std::uint32_t i = 0; i < hvxtest::TestLogs::kRecords + 10; ++i)
        logs.WriteMain(2, ("lap " + std::to_string(i)).c_str());
    c->FollowStep();
    ASSERT_EQ(c->rowCount(), static_cast<int>(hvxtest::TestLogs::kRecords));
    EXPECT_EQ(Cell(*c, 0, "logging"), "lap 10");
    EXPECT_EQ(Cell(*c, c->rowCount() - 1, "logging"), "lap 1009");

    // A clear by someone else: the rows go, and following goes on.
    {
        HVX::LogViewer::Model::MainLogger other;
        logs.OpenMain(other);
        ASSERT_TRUE(other.m_Logger.ClearLogging());
    }
    logs.WriteMain(2, "after the clear");
    c->FollowStep();
    EXPECT_EQ(Messages(*c), QStringList{"after the clear"});
    logs.WriteMain(2, "and on");
    EXPECT_EQ(c->FollowStep(), 1);

    c->SetFollowing(false);
    EXPECT_FALSE(c->IsFollowing());
    EXPECT_EQ(c->FollowStep(), 0);
}

TEST_F(TriageTest, FollowAllThreeLogs)
{
    logs.WriteMainAt(kT0 + 1, 2, "main");
    auto c = MakeController();
    c->SetLogChoice(Choice::All);
    c->SetFollowing(true);
    // The remote entry is written first but has the later stamp, so the rows below show that
    // followed entries are placed by time and not by the order of writing or by log.
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenRemote, kT0 + 3, 2, "remote");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenUtility, kT0 + 2, 2, "utility");
    EXPECT_EQ(c->FollowStep(), 2);
    EXPECT_EQ(Messages(*c), (QStringList{"main", "utility", "remote"}));
}

} // namespace

TEST_F(TriageTest, TermsAndExcludeJudgeWholeEntries)
{
    logs.WriteMain(2, "paper jam\nat the feeder");
    logs.WriteMain(2, "paper jam at the stacker");
    logs.WriteMain(0, "feeder ready");
    auto c = MakeController();
    c->SetSearchMode(Mode::Terms);
    c->SetFilterToSearch(true);

    const struct {
        const char* terms;
        bool excludes;
        QStringList shown;
    } cases[] = {
        {"jam AND NOT feeder", false, {"paper jam at the stacker"}}, // "feeder" is in a further line
        {"jam AND NOT feeder", true, {"paper jam", "at the feeder", "feeder ready"}},
        {"stacker OR ready", false, {"paper jam at the stacker", "feeder ready"}},
        {"JAM feeder", false, {}}, // one phrase, no entry holds it
        {"jam", true, {"feeder ready"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.terms);
        c->SetFilterExcludes(k.excludes);
        c->SetSearchString(k.terms);
        EXPECT_TRUE(c->SearchIsValid());
        EXPECT_EQ(Messages(*c), k.shown);
    }
    // Marks follow the terms; terms that do not parse say why and filter nothing out.
    c->SetFilterToSearch(false);
    c->SetSearchString("ready");
    EXPECT_EQ(c->ColoursOfRow(3).background, LoggingTableViewController::NamedColour::Red);
    c->SetSearchString("jam AND");
    EXPECT_FALSE(c->SearchIsValid());
    EXPECT_EQ(c->SearchError(), "Not a filter: missing term after AND");
    EXPECT_EQ(c->MatchCountText(-1), "");
    c->SetFilterToSearch(true);
    EXPECT_EQ(c->rowCount(), 4);
}

TEST_F(TriageTest, MarksFollowTheirEntriesAcrossRefreshesAndFilters)
{
    for (int i = 0; i < 4; ++i) logs.WriteMainAt(kT0 + i, 2, i == 1 ? "entry 1\nits second line" : ("entry " + std::to_string(i)).c_str());
    auto c = MakeController();
    ASSERT_EQ(c->rowCount(), 5);
    EXPECT_EQ(c->NextMarkedRow(-1, 1), -1);

    EXPECT_TRUE(c->ToggleMark(2)); // the further line marks its entry
    EXPECT_TRUE(c->ToggleMark(4));
    EXPECT_TRUE(c->IsMarked(1));
    EXPECT_TRUE(c->data(c->index(2, 0), LoggingTableViewController::kMarkedRole).toBool());
    EXPECT_FALSE(c->IsMarked(0));

    const struct {
        int from;
        int direction;
        int found;
    } steps[] = {
        {-1, 1, 1},
        {1, 1, 4},
        {2, 1, 4},
        {4, 1, 1}, // wraps to the top
        {-1, -1, 4},
        {4, -1, 1},
        {2, -1, 4}, // from a further line: before its entry
        {0, -1, 4},
    };
    for (const auto& s : steps) EXPECT_EQ(c->NextMarkedRow(s.from, s.direction), s.found) << s.from << " " << s.direction;

    // The same entries after another one: the rows move, the marks stay on their entries,
    // and go with the texts to another controller.
    ASSERT_TRUE(c->ClearLogging());
    logs.WriteMainAt(kT0 - 1, 2, "earlier");
    for (int i = 0; i < 4; ++i) logs.WriteMainAt(kT0 + i, 2, i == 1 ? "entry 1\nits second line" : ("entry " + std::to_string(i)).c_str());
    c->RefreshLogging();
    ASSERT_EQ(c->rowCount(), 6);
    EXPECT_FALSE(c->IsMarked(0));
    EXPECT_TRUE(c->IsMarked(2));
    EXPECT_TRUE(c->IsMarked(5));
    const QStringList kept = c->Marks();
    EXPECT_EQ(kept.size(), 2);
    auto other = MakeController();
    other->SetMarks(kept);
    EXPECT_EQ(other->NextMarkedRow(-1, 1), 2);
    // Filtered, the next mark is the next shown.
    c->SetSearchString("entry 3");
    c->SetFilterToSearch(true);
    EXPECT_EQ(c->NextMarkedRow(-1, 1), 0);
    c->SetFilterToSearch(false);
    EXPECT_FALSE(c->ToggleMark(5));
    EXPECT_EQ(c->Marks().size(), 1);
    // Texts that are no mark are left out.
    c->SetMarks({"junk", "12\x1f"
                         "0x1\x1f"
                         "text",
                 "x\x1fy\x1fz"});
    EXPECT_EQ(c->Marks(), QStringList{"12\x1f"
                                      "0x1\x1f"
                                      "text"});
}

TEST_F(TriageTest, HighlightRulesColourWholeEntriesFirstRuleFirst)
{
    logs.WriteMain(2, "paper jam\nat the feeder");
    logs.WriteMain(2, "feeder ready");
    logs.WriteMain(2, "idle");
    auto c = MakeController();
    c->SetHighlightRules({{"FEEDER", "#00ff00"}, {"jam", "#ff0000"}, {"", "#0000ff"}});
    EXPECT_EQ(c->HighlightRules().size(), 2u); // an empty pattern is no rule
    const char* expected[] = {"#00ff00", "#00ff00", "#00ff00", ""};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(c->HighlightOfRow(row), expected[row]) << row;
    EXPECT_FALSE(c->data(c->index(3, 0), LoggingTableViewController::kHighlightRole).isValid());

    // As texts for the settings and back; texts that are no rule are left out.
    using HVX::LogViewer::Model::HighlightRule;
    const std::vector<HighlightRule> rules{{"a b  c", "#12abef"}, {"#ffffff x", "#000000"}};
    EXPECT_EQ(HVX::LogViewer::Model::HighlightRulesFromStrings(HVX::LogViewer::Model::HighlightRulesToStrings(rules)), rules);
    EXPECT_EQ(HVX::LogViewer::Model::HighlightRulesFromStrings({"#12345 x", "red x", "#123456", "#123456 ", "#ABCDEF ok"}),
              (std::vector<HighlightRule>{{"ok", "#abcdef"}}));
}
