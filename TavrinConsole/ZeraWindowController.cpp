#include "TavrinConsole/ZeraWindowController.h"

#include "TavrinConsole/EndorsementText.h"
#include "TavrinConsole/FeedSettings.h"
#include "TavrinConsole/ImageFileNaming.h"
#include "TavrinConsole/TavrinCallBack.h"
#include "TavrinConsole/TavrinLibraryFile.h"

#include <QByteArray>
#include <QDir>

#include <cstdint>
#include <filesystem>

namespace HVX::TavrinConsole {

namespace {

constexpr int kQualityTests = 14;

} // namespace

ZeraWindowController::ZeraWindowController(ConsoleView& view, std::unique_ptr<TavrinDllClass> tavrin, QObject* parent)
    : QObject(parent), m_View(view), m_Tavrin(std::move(tavrin)), m_HomeDirectory(QDir::homePath().toStdString()),
      m_Hop(*this)
{
    globalMainWindow = this;
    if (m_Tavrin) m_Tavrin->SetMsgHandler(globalTavrinCallBack);
    m_FeedType = 0;
    if (m_Tavrin && !m_Tavrin->ApiLoaded())
        m_View.SetFailureText(tr("The scanner library %1 could not be loaded: %2")
                                  .arg(QString::fromLatin1(kTavrinLibraryFile), QString::fromStdString(m_Tavrin->LoadError())));
}

ZeraWindowController::~ZeraWindowController()
{
    ReleaseTavrin();
    ZeraWindowController* self = this;
    // Clears the global only if it still names this controller; if a second one was constructed
    // meanwhile, its registration stays. The local copy is needed because a failed exchange writes
    // the current value into it.
    globalMainWindow.compare_exchange_strong(self, nullptr);
}

// Keeps m_Enabled in step with the view, since IsButtonEnabled answers from the set and not from
// the widgets.
void ZeraWindowController::Enable(StateButton button)
{
    m_Enabled.insert(button);
    m_View.SetButtonEnabled(button, true);
}

void ZeraWindowController::AwakeFromNib()
{
    DisableAllBtns();
    Enable(StateButton::StartUp);
}

void ZeraWindowController::DisableAllBtns()
{
    for (StateButton button : kAllStateButtons) m_View.SetButtonEnabled(button, false);
    m_Enabled.clear();
}

// Starts from everything disabled, so buttons of the previous state cannot linger. The state is
// read once and kept in m_LastState, so NewStateHandled reports the very value the buttons were
// chosen for; without a binding it is -1.
void ZeraWindowController::UpdateStateForAllBtns()
{
    DisableAllBtns();
    m_LastState = m_Tavrin ? m_Tavrin->GetState() : -1;
    for (StateButton button : ButtonsEnabledInState(m_LastState)) Enable(button);
}

void ZeraWindowController::StartUpTavrin()
{
    if (m_Tavrin && !m_Tavrin->StartUp()) ReportFailure(tr("Start Up failed"), TavrinDllClass::kStartUp);
}

void ZeraWindowController::ShutDownTavrin()
{
    if (m_Tavrin && !m_Tavrin->ShutDown()) ReportFailure(tr("Shut Down failed"), TavrinDllClass::kShutDown);
}

void ZeraWindowController::EnableOptionsTavrin()
{
    if (m_Tavrin && !m_Tavrin->EnableOptions()) ReportFailure(tr("Enable Options failed"), TavrinDllClass::kEnableOptions);
}

void ZeraWindowController::StartFeedingTavrin()
{
    if (!m_Tavrin) return;
    const QByteArray endorsement = m_View.EndorseText().toUtf8();
    m_Tavrin->SetFixedEndorseText(1, 1, endorsement.constData());
    if (!m_Tavrin->StartFeeding(m_FeedType, ItemCountFromText(m_View.FeedCountText().toStdString())))
        ReportFailure(tr("Start Feeding failed"), TavrinDllClass::kStartFeeding);
}

void ZeraWindowController::StopFeedingTavrin()
{
    if (m_Tavrin && !m_Tavrin->StopFeeding()) ReportFailure(tr("Stop Feeding failed"), TavrinDllClass::kStopFeeding);
}

void ZeraWindowController::PrepareToChangeOptions()
{
    if (m_Tavrin && !m_Tavrin->PrepareToChangeOptions())
        ReportFailure(tr("Prepare to Change Options failed"), TavrinDllClass::kPrepareToChangeOptions);
}

// Rereads all three radios on any click and passes the current feed type along as the fourth
// input. The result takes effect at the next StartFeedingTavrin.
void ZeraWindowController::FeedType()
{
    m_FeedType = SelectFeedType(m_View.IsRadioOn(FeedRadio::MainHopper), m_View.IsRadioOn(FeedRadio::ManualDrop),
                                m_View.IsRadioOn(FeedRadio::CardScan), m_FeedType);
}

void ZeraWindowController::TavrinCallBack(long long code, unsigned long long data)
{
    switch (code) {
    case 0: CBTavrinNewState(data); break;
    case 6: CBTavrinInExceptionState(); break;
    case 13: CBTavrinSetItemOutput(data); break;
    case 14: CBTavrinItemInPocket(data); break;
    case 19: CBTavrinReadyToSetEndorsement(data); break;
    default: break;
    }
}

// The event's data is not used; both the text and the number of the state are asked from the
// library.
void ZeraWindowController::CBTavrinNewState(unsigned long long)
{
    if (!m_Tavrin) return;
    m_View.SetStateText(QString::fromStdString(m_Tavrin->GetStateString()));
    UpdateStateForAllBtns();
    emit NewStateHandled(m_LastState);
}

void ZeraWindowController::CBTavrinInExceptionState() {}

void ZeraWindowController::CBTavrinSetItemOutput(unsigned long long) {}

// Builds the text from the event's data and the current input field, then sets it with the same 1,
// 1 arguments as StartFeedingTavrin, so edits made during feeding are picked up.
void ZeraWindowController::CBTavrinReadyToSetEndorsement(unsigned long long data)
{
    if (!m_Tavrin) return;
    const std::string text = EndorsementText(data, m_View.EndorseText().toStdString());
    m_Tavrin->SetFixedEndorseText(1, 1, text.c_str());
}

void ZeraWindowController::CBTavrinItemInPocket(unsigned long long data)
{
    if (!m_Tavrin) return;
    const int item = static_cast<std::int32_t>(data);
    TavrinDllClass& tavrin = *m_Tavrin;

    // Its answer decides nothing: every test is asked about.
    tavrin.IQAAnyTestFailed();
    for (long test = 1; test <= kQualityTests; ++test)
        for (long side = 0; side <= 1; ++side)
            for (long index = 0; index <= 1; ++index)
                if (tavrin.IQAGetTestResultValue(side, index, test, 1) == 1) {
                    const std::string message = std::string(side == 0 ? "Front " : "Rear ") +
                                                tavrin.IQAGetTestFailureText(side, index, test, 1) + " defect present.";
                    tavrin.WriteLogDebugMessage(message.c_str());
                }

    m_View.SetMicrText(QString::fromStdString(tavrin.GetMicrText(1)));
    m_View.SetOcrText(QString::fromStdString(tavrin.GetOcrText(1)));

    SetImageDisplay(ImageSlot::FrontBitonal, 0, 0);
    SetImageDisplay(ImageSlot::RearBitonal, 1, 0);
    SetImageDisplay(ImageSlot::FrontGrayscale, 0, 1);
    SetImageDisplay(ImageSlot::RearGrayscale, 1, 1);
    SetImageDisplay(ImageSlot::FrontColor, 0, 2);
    SetImageDisplay(ImageSlot::RearColor, 1, 2);

    const std::string directory = ImageDirectory();
    // It may exist already; if it cannot be had, the save requests fail as they will, and
    // each failure says why the folder is missing.
    std::error_code error;
    std::filesystem::create_directory(directory, error);
    std::error_code notThere;
    m_ImageFolderProblem.clear();
    if (!std::filesystem::is_directory(directory, notThere))
        m_ImageFolderProblem = QString::fromStdString((error ? error : notThere).message());

    const int saves[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}};
    for (const auto& save : saves) SaveImageID(item, save[0], save[1], directory);
    emit ItemHandled(item);
}

bool ZeraWindowController::SetImageDisplay(ImageSlot slot, int side, int colour)
{
    if (!m_Tavrin) return false;
    const unsigned char* bytes = m_Tavrin->GetImageAddress(side, colour);
    const long count = m_Tavrin->GetImageByteCount(side, colour);
    // A negative or unbelievable count is treated like a missing image rather than read.
    if (bytes == nullptr || count <= 0 || count > TavrinDllClass::kMaxImageBytes) return false;
    // This constructor copies the bytes, so the decoded image does not depend on the library's
    // memory after the event.
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
    m_View.ShowImage(slot, QImage::fromData(data));
    return true;
}

bool ZeraWindowController::SaveImageID(int item, int side, int colour, const std::string& directory)
{
    if (!m_Tavrin) return true;
    const unsigned char* bytes = m_Tavrin->GetImageAddress(side, colour);
    const long count = m_Tavrin->GetImageByteCount(side, colour);
    const std::string path = ImageFileName(directory, side, colour, item, ImageExtension(bytes, count));
    // A library without that image cannot save it; only the loss of one it has is a failure.
    if (!m_Tavrin->SaveImageToFile(side, colour, path.c_str()) && bytes != nullptr && count > 0) {
        QString what = tr("The image %1 could not be saved").arg(QString::fromStdString(path));
        if (!m_ImageFolderProblem.isEmpty())
            what += tr(" (its folder %1 cannot be made: %2)").arg(QString::fromStdString(directory), m_ImageFolderProblem);
        ReportFailure(what, TavrinDllClass::kSaveImageToFile);
    }
    return true;
}

QString ZeraWindowController::WhyNotLoaded() const
{
    return tr("the scanner library %1 could not be loaded: %2")
        .arg(QString::fromLatin1(kTavrinLibraryFile), QString::fromStdString(m_Tavrin->LoadError()));
}

QString ZeraWindowController::WhyCallFailed(TavrinDllClass::EntryPoint entryPoint)
{
    if (!m_Tavrin->ApiLoaded()) return WhyNotLoaded();
    if (!m_Tavrin->HasEntryPoint(entryPoint))
        return tr("the scanner library has no entry point %1").arg(QString::fromLatin1(TavrinDllClass::EntryPointName(entryPoint)));
    const std::optional<long> status = m_Tavrin->LastStatus();
    if (!status) return tr("the scanner library gave no answer");
    // The library's own words for its answer, when it has them.
    const std::string text = m_Tavrin->HasEntryPoint(TavrinDllClass::kReturnValueToString)
                                 ? m_Tavrin->ReturnValueToString(*status)
                                 : std::string();
    if (text.empty()) return tr("the scanner library answered %1").arg(*status);
    return tr("the scanner library answered %1 (%2)").arg(*status).arg(QString::fromStdString(text));
}

void ZeraWindowController::ReportFailure(const QString& what, TavrinDllClass::EntryPoint entryPoint)
{
    // Asked before the library is asked anything else, so the answer is still that call's.
    const QString why = WhyCallFailed(entryPoint);
    m_View.SetFailureText(tr("%1: %2").arg(what, why));
}

QString ZeraWindowController::CloseRefusalText(const std::string& stateText)
{
    return QStringLiteral("Tavrin needs to be ShutDown before exiting.\n Current State is\n [%1].")
        .arg(QString::fromStdString(stateText));
}

bool ZeraWindowController::WindowShouldClose()
{
    if (!m_Tavrin) return true;
    if (m_Tavrin->GetState() == 0) return true;
    // GetState also answers -1 when the library or its entry point is missing, so a console that
    // never loaded one can still be closed.
    if (m_Tavrin->GetState() == -1) return true;
    m_View.ShowAlert(CloseRefusalText(m_Tavrin->GetStateString()));
    return false;
}

void ZeraWindowController::WindowWillClose() { ReleaseTavrin(); }

void ZeraWindowController::ReleaseTavrin()
{
    // Waiting library threads are let go first: unloading waits for the library's thread.
    m_Hop.Close();
    // reset empties the pointer before it runs the binding's destructor, so code reached during
    // the library's shut-down already sees no binding. Calling this again from the destructor
    // after a window close finds nothing left to delete.
    m_Tavrin.reset();
}

} // namespace HVX::TavrinConsole
