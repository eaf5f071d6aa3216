#include "TavrinConsole/TavrinDllClass.h"

#include "TavrinConsole/DynamicLibrary.h"
#include "TavrinConsole/TavrinLibraryFile.h"

#include <cstring>
#include <iostream>
#include <memory>

namespace HVX::TavrinConsole {

namespace {

// Initialize and EntryPointName index this array by entry point number, so its order must match
// the enumerators. Expanding the shared table keeps it so: the entry GetState yields
// "Tavrin_GetState".
constexpr const char* kEntryPointNames[] = {
#define TAVRIN_NAME(name) "Tavrin_" #name,
    TAVRIN_ENTRY_POINTS(TAVRIN_NAME)
#undef TAVRIN_NAME
};
// Pins the table's size twice, once for the names and once for the enumerators, so adding or
// dropping an entry stops the build until both numbers are changed on purpose.
static_assert(std::size(kEntryPointNames) == 91);
static_assert(TavrinDllClass::kEntryPointCount == 91);

// The declared type of every entry point, by its place in the table.
template <TavrinDllClass::EntryPoint E>
struct EntryPointType;
#define TAVRIN_TYPE(name)                            \
    template <>                                      \
    struct EntryPointType<TavrinDllClass::k##name> { \
        using type = decltype(&Tavrin_##name);       \
    };
TAVRIN_ENTRY_POINTS(TAVRIN_TYPE)
#undef TAVRIN_TYPE

bool IsZero(const std::optional<long>& result)
{
    return result && *result == 0;
}

} // namespace

// Static, so calls nested in one another share one indent, even across different objects.
int TavrinDllClass::CallLogger::padding = 0;

// Writes through the caller's stream buffer, so that buffer must outlive the logger. A null name
// is logged as empty.
TavrinDllClass::CallLogger::CallLogger(std::ostream& out, const char* name)
    : m_Out(out.rdbuf()), m_Name(name != nullptr ? name : "")
{
    // The clamp matters because a negative padding cast to size_t would ask for an enormous
    // string.
    m_Out << std::string(static_cast<std::size_t>(padding > 0 ? padding : 0), ' ') << "->" << m_Name
          << " called" << std::endl;
    // Raised only after the line is written, so this call prints at its caller's level and calls
    // made inside it print two columns further in.
    padding += 2;
}

// Runs on every way out of a wrapper, early returns included, so each "called" line gets its
// "returned" line.
TavrinDllClass::CallLogger::~CallLogger()
{
    // Lowered before printing, so both lines of a call start in the same column: a call logged at
    // column 0 leaves padding at 2, and this brings it back to 0.
    padding -= 2;
    m_Out << std::string(static_cast<std::size_t>(padding > 0 ? padding : 0), ' ') << "<-" << m_Name
          << " returned" << std::endl;
}

TavrinDllClass::TavrinDllClass() : TavrinDllClass(nullptr, std::cout) {}

TavrinDllClass::TavrinDllClass(std::ostream& log) : TavrinDllClass(nullptr, log) {}

// A library that cannot be opened does not make construction fail. The object then stays usable,
// with its wrappers returning their fallback results.
TavrinDllClass::TavrinDllClass(const char* libraryDirectory, std::ostream& log) : m_Log(log.rdbuf())
{
    CallLogger logger(m_Log, "TavrinDllClass");
    Initialize(libraryDirectory);
}

TavrinDllClass::~TavrinDllClass()
{
    CallLogger logger(m_Log, "~TavrinDllClass");
    if (m_Library != nullptr) {
        DLLShutDown();
        HVX::TavrinConsole::CloseLibrary(m_Library);
    }
    m_Library = nullptr;
    m_Functions.fill(nullptr);
}

const char* TavrinDllClass::EntryPointName(EntryPoint entryPoint)
{
    // A number at or beyond the table's end gives an empty name instead of reading past the array.
    return entryPoint < kEntryPointCount ? kEntryPointNames[entryPoint] : "";
}

std::string TavrinDllClass::LibraryPath(const char* libraryDirectory)
{
    std::string path = libraryDirectory != nullptr ? libraryDirectory : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + HVX::TavrinConsole::kTavrinLibraryFile;
}

void TavrinDllClass::Initialize(const char* libraryDirectory)
{
    CallLogger logger(m_Log, "Initialize");
    if (m_Library != nullptr) return;

    const std::string path = LibraryPath(libraryDirectory);
    m_Functions.fill(nullptr);
    m_Library = HVX::TavrinConsole::OpenLibrary(path.c_str());
    m_LoadError = m_Library == nullptr ? HVX::TavrinConsole::LastLoaderError() : std::string();
    if (m_Library == nullptr) {
        LogLine("Error loading Tavrin Library");
        return;
    }
    LogLine("Loading Tavrin Methods.");
    for (std::size_t i = 0; i < kEntryPointCount; ++i) GetFunctionAddress(&m_Functions[i], kEntryPointNames[i]);
    DLLStartUp();
}

bool TavrinDllClass::GetFunctionAddress(void** slot, const char* name)
{
    if (slot == nullptr) return false;
    *slot = (m_Library != nullptr && name != nullptr) ? HVX::TavrinConsole::FindSymbol(m_Library, name) : nullptr;
    return *slot != nullptr;
}

// Gate that must be passed before calling through a stored address. The library is tested first so
// that the log tells the two causes apart: "Error: GetState[Dll not loaded.]" when nothing was
// opened, "Error: GetState[Method not loaded.]" when only this name was not found.
bool TavrinDllClass::HasFunctionPtr(void* address, const char* name)
{
    if (m_Library == nullptr) {
        LogMethodError(name, "Dll not loaded.");
        return false;
    }
    if (address != nullptr) return true;
    LogMethodError(name, "Method not loaded.");
    return false;
}

void TavrinDllClass::LogLine(const char* text)
{
    // Streaming a null character pointer is undefined, so null text is dropped.
    if (text == nullptr) return;
    // endl also flushes, so the line is passed on before any following call into the library.
    m_Log << text << std::endl;
}

void TavrinDllClass::LogMethodError(const char* name, const char* reason)
{
    if (name == nullptr || reason == nullptr) return;
    m_Log << "Error: " << name << "[" << reason << "]" << std::endl;
}

template <TavrinDllClass::EntryPoint E>
auto TavrinDllClass::Function() const
{
    // E picks both the slot and the type it is cast to, so the two cannot be mixed up. A null slot
    // is not caught here; callers test it with HasFunctionPtr first.
    return reinterpret_cast<typename EntryPointType<E>::type>(m_Functions[E]);
}

template <TavrinDllClass::EntryPoint E, typename... Args>
std::optional<long> TavrinDllClass::CallStatus(const char* name, Args... args)
{
    CallLogger logger(m_Log, name);
    m_LastStatus.reset();
    if (!HasFunctionPtr(m_Functions[E], name)) return std::nullopt;
    m_LastStatus = Function<E>()(args...);
    return m_LastStatus;
}

// Passes the address of value after the call's own arguments, as the entry point's output
// parameter. Out is deduced from preset, so the preset must have exactly the type the function
// writes, hence -1L and not -1. The preset is returned when the entry point is missing or writes
// nothing; the status it returns is not looked at.
template <TavrinDllClass::EntryPoint E, typename Out, typename... Args>
Out TavrinDllClass::CallValue(const char* name, Out preset, Args... args)
{
    CallLogger logger(m_Log, name);
    Out value = preset;
    if (HasFunctionPtr(m_Functions[E], name)) Function<E>()(args..., &value);
    return value;
}

// Passes a local buffer and its size after the call's own arguments, then returns a copy, so the
// text stays valid across later calls. The status is dropped: a missing entry point and one that
// writes nothing both give an empty string.
template <TavrinDllClass::EntryPoint E, typename... Args>
std::string TavrinDllClass::CallText(const char* name, Args... args)
{
    CallLogger logger(m_Log, name);
    // Zeroed so that a call that writes nothing reads as empty text rather than stack contents.
    char buffer[kTextBufferSize] = {};
    if (!HasFunctionPtr(m_Functions[E], name)) return {};
    Function<E>()(args..., buffer, kTextBufferSize);
    // The bounded length keeps the read inside the buffer even if the library fills it without a
    // terminating zero.
    return std::string(buffer, ::strnlen(buffer, sizeof buffer));
}

// Status wrappers.
bool TavrinDllClass::DLLStartUp() { return IsZero(CallStatus<kDLLStartUp>("DLLStartUp")); }
// The bool wrappers in this group report true for status 0 only; any other status, or no call at
// all, gives false. The log shows whether the entry point was missing. SetTargetLogicalPocket and
// SetDriverOptionFileName follow rules of their own.
bool TavrinDllClass::DLLShutDown() { return IsZero(CallStatus<kDLLShutDown>("DLLShutDown")); }
bool TavrinDllClass::SetMsgHandler(TavrinMsgHandler handler) { return IsZero(CallStatus<kSetMsgHandler>("SetMsgHandler", handler)); }
bool TavrinDllClass::StartUp() { return IsZero(CallStatus<kStartUp>("StartUp")); }
bool TavrinDllClass::ShutDown() { return IsZero(CallStatus<kShutDown>("ShutDown")); }
bool TavrinDllClass::EnableOptions() { return IsZero(CallStatus<kEnableOptions>("EnableOptions")); }
bool TavrinDllClass::StartFeeding(long feedSource, long itemCount) { return IsZero(CallStatus<kStartFeeding>("StartFeeding", feedSource, itemCount)); }
bool TavrinDllClass::StopFeeding() { return IsZero(CallStatus<kStopFeeding>("StopFeeding")); }
bool TavrinDllClass::ClearTrack() { return IsZero(CallStatus<kClearTrack>("ClearTrack")); }
bool TavrinDllClass::SetTargetLogicalPocket(long pocket)
{
    const auto result = CallStatus<kSetTargetLogicalPocket>("SetTargetLogicalPocket", pocket);
    // A missing entry point counts as success here, so callers carry on without it. Status 0 is
    // true as well, and any other status, such as 3, is false.
    return !result || *result == 0;
}
bool TavrinDllClass::SetItemID(long id) { return IsZero(CallStatus<kSetItemID>("SetItemID", id)); }
bool TavrinDllClass::SetEncodeText(const char* text) { return IsZero(CallStatus<kSetEncodeText>("SetEncodeText", text)); }
bool TavrinDllClass::SetEndorseText(long a, long b, const char* text) { return IsZero(CallStatus<kSetEndorseText>("SetEndorseText", a, b, text)); }
bool TavrinDllClass::SetFixedEndorseText(long a, long b, const char* text) { return IsZero(CallStatus<kSetFixedEndorseText>("SetFixedEndorseText", a, b, text)); }
bool TavrinDllClass::SetStampNumber(long a, long b, long c) { return IsZero(CallStatus<kSetStampNumber>("SetStampNumber", a, b, c)); }
bool TavrinDllClass::SetMicrofilmText(const char* text) { return IsZero(CallStatus<kSetMicrofilmText>("SetMicrofilmText", text)); }
bool TavrinDllClass::SetMicrofilmBlipType(long type) { return IsZero(CallStatus<kSetMicrofilmBlipType>("SetMicrofilmBlipType", type)); }
bool TavrinDllClass::SetImageFileSetDirectory(const char* text) { return IsZero(CallStatus<kSetImageFileSetDirectory>("SetImageFileSetDirectory", text)); }
bool TavrinDllClass::SetImageFileSetHeaderText(const char* text) { return IsZero(CallStatus<kSetImageFileSetHeaderText>("SetImageFileSetHeaderText", text)); }
bool TavrinDllClass::SetImageFileSetName(const char* text) { return IsZero(CallStatus<kSetImageFileSetName>("SetImageFileSetName", text)); }
bool TavrinDllClass::SetImageFileSetItemText(const char* text) { return IsZero(CallStatus<kSetImageFileSetItemText>("SetImageFileSetItemText", text)); }
// Takes non-const pointers, so string literals do not convert; pass writable buffers.
bool TavrinDllClass::SetPassthroughProperty(char* name, char* value) { return IsZero(CallStatus<kSetPassthroughProperty>("SetPassthroughProperty", name, value)); }
bool TavrinDllClass::WriteLogDebugMessage(const char* text) { return IsZero(CallStatus<kWriteLogDebugMessage>("WriteLogDebugMessage", text)); }
bool TavrinDllClass::WriteLogErrorMessage(const char* text) { return IsZero(CallStatus<kWriteLogErrorMessage>("WriteLogErrorMessage", text)); }
bool TavrinDllClass::SetGenericOptionFileName(const char* path) { return IsZero(CallStatus<kSetGenericOptionFileName>("SetGenericOptionFileName", path)); }
bool TavrinDllClass::SetGenericOption(const char* section, const char* key, const char* value) { return IsZero(CallStatus<kSetGenericOption>("SetGenericOption", section, key, value)); }
bool TavrinDllClass::SetDriverOption(const char* section, const char* key, const char* value) { return IsZero(CallStatus<kSetDriverOption>("SetDriverOption", section, key, value)); }
bool TavrinDllClass::SetDriverOptionFileName(const char* path)
{
    const auto result = CallStatus<kSetDriverOptionFileName>("SetDriverOptionFileName", path);
    // The test is reversed for this entry point: status 1 gives true and 0 gives false. Wrapping
    // it in IsZero like its neighbours would swap success and failure. A missing entry point still
    // gives false.
    return result && *result != 0;
}
bool TavrinDllClass::SetFeedMode(long mode) { return IsZero(CallStatus<kSetFeedMode>("SetFeedMode", mode)); }
bool TavrinDllClass::SuspendItem() { return IsZero(CallStatus<kSuspendItem>("SuspendItem")); }
bool TavrinDllClass::ContinueItem() { return IsZero(CallStatus<kContinueItem>("ContinueItem")); }
bool TavrinDllClass::PrepareToChangeOptions() { return IsZero(CallStatus<kPrepareToChangeOptions>("PrepareToChangeOptions")); }
bool TavrinDllClass::SetRecoveryDisplayCodeLine(const char* text) { return IsZero(CallStatus<kSetRecoveryDisplayCodeLine>("SetRecoveryDisplayCodeLine", text)); }
bool TavrinDllClass::SetItemReference(long reference) { return IsZero(CallStatus<kSetItemReference>("SetItemReference", reference)); }
bool TavrinDllClass::EnableLogging(long enable) { return IsZero(CallStatus<kEnableLogging>("EnableLogging", enable)); }
bool TavrinDllClass::RemoveItem() { return IsZero(CallStatus<kRemoveItem>("RemoveItem")); }
bool TavrinDllClass::IQASetDocType(const char* type) { return IsZero(CallStatus<kIQASetDocType>("IQASetDocType", type)); }
bool TavrinDllClass::SaveImageToFile(long side, long colour, const char* path) { return IsZero(CallStatus<kSaveImageToFile>("SaveImageToFile", side, colour, path)); }
bool TavrinDllClass::SetImageFileSetItemBinData(const char* data, long length) { return IsZero(CallStatus<kSetImageFileSetItemBinData>("SetImageFileSetItemBinData", data, length)); }
// Fills the caller's own buffer instead of going through CallText, which would cut binary data at
// its first zero byte. The caller keeps ownership and must provide length bytes.
bool TavrinDllClass::GetImageFileSetItemBinData(char* data, long length) { return IsZero(CallStatus<kGetImageFileSetItemBinData>("GetImageFileSetItemBinData", data, length)); }
bool TavrinDllClass::SetEndorsementPosition(long a, long b) { return IsZero(CallStatus<kSetEndorsementPosition>("SetEndorsementPosition", a, b)); }
bool TavrinDllClass::SetTransportInfoFileName(const char* path) { return IsZero(CallStatus<kSetTransportInfoFileName>("SetTransportInfoFileName", path)); }
// Only exactly 1 is passed on as 1; 2 or -1 reaches the library as 0. SkipDefaultEventHandling, by
// contrast, passes its argument unchanged.
bool TavrinDllClass::DisableEvents(long disable) { return IsZero(CallStatus<kDisableEvents>("DisableEvents", disable == 1 ? 1L : 0L)); }
bool TavrinDllClass::SkipDefaultEventHandling(long skip) { return IsZero(CallStatus<kSkipDefaultEventHandling>("SkipDefaultEventHandling", skip)); }

// Value wrappers.
long TavrinDllClass::GetState() { return CallValue<kGetState>("GetState", -1L); }
// The preset is what callers see when no value was written: -1 here, but 0 in wrappers such as
// GetItemID, where a 0 may therefore also mean that no call was made.
long TavrinDllClass::GetItemFeedSource() { return CallValue<kGetItemFeedSource>("GetItemFeedSource", -1L); }
long TavrinDllClass::GetTargetLogicalPocket() { return CallValue<kGetTargetLogicalPocket>("GetTargetLogicalPocket", 0L); }
long TavrinDllClass::GetItemID() { return CallValue<kGetItemID>("GetItemID", 0L); }
long TavrinDllClass::GetStampNumber(long a) { return CallValue<kGetStampNumber>("GetStampNumber", 0L, a); }
long TavrinDllClass::GetMicrofilmBlipType() { return CallValue<kGetMicrofilmBlipType>("GetMicrofilmBlipType", 0L); }
long TavrinDllClass::GetFeedMode() { return CallValue<kGetFeedMode>("GetFeedMode", 0L); }
long TavrinDllClass::GetFinalPhysicalPocket() { return CallValue<kGetFinalPhysicalPocket>("GetFinalPhysicalPocket", 0L); }
long TavrinDllClass::GetItemState() { return CallValue<kGetItemState>("GetItemState", 0L); }
long TavrinDllClass::GetItemReference() { return CallValue<kGetItemReference>("GetItemReference", 0L); }
const unsigned char* TavrinDllClass::GetImageAddress(long side, long colour)
{
    // The cast makes CallValue deduce the pointer type the function writes; a bare nullptr would
    // deduce std::nullptr_t. The bytes are not copied here, and null comes back when the entry
    // point is missing. The length has to be asked for separately with GetImageByteCount, using
    // the same side and colour.
    return CallValue<kGetImageAddress>("GetImageAddress", static_cast<const unsigned char*>(nullptr), side, colour);
}
long TavrinDllClass::GetImageByteCount(long side, long colour) { return CallValue<kGetImageByteCount>("GetImageByteCount", 0L, side, colour); }
long TavrinDllClass::GetHandlingException() { return CallValue<kGetHandlingException>("GetHandlingException", 0L); }
long TavrinDllClass::GetExceptionType() { return CallValue<kGetExceptionType>("GetExceptionType", -1L); }
long TavrinDllClass::GetExceptionDevice() { return CallValue<kGetExceptionDevice>("GetExceptionDevice", -1L); }
long TavrinDllClass::GetTransportID() { return CallValue<kGetTransportID>("GetTransportID", 0L); }
long TavrinDllClass::IQAAnyTestFailed() { return CallValue<kIQAAnyTestFailed>("IQAAnyTestFailed", -1L); }
// Argument order is kept and the output pointer goes last, so the library sees (side, index, test,
// d, &value).
long TavrinDllClass::IQAGetTestResultValue(long side, long index, long test, long d) { return CallValue<kIQAGetTestResultValue>("IQAGetTestResultValue", -1L, side, index, test, d); }
long TavrinDllClass::IQAGetTestFailureCount(long side, long index, long test) { return CallValue<kIQAGetTestFailureCount>("IQAGetTestFailureCount", 0L, side, index, test); }
long TavrinDllClass::IQAGetTestFailureID(long side, long index, long test, long d) { return CallValue<kIQAGetTestFailureID>("IQAGetTestFailureID", -1L, side, index, test, d); }
long TavrinDllClass::IQAGetTestTime(long side, long index, long test) { return CallValue<kIQAGetTestTime>("IQAGetTestTime", 0L, side, index, test); }
long TavrinDllClass::GetItemsFed() { return CallValue<kGetItemsFed>("GetItemsFed", 0L); }
long TavrinDllClass::GetItemsRequested() { return CallValue<kGetItemsRequested>("GetItemsRequested", -1L); }
long TavrinDllClass::GetPreviousState() { return CallValue<kGetPreviousState>("GetPreviousState", -1L); }

// Text wrappers.
std::string TavrinDllClass::GetStateString() { return CallText<kGetStateString>("GetStateString"); }
// The library is called as (kind, buffer, kTextBufferSize); the wrappers below follow the same
// pattern with their own leading arguments.
std::string TavrinDllClass::GetMicrText(long kind) { return CallText<kGetMicrText>("GetMicrText", kind); }
std::string TavrinDllClass::GetOcrText(long kind) { return CallText<kGetOcrText>("GetOcrText", kind); }
std::string TavrinDllClass::GetEncodeText() { return CallText<kGetEncodeText>("GetEncodeText"); }
std::string TavrinDllClass::GetEndorseText(long a, long b) { return CallText<kGetEndorseText>("GetEndorseText", a, b); }
std::string TavrinDllClass::GetMicrofilmText() { return CallText<kGetMicrofilmText>("GetMicrofilmText"); }
std::string TavrinDllClass::GetImageFileSetDirectory() { return CallText<kGetImageFileSetDirectory>("GetImageFileSetDirectory"); }
std::string TavrinDllClass::GetImageFileSetHeaderText() { return CallText<kGetImageFileSetHeaderText>("GetImageFileSetHeaderText"); }
std::string TavrinDllClass::GetImageFileSetName() { return CallText<kGetImageFileSetName>("GetImageFileSetName"); }
std::string TavrinDllClass::GetImageFileSetItemText() { return CallText<kGetImageFileSetItemText>("GetImageFileSetItemText"); }
std::string TavrinDllClass::GetPassthroughProperty(const char* name) { return CallText<kGetPassthroughProperty>("GetPassthroughProperty", name); }
std::string TavrinDllClass::CallPassthroughMethod(const char* name) { return CallText<kCallPassthroughMethod>("CallPassthroughMethod", name); }
std::string TavrinDllClass::GetTransportInfo(const char* section, const char* key) { return CallText<kGetTransportInfo>("GetTransportInfo", section, key); }
std::string TavrinDllClass::GetGenericOptionFileName() { return CallText<kGetGenericOptionFileName>("GetGenericOptionFileName"); }
std::string TavrinDllClass::GetGenericOption(const char* section, const char* key) { return CallText<kGetGenericOption>("GetGenericOption", section, key); }
std::string TavrinDllClass::GetDriverOption(const char* section, const char* key) { return CallText<kGetDriverOption>("GetDriverOption", section, key); }
std::string TavrinDllClass::GetDriverOptionFileName() { return CallText<kGetDriverOptionFileName>("GetDriverOptionFileName"); }
std::string TavrinDllClass::IQAGetTestFailureText(long side, long index, long test, long d) { return CallText<kIQAGetTestFailureText>("IQAGetTestFailureText", side, index, test, d); }
std::string TavrinDllClass::GetVersion() { return CallText<kGetVersion>("GetVersion"); }
std::string TavrinDllClass::ReturnValueToString(long value) { return CallText<kReturnValueToString>("ReturnValueToString", value); }
std::string TavrinDllClass::GetPassThroughEventArgs() { return CallText<kGetPassThroughEventArgs>("GetPassThroughEventArgs"); }

// Sizes its buffer from the image's byte count instead of using CallText, whose fixed buffer would
// limit the text. It needs two entry points and checks both before calling either, so a library
// that lacks one is not called at all. An empty string stands for a missing entry point, a
// rejected count or no text.
std::string TavrinDllClass::GetImageBase64(long side, long colour)
{
    CallLogger logger(m_Log, "GetImageBase64");
    // The two checks log different labels, so an error line shows which of the two functions was
    // not found.
    if (!HasFunctionPtr(m_Functions[kGetImageBase64], "GetImageBase64:GetImageBase64()")) return {};
    if (!HasFunctionPtr(m_Functions[kGetImageByteCount], "GetImageBase64:GetImageByteCount()")) return {};

    // Stays 0 if the library writes no count; the size below then comes to 1, just enough for an
    // empty string.
    long n = 0;
    // Called through the table directly, as its address has already been checked; the
    // GetImageByteCount wrapper would check again and add its own pair of log lines.
    Function<kGetImageByteCount>()(side, colour, &n);
    // A negative or absurd count would overflow the size formula or exhaust memory.
    if (n < 0 || n > kMaxImageBytes) return {};
    // Four characters for each started group of 3 bytes, two more for each started run of 72
    // bytes, and one for the terminating zero. For n = 100 that is 34 * 4 + 2 * 2 + 1 = 141. Both
    // divisions round up, so a partial group still gets its full space.
    const long size = (n + 71) / 72 * 2 + (n + 2) / 3 * 4 + 1;
    // make_unique zeroes the array, so text the library does not write reads as empty, and the
    // memory is freed on every way out, even if building the string throws.
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
    Function<kGetImageBase64>()(side, colour, buffer.get(), size);
    // Copies up to the first zero and never beyond size, so the unused tail of the buffer is left
    // out.
    return std::string(buffer.get(), ::strnlen(buffer.get(), static_cast<std::size_t>(size)));
}

} // namespace HVX::TavrinConsole
