// The exported C entry points of the simulated scanner library, as TavrinInterface.h declares
// them. Each one checks its pointers, forwards to the SimulatedScanner and never lets an
// exception leave the library.

#include "ScannerInterface/TavrinInterface.h"
#include "ScannerSimulator/Base64.h"
#include "ScannerSimulator/SimulatedScanner.h"
#include "ScannerSimulator/SimulatorDiagnostics.h"
#include "ScannerSimulator/StatusCodes.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace HVX::ScannerSimulator;

// C linkage keeps the names unmangled, so that a client can find them by the names in the
// interface header. Default visibility keeps them exported even when the library is built with its
// symbols hidden.
#define TAVRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Called inside the guarded lambdas, so that an exception thrown while the instance is being
// obtained becomes a status as well.
SimulatedScanner& Scanner() { return SimulatedScanner::Instance(); }

// Runs the body of an entry point and passes on its status. Anything thrown inside, such as
// std::bad_alloc while a key is put together, ends here as kNotSupported (8), because an exception
// must not cross into a C caller. A body with several return statements must give them all the
// same type, which is why many of them cast the enum constants to long.
template <typename Fn>
long Guarded(Fn&& fn) noexcept
{
    try {
        return fn();
    } catch (...) {
        return kNotSupported;
    }
}

// Copies a text into the caller's buffer, where size counts the terminator too. A text that does
// not fit is cut, still terminated, and reported: "Success" into a buffer of 4 leaves "Suc" and
// returns kBufferTooSmall. With size 1 only the terminator fits, which is a success for an empty
// text alone.
long WriteText(char* buffer, long size, const std::string& text)
{
    if (buffer == nullptr || size <= 0) return kBadArgument;
    // The check above guarantees a size of at least 1, so the subtraction cannot go below zero and
    // turn into a huge unsigned number.
    const auto room = static_cast<std::size_t>(size - 1);
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size() ? kSuccess : kBufferTooSmall;
}

// Stores a number the entry points work out themselves; a null pointer gives kBadArgument and
// nothing is written.
long WriteValue(long* out, long value)
{
    if (out == nullptr) return kBadArgument;
    *out = value;
    return kSuccess;
}

// The null check has to come first: SetValue takes a std::string, and building one from a null
// pointer is undefined.
long SetText(const char* key, const char* text)
{
    if (text == nullptr) return kBadArgument;
    return Scanner().SetValue(key, text);
}

// Reads into a local string first, so the caller's buffer stays untouched when the lookup fails.
// The status of the lookup also comes before the buffer check: a null buffer is reported only once
// the value has been read.
long GetText(const std::string& key, char* buffer, long size)
{
    std::string value;
    const long status = Scanner().GetValue(key, &value);
    if (status != kSuccess) return status;
    return WriteText(buffer, size, value);
}

// Builds the key under which an option is kept, for example "Generic/Feed/Speed" from kind
// Generic, section Feed and key Speed. None of the three may be null; the callers check what the
// client passed before they come here.
std::string OptionKey(const char* kind, const char* section, const char* key)
{
    return std::string(kind) + "/" + section + "/" + key;
}

long SetNumber(const char* key, long value) { return Scanner().SetNumber(key, value); }
long GetNumber(const char* key, long* out, long fallback = 0) { return Scanner().GetNumber(key, out, fallback); }

// Asks for the state only to get the status of the call; the state itself is dropped. Entry points
// with a fixed answer use it so that they too give kNotStarted before DLLStartUp.
long RequireStarted()
{
    long state = 0;
    return Scanner().GetState(&state);
}

} // namespace

// One entry point a line: the table reads down the names.
// clang-format off
TAVRIN_EXPORT long Tavrin_DLLStartUp() { return Guarded([] { return Scanner().DLLStartUp(); }); }
TAVRIN_EXPORT long Tavrin_DLLShutDown() { return Guarded([] { return Scanner().DLLShutDown(); }); }
TAVRIN_EXPORT long Tavrin_SetMsgHandler(MessageHandler handler) { return Guarded([=] { return Scanner().SetMsgHandler(handler); }); }
TAVRIN_EXPORT long Tavrin_GetState(long* state) { return Guarded([=] { return Scanner().GetState(state); }); }
// The state number is turned into its name only after a successful call, so before DLLStartUp the
// buffer is left as it was.
TAVRIN_EXPORT long Tavrin_GetStateString(char* buffer, long size)
{
    return Guarded([=] {
        long state = 0;
        const long status = Scanner().GetState(&state);
        return status != kSuccess ? status : WriteText(buffer, size, SimulatedScanner::StateName(state));
    });
}
TAVRIN_EXPORT long Tavrin_StartUp() { return Guarded([] { return Scanner().StartUp(); }); }
TAVRIN_EXPORT long Tavrin_ShutDown() { return Guarded([] { return Scanner().ShutDown(); }); }
TAVRIN_EXPORT long Tavrin_EnableOptions() { return Guarded([] { return Scanner().EnableOptions(); }); }
TAVRIN_EXPORT long Tavrin_StartFeeding(long source, long count) { return Guarded([=] { return Scanner().StartFeeding(source, count); }); }
TAVRIN_EXPORT long Tavrin_StopFeeding() { return Guarded([] { return Scanner().StopFeeding(); }); }
TAVRIN_EXPORT long Tavrin_ClearTrack() { return Guarded([] { return Scanner().ClearTrack(); }); }
TAVRIN_EXPORT long Tavrin_GetItemFeedSource(long* source) { return Guarded([=] { return Scanner().GetItemFeedSource(source); }); }
// Negative pockets are refused here, before anything is stored; 0 and above are accepted without
// an upper limit. Tavrin_GetFinalPhysicalPocket reads the same key, so a change of the key must be
// made there too.
TAVRIN_EXPORT long Tavrin_SetTargetLogicalPocket(long pocket)
{
    return Guarded([=] { return pocket < 0 ? kBadArgument : SetNumber("TargetLogicalPocket", pocket); });
}
TAVRIN_EXPORT long Tavrin_GetTargetLogicalPocket(long* pocket) { return Guarded([=] { return GetNumber("TargetLogicalPocket", pocket, 1); }); }
TAVRIN_EXPORT long Tavrin_SetItemID(long id) { return Guarded([=] { return SetNumber("ItemID", id); }); }
// The number of the current item comes first. Only when the scanner reports kNoItem does the
// number kept by Tavrin_SetItemID count; any other status, kNotStarted for one, goes back
// unchanged.
TAVRIN_EXPORT long Tavrin_GetItemID(long* id)
{
    return Guarded([=] {
        const long status = Scanner().GetItemID(id);
        return status == kNoItem ? GetNumber("ItemID", id) : status;
    });
}
// The first argument is ignored, so each value of it gives the same text. The text is fetched into
// a local string and then copied, which leaves the buffer alone when there is no item.
TAVRIN_EXPORT long Tavrin_GetMicrText(long, char* buffer, long size)
{
    return Guarded([=] {
        std::string text;
        const long status = Scanner().GetMicrText(&text);
        return status != kSuccess ? status : WriteText(buffer, size, text);
    });
}
TAVRIN_EXPORT long Tavrin_GetOcrText(long, char* buffer, long size)
{
    return Guarded([=] {
        std::string text;
        const long status = Scanner().GetOcrText(&text);
        return status != kSuccess ? status : WriteText(buffer, size, text);
    });
}
// A setter and its getter meet only through the key literal. The text and number pairs below
// follow the same pattern, so a key changed on one side alone would cut the getter off from what
// was set.
TAVRIN_EXPORT long Tavrin_SetEncodeText(const char* text) { return Guarded([=] { return SetText("EncodeText", text); }); }
TAVRIN_EXPORT long Tavrin_GetEncodeText(char* buffer, long size) { return Guarded([=] { return GetText("EncodeText", buffer, size); }); }
// Each pair of numbers has its own text: 1 and 2 give the key "EndorseText/1/2". The getter below
// must build the key in the same way and order.
TAVRIN_EXPORT long Tavrin_SetEndorseText(long a, long b, const char* text)
{
    return Guarded([=] { return text == nullptr ? kBadArgument : Scanner().SetValue("EndorseText/" + std::to_string(a) + "/" + std::to_string(b), text); });
}
TAVRIN_EXPORT long Tavrin_GetEndorseText(long a, long b, char* buffer, long size)
{
    return Guarded([=] { return GetText("EndorseText/" + std::to_string(a) + "/" + std::to_string(b), buffer, size); });
}
// Both numbers are ignored: there is one fixed text under one key, whatever position the client
// names.
TAVRIN_EXPORT long Tavrin_SetFixedEndorseText(long, long, const char* text) { return Guarded([=] { return SetText("FixedEndorseText", text); }); }
// Packs the last two arguments into one number under a key made from the first: 1, 2 and 34 store
// 2000034 under "StampNumber/1". The two parts can be told apart again as long as the last one
// lies between 0 and 999999.
TAVRIN_EXPORT long Tavrin_SetStampNumber(long a, long b, long c)
{
    return Guarded([=] { return Scanner().SetNumber("StampNumber/" + std::to_string(a), b * 1000000 + c); });
}
// Gives back the packed number as it was stored, so a client that set 2 and 34 reads 2000034 and
// has to split it itself.
TAVRIN_EXPORT long Tavrin_GetStampNumber(long a, long* out)
{
    return Guarded([=] { return Scanner().GetNumber("StampNumber/" + std::to_string(a), out); });
}
TAVRIN_EXPORT long Tavrin_SetMicrofilmText(const char* text) { return Guarded([=] { return SetText("MicrofilmText", text); }); }
TAVRIN_EXPORT long Tavrin_GetMicrofilmText(char* buffer, long size) { return Guarded([=] { return GetText("MicrofilmText", buffer, size); }); }
TAVRIN_EXPORT long Tavrin_SetMicrofilmBlipType(long type) { return Guarded([=] { return SetNumber("MicrofilmBlipType", type); }); }
TAVRIN_EXPORT long Tavrin_GetMicrofilmBlipType(long* type) { return Guarded([=] { return GetNumber("MicrofilmBlipType", type); }); }
TAVRIN_EXPORT long Tavrin_SetImageFileSetDirectory(const char* text) { return Guarded([=] { return SetText("ImageFileSetDirectory", text); }); }
TAVRIN_EXPORT long Tavrin_GetImageFileSetDirectory(char* buffer, long size) { return Guarded([=] { return GetText("ImageFileSetDirectory", buffer, size); }); }
TAVRIN_EXPORT long Tavrin_SetImageFileSetHeaderText(const char* text) { return Guarded([=] { return SetText("ImageFileSetHeaderText", text); }); }
TAVRIN_EXPORT long Tavrin_GetImageFileSetHeaderText(char* buffer, long size) { return Guarded([=] { return GetText("ImageFileSetHeaderText", buffer, size); }); }
TAVRIN_EXPORT long Tavrin_SetImageFileSetName(const char* text) { return Guarded([=] { return SetText("ImageFileSetName", text); }); }
TAVRIN_EXPORT long Tavrin_GetImageFileSetName(char* buffer, long size) { return Guarded([=] { return GetText("ImageFileSetName", buffer, size); }); }
TAVRIN_EXPORT long Tavrin_SetImageFileSetItemText(const char* text) { return Guarded([=] { return SetText("ImageFileSetItemText", text); }); }
TAVRIN_EXPORT long Tavrin_GetImageFileSetItemText(char* buffer, long size) { return Guarded([=] { return GetText("ImageFileSetItemText", buffer, size); }); }
// The prefix keeps names chosen by the client apart from the library's own keys, which live in the
// same store: a property called "EncodeText" does not touch the encode text.
TAVRIN_EXPORT long Tavrin_GetPassthroughProperty(const char* name, char* buffer, long size)
{
    return Guarded([=] { return name == nullptr ? kBadArgument : GetText(std::string("Passthrough/") + name, buffer, size); });
}
// Both texts are only read, although the pointers are not const. An empty value is accepted; a
// null one is not.
TAVRIN_EXPORT long Tavrin_SetPassthroughProperty(char* name, char* value)
{
    return Guarded([=] { return name == nullptr || value == nullptr ? kBadArgument : Scanner().SetValue(std::string("Passthrough/") + name, value); });
}
// No method is offered, so a started library answers kNotSupported whatever name is asked for.
TAVRIN_EXPORT long Tavrin_CallPassthroughMethod(const char*, char* buffer, long size)
{
    return Guarded([=] {
        const long status = RequireStarted();
        if (status != kSuccess) return status;
        // Leaves an empty text, so that a client which ignores the status does not read old buffer
        // contents. The result is dropped on purpose: with a null buffer the answer is still
        // kNotSupported.
        WriteText(buffer, size, "");
        return static_cast<long>(kNotSupported);
    });
}
// Goes straight to the diagnostics without asking the scanner, so it also works before DLLStartUp;
// the line is then kept in memory only. Success means that the text was not null: while logging is
// switched off the line is dropped and the answer is the same.
TAVRIN_EXPORT long Tavrin_WriteLogDebugMessage(const char* text)
{
    return Guarded([=] {
        if (text == nullptr) return static_cast<long>(kBadArgument);
        Diagnostics().WriteClient(SimulatorDiagnostics::kTypeDebug, text);
        return static_cast<long>(kSuccess);
    });
}
// Differs from the debug call in the entry type alone. That type also marks the line in the kept
// history, where "jam" becomes "ERROR: jam", while the main log gets the plain text with type 1.
TAVRIN_EXPORT long Tavrin_WriteLogErrorMessage(const char* text)
{
    return Guarded([=] {
        if (text == nullptr) return static_cast<long>(kBadArgument);
        Diagnostics().WriteClient(SimulatorDiagnostics::kTypeError, text);
        return static_cast<long>(kSuccess);
    });
}
// Null arguments are refused before the started check, so they give kBadArgument even before
// DLLStartUp. The section must be given but does not influence the answer. A key that is not known
// gives an empty text and success, not an error.
TAVRIN_EXPORT long Tavrin_GetTransportInfo(const char* section, const char* key, char* buffer, long size)
{
    return Guarded([=] {
        if (section == nullptr || key == nullptr) return static_cast<long>(kBadArgument);
        const long status = RequireStarted();
        if (status != kSuccess) return status;
        // Copied into a std::string so that the comparisons below look at the characters and not
        // at the pointers. They are exact, so "model" does not match "Model".
        const std::string k = key;
        const std::string value = k == "Model" ? "Simulated check scanner" : k == "SerialNumber" ? "SIM-0001"
                                : k == "Pockets" ? "2" : "";
        return WriteText(buffer, size, value);
    });
}
TAVRIN_EXPORT long Tavrin_SetGenericOptionFileName(const char* path) { return Guarded([=] { return SetText("GenericOptionFileName", path); }); }
TAVRIN_EXPORT long Tavrin_GetGenericOptionFileName(char* buffer, long size) { return Guarded([=] { return GetText("GenericOptionFileName", buffer, size); }); }
// An empty value is a valid option and is stored; only null pointers are refused. They must be
// caught before OptionKey joins the parts.
TAVRIN_EXPORT long Tavrin_SetGenericOption(const char* section, const char* key, const char* value)
{
    return Guarded([=] {
        return section == nullptr || key == nullptr || value == nullptr ? kBadArgument : Scanner().SetValue(OptionKey("Generic", section, key), value);
    });
}
TAVRIN_EXPORT long Tavrin_GetGenericOption(const char* section, const char* key, char* buffer, long size)
{
    return Guarded([=] { return section == nullptr || key == nullptr ? kBadArgument : GetText(OptionKey("Generic", section, key), buffer, size); });
}
// The kind in the key separates these from the generic options: the same section and key can hold
// one value here and another there.
TAVRIN_EXPORT long Tavrin_SetDriverOption(const char* section, const char* key, const char* value)
{
    return Guarded([=] {
        return section == nullptr || key == nullptr || value == nullptr ? kBadArgument : Scanner().SetValue(OptionKey("Driver", section, key), value);
    });
}
TAVRIN_EXPORT long Tavrin_GetDriverOption(const char* section, const char* key, char* buffer, long size)
{
    return Guarded([=] { return section == nullptr || key == nullptr ? kBadArgument : GetText(OptionKey("Driver", section, key), buffer, size); });
}
// Unlike every other status entry point this one answers non-zero for success, which is what
// the console's binding expects of it.
TAVRIN_EXPORT long Tavrin_SetDriverOptionFileName(const char* path)
{
    // Turns the status round: kSuccess, which is 0, becomes 1, and a refusal such as the 3 for a
    // null path becomes 0. The reason for a refusal is therefore not passed on.
    return Guarded([=] { return SetText("DriverOptionFileName", path) == kSuccess ? 1L : 0L; });
}
TAVRIN_EXPORT long Tavrin_GetDriverOptionFileName(char* buffer, long size) { return Guarded([=] { return GetText("DriverOptionFileName", buffer, size); }); }
TAVRIN_EXPORT long Tavrin_SetFeedMode(long mode) { return Guarded([=] { return SetNumber("FeedMode", mode); }); }
TAVRIN_EXPORT long Tavrin_GetFeedMode(long* mode) { return Guarded([=] { return GetNumber("FeedMode", mode); }); }
// Nothing is suspended: the call only checks that the scanner is in state 5, feeding, and gives
// kWrongState otherwise. The state may already have changed when the caller gets the answer.
TAVRIN_EXPORT long Tavrin_SuspendItem()
{
    return Guarded([] {
        long state = 0;
        const long status = Scanner().GetState(&state);
        return status != kSuccess ? status : state == 5 ? kSuccess : kWrongState;
    });
}
// Gives the same answer as suspending, by calling that entry point directly. It needs no guard of
// its own because the called one lets no exception out.
TAVRIN_EXPORT long Tavrin_ContinueItem() { return Tavrin_SuspendItem(); }
TAVRIN_EXPORT long Tavrin_PrepareToChangeOptions() { return Guarded([] { return Scanner().PrepareToChangeOptions(); }); }
// Reads the key and the fallback of 1 that Tavrin_GetTargetLogicalPocket uses, so the logical
// target is reported as the physical pocket: after a target of 2 the answer is 2.
TAVRIN_EXPORT long Tavrin_GetFinalPhysicalPocket(long* pocket) { return Guarded([=] { return GetNumber("TargetLogicalPocket", pocket, 1); }); }
TAVRIN_EXPORT long Tavrin_SetRecoveryDisplayCodeLine(const char* text) { return Guarded([=] { return SetText("RecoveryDisplayCodeLine", text); }); }
TAVRIN_EXPORT long Tavrin_GetItemState(long* itemState)
{
    return Guarded([=] {
        long id = 0;
        const long status = Scanner().GetItemID(&id);
        // Having no item is a normal answer here and not an error: the state is 0 and the call
        // succeeds. A null pointer is still caught, by WriteValue.
        if (status == kNoItem) return WriteValue(itemState, 0);
        return status != kSuccess ? status : WriteValue(itemState, 1); // 1: the item is in its pocket
    });
}
TAVRIN_EXPORT long Tavrin_SetItemReference(long reference) { return Guarded([=] { return SetNumber("ItemReference", reference); }); }
TAVRIN_EXPORT long Tavrin_GetItemReference(long* reference) { return Guarded([=] { return GetNumber("ItemReference", reference); }); }
// Any value other than 0 switches logging on. The switch covers the history kept in memory as well
// as both logs, so lines written while it is off do not appear in a saved file later either.
TAVRIN_EXPORT long Tavrin_EnableLogging(long enable)
{
    return Guarded([=] {
        const long status = RequireStarted();
        if (status == kSuccess) Diagnostics().SetEnabled(enable != 0);
        return status;
    });
}
// Hands out a pointer into the image the scanner holds; the caller must not free it or write
// through it. The length comes from a separate call, and the two belong together only if no new
// item arrives in between, which is certain while event 14 is being handled.
TAVRIN_EXPORT long Tavrin_GetImageAddress(long side, long colour, const unsigned char** address)
{
    return Guarded([=] {
        if (address == nullptr) return static_cast<long>(kBadArgument);
        // Starts as null, so that a call which finds no image gives the client a null address and
        // not an old one.
        const Bytes* image = nullptr;
        const long status = Scanner().GetImage(side, colour, &image);
        *address = image != nullptr ? image->data() : nullptr;
        return status;
    });
}
// Here too the caller's variable is written when the scanner refuses the call: without an image
// the count is 0, to match the null address.
TAVRIN_EXPORT long Tavrin_GetImageByteCount(long side, long colour, long* count)
{
    return Guarded([=] {
        if (count == nullptr) return static_cast<long>(kBadArgument);
        const Bytes* image = nullptr;
        const long status = Scanner().GetImage(side, colour, &image);
        *count = image != nullptr ? static_cast<long>(image->size()) : 0;
        return status;
    });
}
// This and the two calls below give a constant 0 once the library is started. Before that, the
// status goes back and the caller's variable stays as it was.
TAVRIN_EXPORT long Tavrin_GetHandlingException(long* value) { return Guarded([=] { const long s = RequireStarted(); return s != kSuccess ? s : WriteValue(value, 0); }); }
TAVRIN_EXPORT long Tavrin_GetExceptionType(long* value) { return Guarded([=] { const long s = RequireStarted(); return s != kSuccess ? s : WriteValue(value, 0); }); }
TAVRIN_EXPORT long Tavrin_GetExceptionDevice(long* value) { return Guarded([=] { const long s = RequireStarted(); return s != kSuccess ? s : WriteValue(value, 0); }); }
// Removes nothing. The status of the item lookup is the whole answer: success when there is a
// current item, kNoItem when there is none.
TAVRIN_EXPORT long Tavrin_RemoveItem()
{
    return Guarded([] {
        long id = 0;
        return Scanner().GetItemID(&id);
    });
}
TAVRIN_EXPORT long Tavrin_GetTransportID(long* id) { return Guarded([=] { const long s = RequireStarted(); return s != kSuccess ? s : WriteValue(id, 1); }); }
TAVRIN_EXPORT long Tavrin_IQASetDocType(const char* type) { return Guarded([=] { return SetText("IQADocType", type); }); }
TAVRIN_EXPORT long Tavrin_IQAAnyTestFailed(long* any) { return Guarded([=] { return Scanner().IQAAnyTestFailed(any); }); }
// The scanner answers success with a failure record for a failed test and with null for a passed
// one, which become 1 and 0. The fourth argument is ignored, and the caller's variable is written
// only on success.
TAVRIN_EXPORT long Tavrin_IQAGetTestResultValue(long side, long index, long test, long, long* value)
{
    return Guarded([=] {
        if (value == nullptr) return static_cast<long>(kBadArgument);
        const QualityFailure* failure = nullptr;
        const long status = Scanner().IQAGetTestResult(side, index, test, &failure);
        if (status == kSuccess) *value = failure != nullptr ? 1 : 0;
        return status;
    });
}
// The lookup yields at most one failure record for a side, index and test, so the count is 0 or 1.
TAVRIN_EXPORT long Tavrin_IQAGetTestFailureCount(long side, long index, long test, long* count)
{
    return Guarded([=] {
        if (count == nullptr) return static_cast<long>(kBadArgument);
        const QualityFailure* failure = nullptr;
        const long status = Scanner().IQAGetTestResult(side, index, test, &failure);
        if (status == kSuccess) *count = failure != nullptr ? 1 : 0;
        return status;
    });
}
// The identifier of a failure is the test number the caller passed in: asking about test 7 gives 7
// if it failed and 0 if it passed.
TAVRIN_EXPORT long Tavrin_IQAGetTestFailureID(long side, long index, long test, long, long* id)
{
    return Guarded([=] {
        if (id == nullptr) return static_cast<long>(kBadArgument);
        const QualityFailure* failure = nullptr;
        const long status = Scanner().IQAGetTestResult(side, index, test, &failure);
        if (status == kSuccess) *id = failure != nullptr ? test : 0;
        return status;
    });
}
// A passed test gives an empty text with success, so the buffer needs room for at least the
// terminator. It is checked last, after the scanner has accepted side, index and test.
TAVRIN_EXPORT long Tavrin_IQAGetTestFailureText(long side, long index, long test, long, char* buffer, long size)
{
    return Guarded([=] {
        const QualityFailure* failure = nullptr;
        const long status = Scanner().IQAGetTestResult(side, index, test, &failure);
        if (status != kSuccess) return status;
        return WriteText(buffer, size, failure != nullptr ? QualityTestName(failure->test) : "");
    });
}
TAVRIN_EXPORT long Tavrin_IQAGetTestTime(long side, long index, long test, long* milliseconds)
{
    return Guarded([=] {
        if (milliseconds == nullptr) return static_cast<long>(kBadArgument);
        const QualityFailure* failure = nullptr;
        const long status = Scanner().IQAGetTestResult(side, index, test, &failure);
        // Made up from the test number instead of measured, so a test gives the same time on each
        // call: test 4 gives 2 + 1 = 3. For numbers from 0 upwards the result lies between 2 and
        // 4.
        if (status == kSuccess) *milliseconds = 2 + test % 3;
        return status;
    });
}
// Base64 turns 3 bytes into 4 characters, so an image of 3000 bytes needs more than 4000
// characters of buffer. A smaller buffer gets the beginning of the text and kBufferTooSmall.
TAVRIN_EXPORT long Tavrin_GetImageBase64(long side, long colour, char* buffer, long size)
{
    return Guarded([=] {
        const Bytes* image = nullptr;
        const long status = Scanner().GetImage(side, colour, &image);
        // The image may be used only after this check, since the pointer is still null when the
        // scanner has none to give.
        if (status != kSuccess) return status;
        return WriteText(buffer, size, EncodeBase64Lines(image->data(), image->size()));
    });
}
TAVRIN_EXPORT long Tavrin_SaveImageToFile(long side, long colour, const char* path)
{
    return Guarded([=] { return Scanner().SaveImageToFile(side, colour, path); });
}
// Needs no started library. The text has 25 characters, so a buffer of 26 holds it whole.
TAVRIN_EXPORT long Tavrin_GetVersion(char* buffer, long size) { return Guarded([=] { return WriteText(buffer, size, "HVX scanner simulator 1.0"); }); }
TAVRIN_EXPORT long Tavrin_SetImageFileSetItemBinData(const char* data, long length)
{
    return Guarded([=] {
        // A null pointer is allowed only together with length 0, which stores empty data. Negative
        // lengths must be stopped here, because the conversion to an unsigned size below would
        // make them huge.
        if (length < 0 || (data == nullptr && length > 0)) return static_cast<long>(kBadArgument);
        // The explicit length keeps zero bytes inside the data, where a plain C string would end
        // at the first one.
        return Scanner().SetValue("ImageFileSetItemBinData", std::string(data != nullptr ? data : "", static_cast<std::size_t>(length)));
    });
}
TAVRIN_EXPORT long Tavrin_GetImageFileSetItemBinData(char* data, long length)
{
    return Guarded([=] {
        if (data == nullptr || length < 0) return static_cast<long>(kBadArgument);
        std::string value;
        const long status = Scanner().GetValue("ImageFileSetItemBinData", &value);
        if (status != kSuccess) return status;
        // All or nothing, unlike the texts: with 5 bytes stored, a length of 4 gives
        // kBufferTooSmall and writes nothing. A length of 8 gets the 5 bytes and leaves the other
        // 3 untouched; the number of bytes written is not reported.
        if (value.size() > static_cast<std::size_t>(length)) return static_cast<long>(kBufferTooSmall);
        std::copy(value.begin(), value.end(), data); // bytes, not a C string
        return static_cast<long>(kSuccess);
    });
}
// Packs both arguments into one number under one key: 2 and 150 are stored as 200150.
TAVRIN_EXPORT long Tavrin_SetEndorsementPosition(long a, long b) { return Guarded([=] { return SetNumber("EndorsementPosition", a * 100000 + b); }); }
TAVRIN_EXPORT long Tavrin_SetTransportInfoFileName(const char* path) { return Guarded([=] { return SetText("TransportInfoFileName", path); }); }
// Writes the lines kept in memory and not the logs themselves, so it also works before DLLStartUp
// and after DLLShutDown. An existing file is replaced.
TAVRIN_EXPORT long Tavrin_SaveLogToFile(const char* path)
{
    return Guarded([=] {
        if (path == nullptr) return static_cast<long>(kBadArgument);
        return static_cast<long>(Diagnostics().SaveToFile(path) ? kSuccess : kFileError);
    });
}
// Does not ask the scanner, so that even kNotStarted can be turned into text. The longest text has
// 33 characters; a buffer of 34 is enough for each of them.
TAVRIN_EXPORT long Tavrin_ReturnValueToString(long value, char* buffer, long size) { return Guarded([=] { return WriteText(buffer, size, StatusText(value)); }); }
TAVRIN_EXPORT long Tavrin_DisableEvents(long disable) { return Guarded([=] { return Scanner().DisableEvents(disable); }); }
TAVRIN_EXPORT long Tavrin_SkipDefaultEventHandling(long skip) { return Guarded([=] { return SetNumber("SkipDefaultEventHandling", skip); }); }
TAVRIN_EXPORT long Tavrin_GetItemsFed(long* count) { return Guarded([=] { return Scanner().GetItemsFed(count); }); }
TAVRIN_EXPORT long Tavrin_GetItemsRequested(long* count) { return Guarded([=] { return Scanner().GetItemsRequested(count); }); }
TAVRIN_EXPORT long Tavrin_GetPreviousState(long* state) { return Guarded([=] { return Scanner().GetPreviousState(state); }); }
// There are no arguments to report: a started library gives an empty text, for which a buffer of 1
// is enough.
TAVRIN_EXPORT long Tavrin_GetPassThroughEventArgs(char* buffer, long size)
{
    return Guarded([=] { const long s = RequireStarted(); return s != kSuccess ? s : WriteText(buffer, size, ""); });
}
// clang-format on
