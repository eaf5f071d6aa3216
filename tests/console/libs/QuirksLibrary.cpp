// A scanner library whose answers probe the binding's result conventions. The Test_ functions
// let a test see what the binding passed in.
#include "ScannerInterface/TavrinInterface.h"

#include <climits>
#include <cstring>

// C linkage keeps the names unmangled so that dlsym finds them, and default visibility exports
// them even when the build hides symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// These start values mean that the function was not called; a test can tell them from a value the
// binding passed in.
long g_LastDisableEvents = -99;
long g_LastBase64Size = -1;
} // namespace

EXPORT long Tavrin_DLLStartUp() { return 0; }
EXPORT long Tavrin_DLLShutDown() { return 0; }
EXPORT long Tavrin_StartUp() { return 3; }
EXPORT long Tavrin_SetDriverOptionFileName(const char*) { return 0; }
EXPORT long Tavrin_SetGenericOptionFileName(const char*) { return 0; }
EXPORT long Tavrin_SetTargetLogicalPocket(long pocket) { return pocket; }
EXPORT long Tavrin_DisableEvents(long value)
{
    g_LastDisableEvents = value;
    return 0;
}
// Reports success without writing the state, so the caller is left with whatever it put there
// before.
EXPORT long Tavrin_GetState(long*) { return 0; }
EXPORT long Tavrin_GetItemID(long* id)
{
    *id = 42;
    return 0;
}
EXPORT long Tavrin_GetStateString(char*, long) { return 0; }
// Fills the entire buffer and leaves no terminating zero, so the caller cannot rely on finding one
// within size.
EXPORT long Tavrin_GetVersion(char* buffer, long size)
{
    std::memset(buffer, 'v', static_cast<std::size_t>(size));
    return 0;
}
// Side 0 gives a usable count of 100, side 1 the largest long and any other side -1, all reported
// as success.
EXPORT long Tavrin_GetImageByteCount(long side, long, long* count)
{
    *count = side == 0 ? 100 : side == 1 ? LONG_MAX
                                         : -1;
    return 0;
}
EXPORT long Tavrin_GetImageBase64(long, long, char* buffer, long size)
{
    g_LastBase64Size = size;
    std::strcpy(buffer, "QUJD");
    return 0;
}

EXPORT long Test_LastDisableEvents() { return g_LastDisableEvents; }
EXPORT long Test_LastBase64Size() { return g_LastBase64Size; }
