/*
 * Runs the scanner session behind the window: button actions become library calls, and library
 * events come back through TavrinCallBack to update the view. A state event refreshes the state
 * text and the enabled buttons, while an item event logs failed quality tests, shows the images
 * and has them saved. All of this hinges on m_Tavrin, which ReleaseTavrin empties; after that the
 * actions and event handlers do nothing and closing is allowed.
 */
#include "TavrinConsole/ZeraWindowController.h"

#include "TavrinConsole/EndorsementText.h"
#include "TavrinConsole/FeedSettings.h"
#include "TavrinConsole/ImageFileNaming.h"
#include "TavrinConsole/TavrinCallBack.h"

#include <QByteArray>
#include <QDir>

#include <cstdint>
#include <filesystem>

using namespace TavrinConsole;

namespace {

constexpr int kQualityTests = 14;

} // namespace

// The controller is published in globalMainWindow before the handler is registered, so it is
// already in place when the library first learns of the callback.
ZeraWindowController::ZeraWindowController(ConsoleView& view, std::unique_ptr<TavrinDllClass> tavrin, QObject* parent)
    : QObject(parent), m_View(view), m_Tavrin(std::move(tavrin)), m_HomeDirectory(QDir::homePath().toStdString()),
      m_Hop(*this)
{
    globalMainWindow = this;
    if (m_Tavrin) m_Tavrin->SetMsgHandler(globalTavrinCallBack);
    m_FeedType = 0;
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
    if (m_Tavrin) m_Tavrin->StartUp();
}

void ZeraWindowController::ShutDownTavrin()
{
    if (m_Tavrin) m_Tavrin->ShutDown();
}

void ZeraWindowController::EnableOptionsTavrin()
{
    if (m_Tavrin) m_Tavrin->EnableOptions();
}

void ZeraWindowController::StartFeedingTavrin()
{
    if (!m_Tavrin) return;
    // The named byte array keeps the UTF-8 text alive while the library call uses its pointer. The
    // endorsement is set before feeding starts.
    const QByteArray endorsement = m_View.EndorseText().toUtf8();
    m_Tavrin->SetFixedEndorseText(1, 1, endorsement.constData());
    m_Tavrin->StartFeeding(m_FeedType, ItemCountFromText(m_View.FeedCountText().toStdString()));
}

void ZeraWindowController::StopFeedingTavrin()
{
    if (m_Tavrin) m_Tavrin->StopFeeding();
}

void ZeraWindowController::PrepareToChangeOptions()
{
    if (m_Tavrin) m_Tavrin->PrepareToChangeOptions();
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

// Does all its work before returning, because image addresses hold only while this event is being
// handled. Deferring the display or the saves would break that.
void ZeraWindowController::CBTavrinItemInPocket(unsigned long long data)
{
    if (!m_Tavrin) return;
    // Keeps the low 32 bits as a signed number, so 0xFFFFFFFF becomes item -1.
    const int item = static_cast<std::int32_t>(data);
    TavrinDllClass& tavrin = *m_Tavrin;

    // Its answer decides nothing: every test is asked about.
    tavrin.IQAAnyTestFailed();
    // Makes 14 x 2 x 2 = 56 queries. Only a result of 1 counts as a defect, so the wrapper's
    // default of -1 for a missing entry point logs nothing.
    for (long test = 1; test <= kQualityTests; ++test)
        for (long side = 0; side <= 1; ++side)
            for (long index = 0; index <= 1; ++index)
                if (tavrin.IQAGetTestResultValue(side, index, test, 1) == 1) {
                    // For side 0 and a failure text of "Skew" this gives "Front Skew defect
                    // present."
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
    std::error_code ignored; // exists already, or the save requests fail as they will
    // Creates only the last folder level, so the home directory itself must exist.
    std::filesystem::create_directory(directory, ignored);

    // Pairs of side and colour. The first six are the images shown above; the seventh, side 0 with
    // colour 3, is saved without being displayed.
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
    // Address and count go in unchecked, so ImageExtension has to cope with a null address and a
    // count of 0.
    const std::string path = ImageFileName(directory, side, colour, item, ImageExtension(bytes, count));
    m_Tavrin->SaveImageToFile(side, colour, path.c_str());
    return true;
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
