/*
 * Drives the log window with simulated keys and clicks and checks what its table, row count text,
 * alerts and save dialog show. Each window test starts from a fresh fixture: ten log rows, a
 * controller that has read them and a settings file in a temporary directory. MakeWindow puts a
 * window on top of these, so two windows made in one test share their settings. The last test
 * needs no window and checks the colours and their contrast alone.
 */
#include "LogViewer/App/LoggingDisplayWindowController.h"
#include "LogViewer/App/NamedColourProxyModel.h"
#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableViewController.h"

#include "TestLogs.h"

#include <QApplication>
#include <QBrush>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

using HVX::LogViewer::App::LoggingDisplayWindowController;
using HVX::LogViewer::App::NamedColourProxyModel;
using HVX::LogViewer::Model::LoggingTableViewController;

namespace {

// Ten rows, the first of type 1; rows 2 and 5 hold "needle".
struct TenEntries {
    explicit TenEntries(hvxtest::TestLogs& logs)
    {
        for (int i = 0; i < 10; ++i) logs.WriteMain(i == 0 ? 1 : 2, i == 2 || i == 5 ? "a needle here" : "hay");
    }
};

class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        // An alert nobody expected would block the test for ever: close it and fail instead.
        QObject::connect(&m_AlertGuard, &QTimer::timeout, [] {
            // The cast gives null when no modal widget is open or when it is of another kind, so a
            // file dialog is left alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "unexpected alert: " << box->informativeText().toStdString();
                box->done(0);
            }
        });
        m_AlertGuard.start(200);
    }

    std::unique_ptr<LoggingDisplayWindowController> MakeWindow()
    {
        auto w = std::make_unique<LoggingDisplayWindowController>(controller, settings);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    // Gives -1 when nothing is selected. Only rows selected across all their columns count, so a
    // single selected cell would also give -1.
    int SelectedRow(const LoggingDisplayWindowController& w) const
    {
        const auto rows = w.TableView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }

    // The order of these members matters: entries fills logs before controller reads them in its
    // constructor, and settings needs the path of tmp. Destruction runs backwards, so the
    // directory outlives the settings object.
    hvxtest::TestLogs logs;
    TenEntries entries{logs};
    hvxtest::TempDir tmp;
    QSettings settings{QString::fromStdString((tmp.Path() / "viewer.conf").string()), QSettings::IniFormat};
    LoggingTableViewController controller{logs};

private:
    QTimer m_AlertGuard;
};

TEST_F(WindowTest, TableShowsTheLayoutsColumnsWithColouredRows)
{
    auto w = MakeWindow();
    // Reads through the model the view uses, not the controller, since this one answers with
    // brushes where the controller answers with colour names.
    const QAbstractItemModel* shown = w->TableView()->model();
    ASSERT_EQ(shown->columnCount(), 4);
    EXPECT_EQ(controller.ColumnIdentifiers(), (QStringList{"time", "typeOfLogging", "threadId", "logging"}));
    EXPECT_EQ(shown->rowCount(), 10);
    EXPECT_EQ(shown->data(shown->index(0, 3), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    EXPECT_EQ(shown->data(shown->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 0));
    EXPECT_FALSE(shown->data(shown->index(1, 0), Qt::BackgroundRole).isValid());
    // The painter asks for a cell's roles in one go; the answers are those of data().
    for (const int row : {0, 1}) {
        QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::BackgroundRole),
                                  QModelRoleData(Qt::ForegroundRole)};
        shown->multiData(shown->index(row, 3), roles);
        for (const QModelRoleData& role : roles)
            EXPECT_EQ(role.data(), shown->data(shown->index(row, 3), role.role())) << row << " " << role.role();
    }
    EXPECT_EQ(w->RowCountText(), "10 rows");
    EXPECT_EQ(w->TableView()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

TEST_F(WindowTest, TypingMarksRowsAndReturnOrF3FindsTheNext)
{
    auto w = MakeWindow();
    const QAbstractItemModel* shown = w->TableView()->model();
    // Six characters are enough for marking to start; the mark alone must not select a row, hence
    // the -1 below.
    QTest::keyClicks(w->SearchTextField(), "needle");
    EXPECT_EQ(shown->data(shown->index(2, 0), Qt::BackgroundRole).value<QBrush>().color(),
              NamedColourProxyModel::BackgroundColourOf(LoggingTableViewController::NamedColour::Red));
    EXPECT_EQ(SelectedRow(*w), -1);

    // With nothing selected the search starts at the top and gives row 2, F3 goes on to 5, and the
    // button wraps past row 9 back to 2.
    QTest::keyClick(w->SearchTextField(), Qt::Key_Return);
    EXPECT_EQ(SelectedRow(*w), 2);
    QTest::keyClick(w.get(), Qt::Key_F3);
    EXPECT_EQ(SelectedRow(*w), 5);
    QTest::mouseClick(w->findChild<QPushButton*>("searchButton"), Qt::LeftButton);
    EXPECT_EQ(SelectedRow(*w), 2);

    // Takes the focus away from the search field first; otherwise the check would pass even if
    // Ctrl+F did nothing.
    w->TableView()->setFocus();
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w->SearchTextField()->hasFocus());
}

TEST_F(WindowTest, RefreshShortcutUpdatesRowsAndStatusBar)
{
    auto w = MakeWindow();
    logs.WriteMain(2, "later");
    QTest::keyClick(w.get(), Qt::Key_F5);
    EXPECT_EQ(w->TableView()->model()->rowCount(), 11);
    EXPECT_EQ(w->RowCountText(), "11 rows");
}

TEST_F(WindowTest, AlertShowsTheSearchTextLiterallyWithOneOkButton)
{
    auto w = MakeWindow();
    w->SearchTextField()->setText("<b>50%</b>");
    QString text;
    QString informative;
    // Starts as the wrong format, so the check below also fails when the label is not found.
    Qt::TextFormat format = Qt::RichText;
    QStringList buttons;
    // SearchBtn returns only after the alert is closed, so the answer is queued beforehand; it
    // runs inside the alert's own event loop, where the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        informative = box->informativeText();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) format = label->textFormat();
        for (auto* b : box->buttons()) buttons << b->text();
        box->buttons().front()->click();
    });
    w->SearchBtn();
    EXPECT_EQ(text, "Search Error:");
    EXPECT_EQ(informative, "<b>50%</b> not found");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons, QStringList{"Ok"});
}

TEST_F(WindowTest, SavePanelProposesTheArchiveNameAndSavesOnOk)
{
    auto w = MakeWindow();
    w->SaveLogToFile();
    auto* panel = w->findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    const QString proposed = QFileInfo(panel->selectedFiles().value(0)).fileName();
    EXPECT_TRUE(QRegularExpression("^Tavrin_\\d{8}_\\d{6}\\.zip$").match(proposed).hasMatch()) << proposed.toStdString();

    const auto archive = tmp.Path() / "saved.zip";
    // Emitting the signal stands in for the user's choice and lets the test pick a path in tmp.
    // The archive is looked for right after, so the save has to be finished when emit returns.
    emit panel->fileSelected(QString::fromStdString(archive.string()));
    panel->reject();
    EXPECT_TRUE(std::filesystem::is_regular_file(archive));
}

TEST_F(WindowTest, WindowRemembersItsGeometry)
{
    {
        // This window is closed and destroyed before the next is made, so the size can only come
        // back through settings.
        auto w = MakeWindow();
        w->setGeometry(40, 50, 760, 560); // within the offscreen screen's 800 x 600
        w->close();
    }
    auto w = MakeWindow();
    EXPECT_EQ(w->size(), QSize(760, 560));
}

TEST(NamedColourProxyModel, EveryColourPairARowCanHaveIsReadable)
{
    using C = LoggingTableViewController::NamedColour;
    // The colours keep their meaning: yellow and black as named, the mark a red.
    EXPECT_EQ(NamedColourProxyModel::ColourOf(C::Yellow), QColor(255, 255, 0));
    EXPECT_EQ(NamedColourProxyModel::ColourOf(C::Black), QColor(Qt::black));
    const QColor mark = NamedColourProxyModel::BackgroundColourOf(C::Red);
    EXPECT_TRUE(mark.red() == 255 && mark.green() < 160 && mark.green() == mark.blue());

    // Every pair the controller can hand out, drawn on the table's base where no background is.
    for (const auto& pair : LoggingTableViewController::AllRowColours()) {
        const QColor background = pair.background ? NamedColourProxyModel::BackgroundColourOf(*pair.background)
                                                  : NamedColourProxyModel::Base();
        const QColor text = NamedColourProxyModel::ColourOf(pair.text);
        EXPECT_GE(NamedColourProxyModel::Contrast(text, background), 4.5)
            << text.name().toStdString() << " on " << background.name().toStdString();
    }
    // The formula itself: black on white is 21:1, a colour on itself 1:1.
    EXPECT_NEAR(NamedColourProxyModel::Contrast(Qt::black, Qt::white), 21.0, 1e-9);
    // This grey has a luminance of about 0.1845, so 1.05 / 0.2345 gives 4.48, just under the 4.5
    // asked for above: a small error in the formula would show here.
    EXPECT_NEAR(NamedColourProxyModel::Contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

} // namespace
