#pragma once

// The scanner library's exported names, without their "Tavrin_" prefix, in the order in which
// the binding resolves them and keeps them in its table. Their types are declared in
// ScannerInterface/TavrinInterface.h; the binding does not compile when a name lacks one.
// clang-format off
#define TAVRIN_ENTRY_POINTS(X)                                                                    \
    X(DLLStartUp) X(DLLShutDown) X(SetMsgHandler) X(GetState) X(GetStateString) X(StartUp)        \
    X(ShutDown) X(EnableOptions) X(StartFeeding) X(StopFeeding) X(ClearTrack)                     \
    X(GetItemFeedSource) X(SetTargetLogicalPocket) X(GetTargetLogicalPocket) X(SetItemID)         \
    X(GetItemID) X(GetMicrText) X(GetOcrText) X(SetEncodeText) X(GetEncodeText)                   \
    X(SetEndorseText) X(GetEndorseText) X(SetFixedEndorseText) X(SetStampNumber)                  \
    X(GetStampNumber) X(SetMicrofilmText) X(GetMicrofilmText) X(SetMicrofilmBlipType)             \
    X(GetMicrofilmBlipType) X(SetImageFileSetDirectory) X(GetImageFileSetDirectory)               \
    X(SetImageFileSetHeaderText) X(GetImageFileSetHeaderText) X(SetImageFileSetName)              \
    X(GetImageFileSetName) X(SetImageFileSetItemText) X(GetImageFileSetItemText)                  \
    X(GetPassthroughProperty) X(SetPassthroughProperty) X(CallPassthroughMethod)                  \
    X(WriteLogDebugMessage) X(WriteLogErrorMessage) X(GetTransportInfo)                           \
    X(SetGenericOptionFileName) X(GetGenericOptionFileName) X(SetGenericOption)                   \
    X(GetGenericOption) X(SetDriverOption) X(GetDriverOption) X(SetDriverOptionFileName)          \
    X(GetDriverOptionFileName) X(SetFeedMode) X(GetFeedMode) X(SuspendItem) X(ContinueItem)       \
    X(PrepareToChangeOptions) X(GetFinalPhysicalPocket) X(SetRecoveryDisplayCodeLine)             \
    X(GetItemState) X(SetItemReference) X(GetItemReference) X(EnableLogging)                      \
    X(GetImageAddress) X(GetImageByteCount) X(GetHandlingException) X(GetExceptionType)           \
    X(GetExceptionDevice) X(RemoveItem) X(GetTransportID) X(IQASetDocType) X(IQAAnyTestFailed)    \
    X(IQAGetTestResultValue) X(IQAGetTestFailureCount) X(IQAGetTestFailureID)                     \
    X(IQAGetTestFailureText) X(IQAGetTestTime) X(GetImageBase64) X(SaveImageToFile)               \
    X(GetVersion) X(SetImageFileSetItemBinData) X(GetImageFileSetItemBinData)                     \
    X(SetEndorsementPosition) X(SetTransportInfoFileName) X(SaveLogToFile)                        \
    X(ReturnValueToString) X(DisableEvents) X(SkipDefaultEventHandling) X(GetItemsFed)            \
    X(GetItemsRequested) X(GetPreviousState) X(GetPassThroughEventArgs)
// clang-format on
