// Files in the window, offscreen: enciphered files opened with a site's keys, archives with
// their members merged by time.

#include "LogViewer/App/LoggingDisplayWindowController.h"
#include "LogViewer/App/OpenWithKeysDialog.h"
#include "LogViewer/Model/LogArchiveExport.h"
#include "LogViewer/Model/LoggingTableViewController.h"
#include "Logging/SegmentHeaders/SourceCipherSettings.h"
#include "TestLogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using HVX::LogViewer::App::LoggingDisplayWindowController;
using HVX::LogViewer::Model::GivenKeys;
using HVX::LogViewer::Model::LoggingTableViewController;

namespace {

// The entries' times are this plus steps of 1000, so their order by time is fixed whatever log
// they go to.
constexpr std::int64_t kT0 = 1700000000000000;

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Reads the file's bytes as they are. A file that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FileViewsWindowTest : public ::testing::Test {
protected:
    // A unit file our writer enciphered with a site's key (keyA, keyB, chain), of three
    // entries, the second of two lines.
    std::filesystem::path SiteFile(const char* name, const char* keyA, const char* keyB, const char* chain)
    {
        const std::string log = hvxtest::UniqueLogName("viewer_site");
        // Registered before the log is opened. The remover belongs to the fixture, so it outlives
        // the logger, which goes at the end of this function.
        m_Remover.AddLog(log);
        HVX::LogViewer::Model::EncryptedLogger logger;
        EXPECT_TRUE(logger.Open(log.c_str(), 100, 256, HVX::LogViewer::Model::EncryptedLogger::Global));
        HVX::BlowFish::CBlowFish cipher =
            HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings(keyA, keyB, chain));
        // Set before the first entry, so that all three are written under the site's key.
        logger.m_Logger.setEncrypter(cipher);
        EXPECT_TRUE(logger.m_Logger.LogStr(hvxtest::TestLogs::At(kT0), 1, 0x2a, 0, "site one"));
        EXPECT_TRUE(logger.m_Logger.LogStr(hvxtest::TestLogs::At(kT0 + 1000), 2, 0x2a, 0, "site two\nits second line"));
        EXPECT_TRUE(logger.m_Logger.LogStr(hvxtest::TestLogs::At(kT0 + 2000), 2, 0x2a, 0, "site three"));
        auto path = tmp.Path() / name;
        EXPECT_TRUE(logger.m_Logger.WriteCurrentLogDataToFile(path.c_str()));
        return path;
    }
    std::filesystem::path SiteSettings(const char* keyA, const char* keyB, const char* chain)
    {
        auto path = tmp.Path() / "TavrinRemoteLogging.ini";
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // its path is returned.
        std::ofstream(path) << "[Logging]\nEncryptionKeyA=" << keyA << "\nEncryptionKeyB=" << keyB
                            << "\nEncryptionChainBlock=" << chain << "\n";
        return path;
    }
    // Windows share the fixture's settings and controller. A test plays a later run of the program
    // by letting one window go and making another, so what the second one knows of keys must come
    // from the settings.
    std::unique_ptr<LoggingDisplayWindowController> MakeWindow()
    {
        auto w = std::make_unique<LoggingDisplayWindowController>(controller, settings);
        w->resize(1100, 600);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // One text for each row of the view. The column is looked up in the controller's identifiers
    // but read through the view's own model.
    static QStringList Column(const LoggingDisplayWindowController& w, const char* identifier)
    {
        QStringList out;
        QAbstractItemModel* model = w.TableView()->model();
        const int column = static_cast<int>(w.myLoggingTableViewController().ColumnIdentifiers().indexOf(identifier));
        // An unknown column gives a text that names it, so the comparison fails with a readable
        // reason.
        if (column < 0) return {"<no column " + QString::fromLatin1(identifier) + ">"};
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
        return out;
    }
    static QStringList Messages(const LoggingDisplayWindowController& w) { return Column(w, "logging"); }
    static void Choose(LoggingDisplayWindowController& w, const QString& text)
    {
        const int index = w.LogSelector()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        w.LogSelector()->setCurrentIndex(index);
        // QComboBox emits activated only when a user picks an item, not on setCurrentIndex, so the
        // signal is sent by hand.
        emit w.LogSelector()->activated(index);
    }
    static QStringList Choices(const LoggingDisplayWindowController& w)
    {
        QStringList out;
        // The first four items are passed over, and the tests compare only what follows them.
        for (int i = 4; i < w.LogSelector()->count(); ++i) out << w.LogSelector()->itemText(i);
        return out;
    }

    hvxtest::TestLogs logs;
    hvxtest::TempDir tmp;
    // The settings live in the temporary directory, so a test neither reads nor changes the user's
    // own. They need tmp, as the controller needs logs, so both must stay declared after what they
    // use.
    QSettings settings{Q(tmp.Path() / "viewer.conf"), QSettings::IniFormat};
    LoggingTableViewController controller{logs};

private:
    hvxtest::SegmentRemover m_Remover;
};

// Three entries make four rows, as the second line of "site two" has a row of its own.
const QStringList kSiteMessages{"site one", "site two", "its second line", "site three"};

TEST_F(FileViewsWindowTest, ASiteFileOpensWithItsSettingsFileAndAgainLaterWithoutAsking)
{
    const auto file = SiteFile("remote.log", "SiteKeyA", "SiteKeyB", "0123456789abcdef");
    const auto ini = SiteSettings("SiteKeyA", "SiteKeyB", "0123456789abcdef");
    {
        auto w = MakeWindow();
        // Without keys the file is refused, and the message has to point to the command that takes
        // them.
        EXPECT_FALSE(w->OpenFiles({Q(file)}));
        EXPECT_TRUE(w->FileMessage().contains("no known key deciphers")) << w->FileMessage().toStdString();
        EXPECT_TRUE(w->FileMessage().contains("Open with Keys"));

        GivenKeys keys;
        keys.settingsFile = Q(ini);
        ASSERT_TRUE(w->OpenFilesWithKeys({Q(file)}, keys)) << w->FileMessage().toStdString();
        EXPECT_EQ(Messages(*w), kSiteMessages);
        // A successful open also clears the message left by the refusal.
        EXPECT_EQ(w->FileMessage(), "");
    }
    // QSettings writes to disk with a delay, so the file must be brought up to date before it is
    // read.
    settings.sync();
    // The settings hold where the keys are, never the keys.
    const std::string kept = FileText(tmp.Path() / "viewer.conf");
    EXPECT_NE(kept.find("TavrinRemoteLogging.ini"), std::string::npos) << kept;
    // Both halves begin with "SiteKey", so one search covers them.
    EXPECT_EQ(kept.find("SiteKey"), std::string::npos) << kept;

    // A later run reads the file with them at a plain Open; a settings file gone since says so.
    auto later = MakeWindow();
    ASSERT_TRUE(later->OpenFiles({Q(file)})) << later->FileMessage().toStdString();
    EXPECT_EQ(Messages(*later), kSiteMessages);
    // The file opened a moment ago in this same window, yet must now be refused: the settings file
    // is needed at each open, and its keys are not kept from the last one.
    std::filesystem::remove(ini);
    EXPECT_FALSE(later->OpenFiles({Q(file)}));
    EXPECT_TRUE(later->FileMessage().contains("TavrinRemoteLogging.ini")) << later->FileMessage().toStdString();
}

TEST_F(FileViewsWindowTest, TypedKeyHalvesAreKeptForTheRunOnly)
{
    const auto file = SiteFile("utility.log", "Typed-A!", "Typed-B?", "");
    GivenKeys keys;
    // Each half has exactly 8 characters, and the chaining block is left out here just as it was
    // when the file was written.
    keys.keyA = "Typed-A!";
    keys.keyB = "Typed-B?";
    {
        auto w = MakeWindow();
        ASSERT_TRUE(w->OpenFilesWithKeys({Q(file)}, keys)) << w->FileMessage().toStdString();
        EXPECT_EQ(Messages(*w), kSiteMessages);
        // Again in the same run (Open Recent, say): the same key.
        ASSERT_TRUE(w->OpenFiles({Q(file)}));
        EXPECT_EQ(Messages(*w), kSiteMessages);
    }
    settings.sync();
    EXPECT_EQ(FileText(tmp.Path() / "viewer.conf").find("Typed-"), std::string::npos);
    // The first window is gone and with it the typed keys, so the same file is refused.
    auto later = MakeWindow();
    EXPECT_FALSE(later->OpenFiles({Q(file)}));
}

TEST_F(FileViewsWindowTest, TheDialogRefusesWhatMakesNoKeyAndOpensWithWhatDoes)
{
    const auto file = SiteFile("remote.log", "SiteKeyA", "SiteKeyB", "0123456789abcdef");
    const auto ini = SiteSettings("SiteKeyA", "SiteKeyB", "0123456789abcdef");
    const auto empty = tmp.Path() / "empty.ini";
    std::ofstream(empty) << "[Other]\nx=1\n";
    auto w = MakeWindow();
    // The dialog must not block: trigger returns while it is open, and the test then works its
    // fields directly.
    w->findChild<QAction*>("actionOpenWithKeys")->trigger();
    auto* dialog = w->findChild<HVX::LogViewer::App::OpenWithKeysDialog*>("openWithKeysDialog");
    ASSERT_NE(dialog, nullptr);

    const struct {
        const char* what;
        QString file;
        QString settingsFile; // empty: the halves are typed
        QString keyA, keyB, chain;
        const char* said;
    } refused[] = {
        {"no file", "", Q(ini), "", "", "", "Choose the file"},
        {"no settings file", Q(file), "", "", "", "", "Choose the settings file"},
        {"a settings file that is not there", Q(file), Q(tmp.Path() / "gone.ini"), "", "", "", "gone.ini"},
        {"a settings file without keys", Q(file), Q(empty), "", "", "", "sets none of"},
        {"a short half", Q(file), "", "SiteKey", "SiteKeyB", "", "8 printable"},
        {"a chaining block that is no hex", Q(file), "", "SiteKeyA", "SiteKeyB", "0123456789abcdeg", "16 hexadecimal"},
    };
    // One dialog serves all the rows, so every field is set each time, also to empty, and nothing
    // carries over from the row before.
    for (const auto& c : refused) {
        dialog->FileField()->setText(c.file);
        // A row with neither a settings file nor a typed half counts as the settings choice. So
        // "no settings file" is asked for its settings file, while "a short half" goes through the
        // typed fields.
        const bool typed = c.settingsFile.isEmpty() && !c.keyA.isEmpty();
        (typed ? dialog->TypedChoice() : dialog->findChild<QRadioButton*>("keysFromSettings"))->setChecked(true);
        dialog->SettingsField()->setText(c.settingsFile);
        dialog->KeyAField()->setText(c.keyA);
        dialog->KeyBField()->setText(c.keyB);
        dialog->ChainField()->setText(c.chain);
        dialog->accept();
        // A refusal keeps the dialog open with a message, so the user can correct the entry.
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        EXPECT_FALSE(dialog->Message().isEmpty()) << c.what;
        EXPECT_TRUE(dialog->Message().contains(c.said)) << c.what << ": " << dialog->Message().toStdString();
    }
    // The typed key is the secret kind of field.
    EXPECT_EQ(dialog->KeyAField()->echoMode(), QLineEdit::Password);

    dialog->FileField()->setText(Q(file));
    dialog->TypedChoice()->setChecked(true);
    dialog->KeyAField()->setText("SiteKeyA");
    dialog->KeyBField()->setText("SiteKeyB");
    // The file was written with this block in lower case, so the hexadecimal digits must be read
    // in either case.
    dialog->ChainField()->setText("0123456789ABCDEF");
    dialog->accept();
    // The file may be shown only after accept has returned, so the test runs the event loop until
    // the selector names it, for 5 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->LogSelector()->currentText() == "remote.log"; }, 5000))
        << w->FileMessage().toStdString();
    EXPECT_EQ(Messages(*w), kSiteMessages);
}

TEST_F(FileViewsWindowTest, AnArchiveGetsAnAllEntryThatMergesItsMembersByTime)
{
    // The four entries alternate between three logs, so reading the members one after another
    // would give the wrong order.
    logs.WriteMainAt(kT0, 1, "main first");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenRemote, kT0 + 1000, 2, "remote second\nits second line");
    logs.WriteMainAt(kT0 + 2000, 2, "main third");
    logs.WriteEncryptedAt(&hvxtest::TestLogs::OpenUtility, kT0 + 3000, 2, "utility fourth");
    const auto archive = tmp.Path() / "site.zip";
    ASSERT_TRUE(HVX::LogViewer::Model::LogArchiveExport(logs).Save(Q(archive)));
    auto w = MakeWindow();

    ASSERT_TRUE(w->OpenFiles({Q(archive)})) << w->FileMessage().toStdString();
    EXPECT_EQ(Choices(*w), (QStringList{"site.zip: Tavrin.log", "site.zip: TavrinRemote.log", "site.zip: Utility.log",
                                        "All (site.zip)"}));
    Choose(*w, "All (site.zip)");
    EXPECT_TRUE(w->windowTitle().contains("All (site.zip)")) << w->windowTitle().toStdString();
    // An entry's second line stays right behind its first and is not sorted on its own.
    EXPECT_EQ(Messages(*w), (QStringList{"main first", "remote second", "its second line", "main third", "utility fourth"}));
    // (An entry's further line shows its text only.)
    EXPECT_EQ(Column(*w, "source"), (QStringList{"site.zip: Tavrin.log", "site.zip: TavrinRemote.log", "",
                                                 "site.zip: Tavrin.log", "site.zip: Utility.log"}));
    // Copied, each line is led by its member's name, aligned to the longest of them.
    const QStringList copied = controller.CopyText({0, 4}, false).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 2);
    // The longest member name, "site.zip: TavrinRemote.log", has 26 characters, and one space
    // follows it. This name has 20, so 7 spaces follow, and the 21 of the next one leave 6. The
    // longest name sets the width although none of its lines is copied.
    EXPECT_TRUE(copied[0].startsWith("site.zip: Tavrin.log       20")) << copied[0].toStdString();
    EXPECT_TRUE(copied[1].startsWith("site.zip: Utility.log      20")) << copied[1].toStdString();

    // With another archive and a file beside it: each archive merged on its own, and all of them.
    const auto folder = tmp.Path() / "many";
    std::filesystem::create_directories(folder);
    QStringList members;
    for (int i = 0; i < 6; ++i) {
        // More members than the live logs are: every one of them is merged.
        const std::string name = "station" + std::to_string(i) + ".log";
        // Member i is stamped at second 20 + i, so the merged order is the order of the numbers.
        std::ofstream(folder / name) << "2023/11/14 22:13:2" << i << ".000 0000000002 0x000000000000002a member " << i << "\n";
        members << QString::fromStdString(name);
    }
    QProcess zip;
    // Running in the folder stores the members under their bare names, without a path.
    zip.setWorkingDirectory(Q(folder));
    zip.start("/usr/bin/zip", QStringList{"-q", "stations.zip"} + members);
    ASSERT_TRUE(zip.waitForFinished(20000));
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    // station0.log is opened twice, inside its archive and by itself, and counts both times under
    // "All files".
    ASSERT_TRUE(w->OpenFiles({Q(archive), Q(folder / "stations.zip"), Q(folder / "station0.log")}));
    const QStringList choices = Choices(*w);
    EXPECT_EQ(choices.mid(choices.size() - 3), (QStringList{"All (site.zip)", "All (stations.zip)", "All files"}));
    Choose(*w, "All (stations.zip)");
    EXPECT_EQ(Messages(*w), (QStringList{"member 0", "member 1", "member 2", "member 3", "member 4", "member 5"}));
    Choose(*w, "All files");
    // Rows, not entries: five from site.zip, with the second line of "remote second", six stations
    // and the single file make 12.
    EXPECT_EQ(w->TableView()->model()->rowCount(), 5 + 6 + 1);
}

} // namespace
