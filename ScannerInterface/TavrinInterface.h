#pragma once

// The scanner library's C interface: every entry point the library exports, with its parameter
// and result types, declared once. The console's binding takes its function types from these
// declarations (it loads the library at run time and calls through them), and the simulated
// library and the test libraries include this header, so the compiler checks each of their
// exports against it.
//
// Conventions: every entry point returns a long status, 0 for success (SetDriverOptionFileName
// answers non-zero for success). Numbers are long; texts are NUL-terminated. Value entry
// points write their answer through the last parameter; text entry points write NUL-terminated
// text into the caller's buffer of the given size. The message handler may be called on any
// thread of the library's.

#if defined(__cplusplus)
#define TAVRIN_API extern "C" __attribute__((visibility("default")))
#else
#define TAVRIN_API extern __attribute__((visibility("default")))
#endif

// Receives the library's events: the event code and one data word.
typedef void (*TavrinMsgHandler)(long long code, unsigned long long data);

TAVRIN_API long Tavrin_DLLStartUp(void);
TAVRIN_API long Tavrin_DLLShutDown(void);
TAVRIN_API long Tavrin_SetMsgHandler(TavrinMsgHandler handler);
TAVRIN_API long Tavrin_GetState(long* state);
TAVRIN_API long Tavrin_GetStateString(char* buffer, long size);
TAVRIN_API long Tavrin_StartUp(void);
TAVRIN_API long Tavrin_ShutDown(void);
TAVRIN_API long Tavrin_EnableOptions(void);
TAVRIN_API long Tavrin_StartFeeding(long source, long count);
TAVRIN_API long Tavrin_StopFeeding(void);
TAVRIN_API long Tavrin_ClearTrack(void);
TAVRIN_API long Tavrin_GetItemFeedSource(long* source);
TAVRIN_API long Tavrin_SetTargetLogicalPocket(long pocket);
TAVRIN_API long Tavrin_GetTargetLogicalPocket(long* pocket);
TAVRIN_API long Tavrin_SetItemID(long id);
TAVRIN_API long Tavrin_GetItemID(long* id);
TAVRIN_API long Tavrin_GetMicrText(long kind, char* buffer, long size);
TAVRIN_API long Tavrin_GetOcrText(long kind, char* buffer, long size);
TAVRIN_API long Tavrin_SetEncodeText(const char* text);
TAVRIN_API long Tavrin_GetEncodeText(char* buffer, long size);
TAVRIN_API long Tavrin_SetEndorseText(long a, long b, const char* text);
TAVRIN_API long Tavrin_GetEndorseText(long a, long b, char* buffer, long size);
TAVRIN_API long Tavrin_SetFixedEndorseText(long a, long b, const char* text);
TAVRIN_API long Tavrin_SetStampNumber(long a, long b, long c);
TAVRIN_API long Tavrin_GetStampNumber(long a, long* out);
TAVRIN_API long Tavrin_SetMicrofilmText(const char* text);
TAVRIN_API long Tavrin_GetMicrofilmText(char* buffer, long size);
TAVRIN_API long Tavrin_SetMicrofilmBlipType(long type);
TAVRIN_API long Tavrin_GetMicrofilmBlipType(long* type);
TAVRIN_API long Tavrin_SetImageFileSetDirectory(const char* text);
TAVRIN_API long Tavrin_GetImageFileSetDirectory(char* buffer, long size);
TAVRIN_API long Tavrin_SetImageFileSetHeaderText(const char* text);
TAVRIN_API long Tavrin_GetImageFileSetHeaderText(char* buffer, long size);
TAVRIN_API long Tavrin_SetImageFileSetName(const char* text);
TAVRIN_API long Tavrin_GetImageFileSetName(char* buffer, long size);
TAVRIN_API long Tavrin_SetImageFileSetItemText(const char* text);
TAVRIN_API long Tavrin_GetImageFileSetItemText(char* buffer, long size);
TAVRIN_API long Tavrin_GetPassthroughProperty(const char* name, char* buffer, long size);
TAVRIN_API long Tavrin_SetPassthroughProperty(char* name, char* value);
TAVRIN_API long Tavrin_CallPassthroughMethod(const char* name, char* buffer, long size);
TAVRIN_API long Tavrin_WriteLogDebugMessage(const char* text);
TAVRIN_API long Tavrin_WriteLogErrorMessage(const char* text);
TAVRIN_API long Tavrin_GetTransportInfo(const char* section, const char* key, char* buffer, long size);
TAVRIN_API long Tavrin_SetGenericOptionFileName(const char* path);
TAVRIN_API long Tavrin_GetGenericOptionFileName(char* buffer, long size);
TAVRIN_API long Tavrin_SetGenericOption(const char* section, const char* key, const char* value);
TAVRIN_API long Tavrin_GetGenericOption(const char* section, const char* key, char* buffer, long size);
TAVRIN_API long Tavrin_SetDriverOption(const char* section, const char* key, const char* value);
TAVRIN_API long Tavrin_GetDriverOption(const char* section, const char* key, char* buffer, long size);
TAVRIN_API long Tavrin_SetDriverOptionFileName(const char* path);
TAVRIN_API long Tavrin_GetDriverOptionFileName(char* buffer, long size);
TAVRIN_API long Tavrin_SetFeedMode(long mode);
TAVRIN_API long Tavrin_GetFeedMode(long* mode);
TAVRIN_API long Tavrin_SuspendItem(void);
TAVRIN_API long Tavrin_ContinueItem(void);
TAVRIN_API long Tavrin_PrepareToChangeOptions(void);
TAVRIN_API long Tavrin_GetFinalPhysicalPocket(long* pocket);
TAVRIN_API long Tavrin_SetRecoveryDisplayCodeLine(const char* text);
TAVRIN_API long Tavrin_GetItemState(long* itemState);
TAVRIN_API long Tavrin_SetItemReference(long reference);
TAVRIN_API long Tavrin_GetItemReference(long* reference);
TAVRIN_API long Tavrin_EnableLogging(long enable);
TAVRIN_API long Tavrin_GetImageAddress(long side, long colour, const unsigned char** address);
TAVRIN_API long Tavrin_GetImageByteCount(long side, long colour, long* count);
TAVRIN_API long Tavrin_GetHandlingException(long* value);
TAVRIN_API long Tavrin_GetExceptionType(long* value);
TAVRIN_API long Tavrin_GetExceptionDevice(long* value);
TAVRIN_API long Tavrin_RemoveItem(void);
TAVRIN_API long Tavrin_GetTransportID(long* id);
TAVRIN_API long Tavrin_IQASetDocType(const char* type);
TAVRIN_API long Tavrin_IQAAnyTestFailed(long* any);
TAVRIN_API long Tavrin_IQAGetTestResultValue(long side, long index, long test, long d, long* value);
TAVRIN_API long Tavrin_IQAGetTestFailureCount(long side, long index, long test, long* count);
TAVRIN_API long Tavrin_IQAGetTestFailureID(long side, long index, long test, long d, long* id);
TAVRIN_API long Tavrin_IQAGetTestFailureText(long side, long index, long test, long d, char* buffer, long size);
TAVRIN_API long Tavrin_IQAGetTestTime(long side, long index, long test, long* milliseconds);
TAVRIN_API long Tavrin_GetImageBase64(long side, long colour, char* buffer, long size);
TAVRIN_API long Tavrin_SaveImageToFile(long side, long colour, const char* path);
TAVRIN_API long Tavrin_GetVersion(char* buffer, long size);
TAVRIN_API long Tavrin_SetImageFileSetItemBinData(const char* data, long length);
TAVRIN_API long Tavrin_GetImageFileSetItemBinData(char* data, long length);
TAVRIN_API long Tavrin_SetEndorsementPosition(long a, long b);
TAVRIN_API long Tavrin_SetTransportInfoFileName(const char* path);
TAVRIN_API long Tavrin_SaveLogToFile(const char* path);
TAVRIN_API long Tavrin_ReturnValueToString(long value, char* buffer, long size);
TAVRIN_API long Tavrin_DisableEvents(long disable);
TAVRIN_API long Tavrin_SkipDefaultEventHandling(long skip);
TAVRIN_API long Tavrin_GetItemsFed(long* count);
TAVRIN_API long Tavrin_GetItemsRequested(long* count);
TAVRIN_API long Tavrin_GetPreviousState(long* state);
TAVRIN_API long Tavrin_GetPassThroughEventArgs(char* buffer, long size);
