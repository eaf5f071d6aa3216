#pragma once

// The console's binding to the scanner library, loaded at run time.
//
// Every wrapper writes an entry and an exit line to the log stream, checks that the library
// and the entry point are present, calls it and turns its answer into a typed result. When the
// library or the entry point is missing the wrapper writes one error line and returns its
// default; nothing throws.
//
// Results: status wrappers return true exactly when the entry point returned 0 (false when
// missing), except SetTargetLogicalPocket (true when missing) and SetDriverOptionFileName (true
// on a non-zero return). Value wrappers return what the entry point wrote, preset to the default
// named beside each. Text wrappers return the text the entry point wrote into a zeroed buffer of
// kTextBufferSize bytes, up to its first zero byte or the buffer's end.
//
// Threads: no locks; every wrapper is meant to be called from one thread (the console's main
// thread). CallLogger::padding is one plain counter shared by all instances. The message handler
// may be called by the library on any thread.
//
// Ownership: the log stream's buffer must outlive the object. Image addresses belong to the
// library and are valid only as long as the library says (while event 14 is being handled).

#include "ScannerInterface/TavrinInterface.h"
#include "TavrinConsole/TavrinEntryPoints.h"

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace HVX::TavrinConsole {

class TavrinDllClass {
public:
    static constexpr long kTextBufferSize = 4097;
    // A byte count above this is not believed; GetImageBase64 then returns the empty text.
    static constexpr long kMaxImageBytes = 256L * 1024 * 1024;

    enum EntryPoint : std::size_t {
#define TAVRIN_ENUM(name) k##name,
        TAVRIN_ENTRY_POINTS(TAVRIN_ENUM)
#undef TAVRIN_ENUM
            kEntryPointCount
    };

    // Writes "->NAME called" indented by padding spaces and indents by 2; the destructor
    // unindents and writes "<-NAME returned". A null name prints as empty.
    class CallLogger {
    public:
        CallLogger(std::ostream& out, const char* name);
        ~CallLogger();
        CallLogger(const CallLogger&) = delete;
        CallLogger& operator=(const CallLogger&) = delete;

        static int padding;

    private:
        std::ostream m_Out;
        const char* m_Name;
    };

    TavrinDllClass(); // logs to standard output
    explicit TavrinDllClass(std::ostream& log);
    TavrinDllClass(const char* libraryDirectory, std::ostream& log);
    ~TavrinDllClass(); // DLLShutDown, then unload
    TavrinDllClass(const TavrinDllClass&) = delete;
    TavrinDllClass& operator=(const TavrinDllClass&) = delete;

    // Loads the library from the directory (empty or null: the loader's own search) when none
    // is loaded yet, resolves every entry point and calls DLLStartUp.
    void Initialize(const char* libraryDirectory);
    // The directory with a "/" appended when missing, then the library file name.
    static std::string LibraryPath(const char* libraryDirectory);

    bool GetFunctionAddress(void** slot, const char* name);
    bool HasFunctionPtr(void* address, const char* name);
    bool ApiLoaded() const { return m_Library != nullptr; }
    // Why the last load failed, in the loader's words (naming the file); empty after a load.
    const std::string& LoadError() const { return m_LoadError; }
    bool HasEntryPoint(EntryPoint entryPoint) const { return m_Library != nullptr && m_Functions[entryPoint] != nullptr; }
    // What the last status wrapper's entry point returned; empty when it or the library was
    // missing (or no status wrapper has been called).
    const std::optional<long>& LastStatus() const { return m_LastStatus; }
    // The exported name, "Tavrin_" and the entry point's own name.
    static const char* EntryPointName(EntryPoint entryPoint);
    void LogLine(const char* text);
    void LogMethodError(const char* name, const char* reason);

    // Status wrappers.
    bool DLLStartUp();
    bool DLLShutDown();
    bool SetMsgHandler(TavrinMsgHandler handler);
    bool StartUp();
    bool ShutDown();
    bool EnableOptions();
    bool StartFeeding(long feedSource, long itemCount);
    bool StopFeeding();
    bool ClearTrack();
    bool SetTargetLogicalPocket(long pocket); // true when missing
    bool SetItemID(long id);
    bool SetEncodeText(const char* text);
    bool SetEndorseText(long a, long b, const char* text);
    bool SetFixedEndorseText(long a, long b, const char* text);
    bool SetStampNumber(long a, long b, long c);
    bool SetMicrofilmText(const char* text);
    bool SetMicrofilmBlipType(long type);
    bool SetImageFileSetDirectory(const char* text);
    bool SetImageFileSetHeaderText(const char* text);
    bool SetImageFileSetName(const char* text);
    bool SetImageFileSetItemText(const char* text);
    bool SetPassthroughProperty(char* name, char* value);
    bool WriteLogDebugMessage(const char* text);
    bool WriteLogErrorMessage(const char* text);
    bool SetGenericOptionFileName(const char* path);
    bool SetGenericOption(const char* section, const char* key, const char* value);
    bool SetDriverOption(const char* section, const char* key, const char* value);
    bool SetDriverOptionFileName(const char* path); // true on a non-zero return
    bool SetFeedMode(long mode);
    bool SuspendItem();
    bool ContinueItem();
    bool PrepareToChangeOptions();
    bool SetRecoveryDisplayCodeLine(const char* text);
    bool SetItemReference(long reference);
    bool EnableLogging(long enable);
    bool RemoveItem();
    bool IQASetDocType(const char* type);
    bool SaveImageToFile(long side, long colour, const char* path);
    bool SetImageFileSetItemBinData(const char* data, long length);
    bool GetImageFileSetItemBinData(char* data, long length);
    bool SetEndorsementPosition(long a, long b);
    bool SetTransportInfoFileName(const char* path);
    bool DisableEvents(long disable); // passes 1 when disable == 1, else 0
    bool SkipDefaultEventHandling(long skip);

    // Value wrappers, with their defaults.
    long GetState();                                                      // -1
    long GetItemFeedSource();                                             // -1
    long GetTargetLogicalPocket();                                        // 0
    long GetItemID();                                                     // 0
    long GetStampNumber(long a);                                          // 0
    long GetMicrofilmBlipType();                                          // 0
    long GetFeedMode();                                                   // 0
    long GetFinalPhysicalPocket();                                        // 0
    long GetItemState();                                                  // 0
    long GetItemReference();                                              // 0
    const unsigned char* GetImageAddress(long side, long colour);         // null
    long GetImageByteCount(long side, long colour);                       // 0
    long GetHandlingException();                                          // 0
    long GetExceptionType();                                              // -1
    long GetExceptionDevice();                                            // -1
    long GetTransportID();                                                // 0
    long IQAAnyTestFailed();                                              // -1
    long IQAGetTestResultValue(long side, long index, long test, long d); // -1
    long IQAGetTestFailureCount(long side, long index, long test);        // 0
    long IQAGetTestFailureID(long side, long index, long test, long d);   // -1
    long IQAGetTestTime(long side, long index, long test);                // 0
    long GetItemsFed();                                                   // 0
    long GetItemsRequested();                                             // -1
    long GetPreviousState();                                              // -1

    // Text wrappers.
    std::string GetStateString();
    std::string GetMicrText(long kind);
    std::string GetOcrText(long kind);
    std::string GetEncodeText();
    std::string GetEndorseText(long a, long b);
    std::string GetMicrofilmText();
    std::string GetImageFileSetDirectory();
    std::string GetImageFileSetHeaderText();
    std::string GetImageFileSetName();
    std::string GetImageFileSetItemText();
    std::string GetPassthroughProperty(const char* name);
    std::string CallPassthroughMethod(const char* name);
    std::string GetTransportInfo(const char* section, const char* key);
    std::string GetGenericOptionFileName();
    std::string GetGenericOption(const char* section, const char* key);
    std::string GetDriverOption(const char* section, const char* key);
    std::string GetDriverOptionFileName();
    std::string IQAGetTestFailureText(long side, long index, long test, long d);
    std::string GetVersion();
    std::string ReturnValueToString(long value);
    std::string GetPassThroughEventArgs();

    // The image as Base64 text in a buffer sized from GetImageByteCount; empty when either
    // entry point is missing or the count is not believable.
    std::string GetImageBase64(long side, long colour);

private:
    // Each calls entry point E through its type in TavrinInterface.h, so the arguments are
    // converted to the declared parameter types whatever the call site passes.
    // The entry point's return value; empty when the library or the entry point is missing.
    template <EntryPoint E, typename... Args>
    std::optional<long> CallStatus(const char* name, Args... args);
    template <EntryPoint E, typename Out, typename... Args>
    Out CallValue(const char* name, Out preset, Args... args);
    template <EntryPoint E, typename... Args>
    std::string CallText(const char* name, Args... args);
    // Entry point E as its declared function type; null when not resolved.
    template <EntryPoint E>
    auto Function() const;

    std::array<void*, kEntryPointCount> m_Functions{};
    void* m_Library = nullptr;
    std::string m_LoadError;
    std::optional<long> m_LastStatus;
    std::ostream m_Log;
};

} // namespace HVX::TavrinConsole
