// The window for everyone who uses it, offscreen: every control named in the accessibility
// tree, Tab in screen order, the window's shortcuts from every field, the timeline and the
// columns from the keyboard, search marks in words, large text, German, right-to-left and
// other digits.

#include "LogViewer/App/LoggingDisplayWindowController.h"
#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/App/TimelineStrip.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "QtSupport/Translations.h"
#include "TestLogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

using HVX::LogViewer::App::LoggingDisplayWindowController;
using HVX::LogViewer::App::TimelineStrip;
using HVX::LogViewer::Model::LoggingTableViewController;

namespace {

// Microseconds since the epoch: the rows below are 60000000 apart, one minute, and the timeline
// test divides by 1000 to get the milliseconds QDateTime takes.
constexpr std::int64_t kT0 = 1700000000000000;

// Roles a user acts on: each needs a name of its own.
bool IsInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link: return true;
    default: return false;
    }
}

// The shown controls of the tree below iface without a name, as "role object" texts; the
// table's cells are its own business (checked apart).
void Unnamed(QAccessibleInterface* iface, QStringList& missing, QStringList& named)
{
    // An invisible element ends the walk for everything below it too, so a control shown on demand
    // must be on screen before the walk starts.
    if (iface == nullptr || iface->state().invisible) return;
    // Being focusable is enough to need a name, which catches custom widgets whose role is not in
    // the list above.
    const bool interactive = IsInteractive(iface->role()) || iface->state().focusable;
    QString name = iface->text(QAccessible::Name).trimmed();
    // A combo box's name is its value on this desktop: the label it is linked to names it.
    if (iface->role() == QAccessible::ComboBox) {
        // The names of all linked labels are joined; a combo box without a label keeps an empty
        // name and is reported as missing.
        name.clear();
        for (const auto& [label, relation] : iface->relations(QAccessible::Label)) name += label->text(QAccessible::Name);
    }
    const QString object = iface->object() != nullptr ? iface->object()->objectName() : QString();
    if (interactive && iface->role() != QAccessible::Client && name.isEmpty())
        missing << QString::number(iface->role()) + u' ' + object;
    if (interactive && !name.isEmpty()) named << name;
    // Placed after the checks, so the table itself still needs a name while its cells and headers
    // are not visited.
    if (iface->role() == QAccessible::Table) return;
    for (int i = 0; i < iface->childCount(); ++i) Unnamed(iface->child(i), missing, named);
}

// Gives each test ten entries one minute apart and a window over them, with the settings in a
// temporary folder instead of the user's own. Windows are locals of the tests, so they are gone
// before the controller, settings and logs they were built on.
class AccessibleWindowTest : public ::testing::Test {
protected:
    AccessibleWindowTest()
    {
        // Row 0 is the only entry of type 1, and only rows 2 and 5 contain "needle". The tests
        // below rely on these positions: F3 must land on row 2, and the first timeline bucket must
        // count one entry of type 1.
        for (int i = 0; i < 10; ++i)
            logs.WriteMainAt(kT0 + 60000000LL * i, i == 0 ? 1 : 2, i == 2 || i == 5 ? "a needle here" : "hay");
    }
    std::unique_ptr<LoggingDisplayWindowController> MakeWindow(QSize size = {1100, 600})
    {
        // Read before the window is built, so that it opens on the ten entries.
        controller.RefreshLogging();
        auto w = std::make_unique<LoggingDisplayWindowController>(controller, settings);
        w->resize(size);
        w->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        // Keyboard focus belongs to the active window: without this wait
        // QApplication::focusWidget() could still be null when a test sends its first key.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QApplication::processEvents();
        // Counted here explicitly, so the buckets match the entries when a test starts.
        w->Timeline()->Recount();
        return w;
    }
    // Qt creates the interface on first request and keeps it in its own cache, so callers must not
    // delete it.
    static QAccessibleInterface* Accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

    // The order matters, since members are built from top to bottom: settings needs the path from
    // tmp, and controller needs logs. Destruction runs in reverse, so settings writes out what is
    // pending while tmp still exists.
    hvxtest::TestLogs logs;
    hvxtest::TempDir tmp;
    QSettings settings{QString::fromStdString((tmp.Path() / "viewer.conf").string()), QSettings::IniFormat};
    LoggingTableViewController controller{logs};
};

} // namespace

TEST_F(AccessibleWindowTest, EveryControlHasAName)
{
    auto w = MakeWindow();
    w->ShowJumpField(); // shown only on demand
    QStringList missing, named;
    Unnamed(Accessible(w.get()), missing, named);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
    // Named for what they are, not for their face or value.
    const struct {
        const char* object;
        const char* name;
    } cases[] = {{"searchModeButton", "Search mode"}, {"SearchTextField", "Search"}, {"jumpField", "Jump to time"}, {"tableView", "Log entries"}, {"timeline", "Timeline"}};
    for (const auto& c : cases) {
        QWidget* widget = w->findChild<QWidget*>(QString::fromLatin1(c.object));
        ASSERT_NE(widget, nullptr) << c.object;
        EXPECT_EQ(Accessible(widget)->text(QAccessible::Name), QString::fromLatin1(c.name)) << c.object;
    }
    // A combo box reports its value as its name, so the selector is judged by its label, as in
    // Unnamed; exactly one label may be linked.
    QAccessibleInterface* selector = Accessible(w->LogSelector());
    ASSERT_EQ(selector->relations(QAccessible::Label).size(), 1);
    EXPECT_EQ(selector->relations(QAccessible::Label).first().first->text(QAccessible::Name), QStringLiteral("Log:"));
    w->SearchTextField()->setText(QStringLiteral("x")); // shows its clear button
    const auto clearButtons = w->SearchTextField()->findChildren<QToolButton*>();
    // An empty list would let the loop below pass without checking a button.
    ASSERT_FALSE(clearButtons.isEmpty());
    for (QToolButton* b : clearButtons) EXPECT_EQ(Accessible(b)->text(QAccessible::Name), QStringLiteral("Clear search"));
}

TEST_F(AccessibleWindowTest, CellsTellTheirSearchMarkInWords)
{
    auto w = MakeWindow();
    w->SearchTextField()->setText(QStringLiteral("needle"));
    // This becomes row 10. Its message is "hay", so a search for the digits of its thread number
    // can match in the thread only.
    logs.WriteMainAt(kT0 + 11LL * 60000000, 2, "hay", 0x6e65656465);
    controller.RefreshLogging();
    w->SearchTextField()->setText(QStringLiteral("6e65656465")); // the last row's thread
    QAccessibleTableInterface* table = Accessible(w->TableView())->tableInterface();
    ASSERT_NE(table, nullptr);
    // Column 3 is the message, and its cell tells of the match even when the thread is what
    // matched. The cell is asked anew on each call, so the answer follows the current search text.
    const auto description = [&](int row) { return table->cellAt(row, 3)->text(QAccessible::Description); };
    EXPECT_EQ(description(10), QStringLiteral("thread matches the search"));
    EXPECT_EQ(description(1), QString());
    w->SearchTextField()->setText(QStringLiteral("needle"));
    EXPECT_EQ(description(2), QStringLiteral("matches the search"));
    EXPECT_EQ(description(3), QString());
}

TEST_F(AccessibleWindowTest, TabFollowsTheScreenAndTheTableIsOneStop)
{
    auto w = MakeWindow();
    // Tab skips hidden widgets, so the jump field has to be visible to take its place in the
    // order.
    w->ShowJumpField();
    const QStringList order = {QStringLiteral("refreshButton"), QStringLiteral("clearButton"),
                               QStringLiteral("followButton"), QStringLiteral("saveButton"),
                               QStringLiteral("searchModeButton"), QStringLiteral("SearchTextField"),
                               QStringLiteral("searchButton"), QStringLiteral("previousButton"),
                               QStringLiteral("filterButton"), QStringLiteral("jumpField"),
                               QStringLiteral("logSelector"), QStringLiteral("timeline"),
                               QStringLiteral("tableView")};
    w->findChild<QWidget*>(order.first())->setFocus(Qt::TabFocusReason);
    QStringList forward{QApplication::focusWidget()->objectName()};
    // Thirteen presses for thirteen stops: with the starting widget, forward holds fourteen names,
    // and the last press has to lead from the table back to refreshButton.
    for (int i = 1; i < order.size() + 1; ++i) {
        // keyClick delivers to the widget it is given, so the one with the focus is looked up
        // again for each press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    // Round once: from the table Tab leaves it at once.
    EXPECT_EQ(forward, order + QStringList{order.first()});
    // Backwards the table is one stop as well: Shift+Tab goes to the timeline, not to a previous
    // cell.
    w->TableView()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->TableView(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("timeline"));
}

TEST_F(AccessibleWindowTest, WindowShortcutsWorkWhateverHasTheFocus)
{
    auto w = MakeWindow();
    w->ShowJumpField();
    QWidget* fields[] = {w->SearchTextField(), w->JumpField(), w->LogSelector(), w->TableView()};
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Ctrl+End: follow (and back); Ctrl+L: filter (and back).
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(w->FollowAction()->isChecked());
        // Sent to whichever widget has the focus by now, as the first press may have moved it.
        // Pressing twice also leaves the action unchecked for the next field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_FALSE(w->FollowAction()->isChecked());
        w->SearchTextField()->setText(QStringLiteral("needle"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
        EXPECT_TRUE(w->FilterAction()->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        // Drops the row selected in the previous round; otherwise row 2 could still be selected
        // from then and the check would pass without F3 doing anything.
        EXPECT_FALSE(w->FilterAction()->isChecked());
        // F3: the next match; Ctrl+G: the jump field.
        w->TableView()->clearSelection();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F3);
        const QModelIndexList selected = w->TableView()->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), 2);
        // The field is already visible from the start or from the previous round, so it is hidden
        // to make its reappearance the work of Ctrl+G.
        w->JumpField()->hide();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(w->JumpField()->isVisible());
        EXPECT_TRUE(w->JumpField()->hasFocus());
    }
}

TEST_F(AccessibleWindowTest, TheTimelineIsReadAndUsedFromTheKeyboard)
{
    auto w = MakeWindow();
    TimelineStrip* strip = w->Timeline();
    EXPECT_EQ(strip->focusPolicy(), Qt::StrongFocus);
    w->TableView()->scrollToTop();
    QApplication::processEvents();
    strip->setFocus(Qt::TabFocusReason);
    // Taking the focus must already give the strip a current bucket, before any key is pressed.
    ASSERT_GE(strip->CurrentBucket(), 0);
    // The first bucket: the type-1 entry of the first minute.
    QTest::keyClick(strip, Qt::Key_Home);
    const QString first = Accessible(strip)->text(QAccessible::Description);
    EXPECT_TRUE(first.contains(QStringLiteral("1 entry (type 1: 1, type 2: 0, other types: 0)"))) << first.toStdString();
    // Formatted in the machine's local time, so the expected text holds in any time zone. The
    // bucket has to start in the very second of the first entry.
    const QString start = QDateTime::fromMSecsSinceEpoch(kT0 / 1000).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    EXPECT_TRUE(first.startsWith(start)) << first.toStdString();
    // Right moves to the next bucket with entries, Return shows its first row.
    QTest::keyClick(strip, Qt::Key_Right);
    // Row 1 is of type 2 and one minute later, so its bucket has a different start time and
    // different counts.
    const QString second = Accessible(strip)->text(QAccessible::Description);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.contains(QStringLiteral("type 2: 1"))) << second.toStdString();
    QTest::keyClick(strip, Qt::Key_Return);
    ASSERT_EQ(w->TableView()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w->TableView()->selectionModel()->selectedRows().first().row(), 1);
    // End goes to the bucket of the last entry, row 9. Enter on the keypad has to act like Return
    // above.
    QTest::keyClick(strip, Qt::Key_End);
    QTest::keyClick(strip, Qt::Key_Enter);
    EXPECT_EQ(w->TableView()->selectionModel()->selectedRows().first().row(), 9);
    QTest::keyClick(strip, Qt::Key_Right); // nothing after the last
    EXPECT_TRUE(Accessible(strip)->text(QAccessible::Description).contains(QStringLiteral("type 2: 1")));
}

TEST_F(AccessibleWindowTest, TheWindowShowsTheViewersOwnIcon)
{
    auto w = MakeWindow();
    const QImage icon = w->windowIcon().pixmap(QSize(32, 32)).toImage();
    ASSERT_FALSE(icon.isNull()); // drawn from the SVG built in
    // The marked line's gold is in it.
    bool gold = false;
    // One pixel of exactly this colour is enough and ends both loops. Smoothed edges are blended
    // colours, so the gold area must still fill a whole pixel at 32 by 32.
    for (int y = 0; y < icon.height() && !gold; ++y)
        for (int x = 0; x < icon.width() && !gold; ++x) gold = QColor(icon.pixel(x, y)).name() == QStringLiteral("#c4a000");
    EXPECT_TRUE(gold);
}

TEST(TimelineColours, EachBarStandsOutFromTheStrip)
{
    // Neither function needs a window or logs, so this test runs without the fixture.
    for (int typeClass = 0; typeClass < 3; ++typeClass)
        EXPECT_GE(HVX::LogViewer::App::NamedColourProxyModel::Contrast(TimelineStrip::BarColour(typeClass), TimelineStrip::Background()),
                  3.0)
            << typeClass;
}

TEST_F(AccessibleWindowTest, ColumnsAreHiddenAndMovedFromTheViewMenu)
{
    auto w = MakeWindow();
    QMenu* columns = w->findChild<QMenu*>(QStringLiteral("columnsMenu"));
    ASSERT_NE(columns, nullptr);
    QHeaderView* header = w->TableView()->horizontalHeader();
    // Emitting aboutToShow runs what is connected to it without popping the menu up. Every lookup
    // in this test opens the menu anew, so none uses an entry from an earlier opening.
    const auto open = [&] {
        QMetaObject::invokeMethod(columns, "aboutToShow");
        return columns->actions();
    };
    // Texts are compared whole, including the ampersand of a shortcut letter: "Move &Right" is
    // found, "Move Right" is not.
    const auto action = [](const QList<QAction*>& actions, const QString& text) -> QAction* {
        for (QAction* a : actions)
            if (a->text() == text) return a;
        return nullptr;
    };
    QAction* thread = action(open(), QStringLiteral("Thread"));
    ASSERT_NE(thread, nullptr);
    thread->trigger();
    // 2 is the logical index of Thread, the model's column number, which stays the same when
    // columns are moved.
    EXPECT_TRUE(header->isSectionHidden(2));
    action(open(), QStringLiteral("Thread"))->trigger();
    EXPECT_FALSE(header->isSectionHidden(2));
    // Move Right > Time: Time goes after Type.
    QAction* right = action(open(), QStringLiteral("Move &Right"));
    ASSERT_NE(right, nullptr);
    QAction* time = action(right->menu()->actions(), QStringLiteral("Time"));
    ASSERT_NE(time, nullptr);
    time->trigger();
    // logicalIndex takes a position on screen and returns the model's column: position 0 now shows
    // column 1, Type, and position 1 shows column 0, Time.
    EXPECT_EQ(header->logicalIndex(0), 1);
    EXPECT_EQ(header->logicalIndex(1), 0);
    QAction* left = action(open(), QStringLiteral("Move &Left"));
    EXPECT_FALSE(action(left->menu()->actions(), QStringLiteral("Type"))->isEnabled()); // first already
}

TEST_F(AccessibleWindowTest, FitsA1280By800ScreenWithTextTwiceAsLarge)
{
    // The font belongs to the whole application, so it is put back at the end for the tests that
    // follow; the inner block destroys the window before that.
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 2);
    QApplication::setFont(large);
    {
        auto w = MakeWindow({1280, 760});
        // The larger of the layout's hint and any minimum set by hand, taken for width and height
        // separately, so neither can hide that the other is too big for the screen.
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(least.width(), 1280);
        EXPECT_LE(least.height(), 800);
        // Nothing of the command row is cut off.
        for (const char* name : {"refreshButton", "saveButton", "previousButton", "filterButton", "legend"}) {
            QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(c, nullptr) << name;
            // A widget's own position is relative to its parent, so it is mapped to the window
            // first. The whole rectangle must lie inside; one pixel beyond the edge fails.
            const QRect inWindow(c->mapTo(w.get(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(w->rect().contains(inWindow)) << name;
        }
    }
    QApplication::setFont(normal);
}

TEST_F(AccessibleWindowTest, GermanWindowChromeAndQtsOwnTexts)
{
    // Created before the window, so the translations are there while its texts are built, and
    // destroyed after it, as locals go in reverse order.
    const HVX::QtSupport::Translations german(QStringLiteral("hvx-log-viewer"), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(german.HaveOwn());
    auto w = MakeWindow();
    QStringList menus;
    for (QAction* a : w->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"), QStringLiteral("&Log"),
                                  QStringLiteral("&Ansicht"), QStringLiteral("&Hilfe")}));
    EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("refreshButton"))->property("text").toString(), QStringLiteral("Neu lesen"));
    EXPECT_EQ(w->RowCountText(), QStringLiteral("10 Zeilen"));
    EXPECT_EQ(controller.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Meldung"));
    // Qt's own dialogs and buttons come from Qt's translations.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST_F(AccessibleWindowTest, NumbersAndTimesStayLatinAndLeftToRight)
{
    // A default-constructed QLocale is a copy of the current default, so it has to be taken before
    // setDefault changes that.
    const QLocale before;
    // Locale and direction are set before the window exists, so it is built under both; the inner
    // block destroys it before they are restored.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        auto w = MakeWindow();
        const QAbstractItemModel* model = w->TableView()->model();
        const QString time = model->index(0, 0).data().toString();
        const QString type = model->index(0, 1).data().toString();
        const QString thread = model->index(0, 2).data().toString();
        const QChar ltrIsolate(0x2066), popIsolate(0x2069);
        for (const QString& cell : {time, type, thread}) {
            EXPECT_TRUE(cell.startsWith(ltrIsolate) && cell.endsWith(popIsolate)) << cell.toStdString();
            // The isolates lie above 0x0600 themselves, so the first and last characters are cut
            // off before the check. The Arabic block starts at that value, and its digits would
            // fail here.
            for (const QChar c : cell.mid(1, cell.size() - 2)) EXPECT_LT(c.unicode(), 0x0600) << cell.toStdString(); // no Arabic-Indic digits
        }
        // Row 0 is the fixture's one entry of type 1, so between the isolates there must be a
        // plain "1".
        EXPECT_EQ(type.mid(1, type.size() - 2), QStringLiteral("1"));
        EXPECT_TRUE(time.contains(QStringLiteral(" "))) << time.toStdString();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QLocale::setDefault(before);
}
