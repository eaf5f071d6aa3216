// A scanner library whose answers a test scripts through the Script_ functions, and which
// records every call it receives (one line each, arguments separated by blanks).
#include "ScannerInterface/TavrinInterface.h"

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// C linkage and default visibility let both the binding and the tests find these functions by
// their plain names.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Handler = void (*)(long long, unsigned long long);

// Borrows the bytes and never frees them. The default, a null address with count 0, stands for a
// slot without an image.
struct Image {
    const unsigned char* address = nullptr;
    long count = 0;
};

// Holds everything a test can script or read back, so that assigning a fresh Script resets it all.
// The defaults describe a scanner in state 0 with no handler, no images, no failures and saves
// that succeed.
struct Script {
    Handler handler = nullptr;
    long state = 0;
    std::string stateText = "ShutDown";
    std::string micr, ocr;
    // Keyed by side and colour, in that order.
    std::map<std::pair<long, long>, Image> images;
    // Keyed by side, index and test number; the value is the failure text. A key being present is
    // what makes the test count as failed.
    std::map<std::tuple<long, long, long>, std::string> failures;
    long saveStatus = 0;
    std::vector<std::string> calls;
    // Backs the pointer Script_Calls returns, which would otherwise point into a temporary.
    std::string joined;
};
Script g_Script;

void Record(const std::string& call) { g_Script.calls.push_back(call); }
std::string Num(long v) { return std::to_string(v); }
// Copies at most size - 1 characters and fills up with zeros when the text is shorter. The last
// byte of the buffer stays as the caller left it, and size has to be at least 1.
long Text(char* buffer, long size, const std::string& text)
{
    std::strncpy(buffer, text.c_str(), static_cast<std::size_t>(size - 1));
    return 0;
}

} // namespace

// One entry point a line.
// clang-format off
EXPORT long Tavrin_DLLStartUp() { Record("DLLStartUp"); return 0; }
EXPORT long Tavrin_DLLShutDown() { Record("DLLShutDown"); return 0; }
EXPORT long Tavrin_SetMsgHandler(Handler handler) { g_Script.handler = handler; return 0; }
// Queries for state, texts and images are not recorded, nor is setting the handler, so the
// controller may ask as often as it likes without changing the call lists tests compare.
EXPORT long Tavrin_GetState(long* state) { *state = g_Script.state; return 0; }
EXPORT long Tavrin_GetStateString(char* buffer, long size) { return Text(buffer, size, g_Script.stateText); }
EXPORT long Tavrin_StartUp() { Record("StartUp"); return 0; }
EXPORT long Tavrin_ShutDown() { Record("ShutDown"); return 0; }
EXPORT long Tavrin_EnableOptions() { Record("EnableOptions"); return 0; }
// Source 2 and count 12 are recorded as "StartFeeding 2 12".
EXPORT long Tavrin_StartFeeding(long source, long count) { Record("StartFeeding " + Num(source) + " " + Num(count)); return 0; }
EXPORT long Tavrin_StopFeeding() { Record("StopFeeding"); return 0; }
EXPORT long Tavrin_PrepareToChangeOptions() { Record("PrepareToChangeOptions"); return 0; }
EXPORT long Tavrin_SetFixedEndorseText(long a, long b, const char* text)
{
    Record("SetFixedEndorseText " + Num(a) + " " + Num(b) + " " + text);
    return 0;
}
EXPORT long Tavrin_IQAAnyTestFailed(long* any) { Record("IQAAnyTestFailed"); *any = g_Script.failures.empty() ? 0 : 1; return 0; }
// The fourth number shows up in the record but plays no part in the lookup; side, index and test
// alone decide the value.
EXPORT long Tavrin_IQAGetTestResultValue(long side, long index, long test, long d, long* value)
{
    Record("IQAGetTestResultValue " + Num(side) + " " + Num(index) + " " + Num(test) + " " + Num(d));
    *value = g_Script.failures.count({side, index, test}) ? 1 : 0;
    return 0;
}
EXPORT long Tavrin_IQAGetTestFailureText(long side, long index, long test, long, char* buffer, long size)
{
    const auto it = g_Script.failures.find({side, index, test});
    return Text(buffer, size, it != g_Script.failures.end() ? it->second : "");
}
EXPORT long Tavrin_WriteLogDebugMessage(const char* text) { Record(std::string("WriteLogDebugMessage ") + text); return 0; }
EXPORT long Tavrin_GetMicrText(long, char* buffer, long size) { return Text(buffer, size, g_Script.micr); }
EXPORT long Tavrin_GetOcrText(long, char* buffer, long size) { return Text(buffer, size, g_Script.ocr); }
// Looking up a slot nobody scripted creates a default entry, so the answer is a null address here
// and a count of 0 below, both with a success code.
EXPORT long Tavrin_GetImageAddress(long side, long colour, const unsigned char** address)
{
    *address = g_Script.images[{side, colour}].address;
    return 0;
}
EXPORT long Tavrin_GetImageByteCount(long side, long colour, long* count)
{
    *count = g_Script.images[{side, colour}].count;
    return 0;
}
// Writes no file; the path is only recorded. The scripted status answers every save until it is
// changed or reset.
EXPORT long Tavrin_SaveImageToFile(long side, long colour, const char* path)
{
    Record("SaveImageToFile " + Num(side) + " " + Num(colour) + " " + path);
    return g_Script.saveStatus;
}
EXPORT long Tavrin_ReturnValueToString(long value, char* buffer, long size)
{
    return Text(buffer, size, value == 6 ? "File could not be written" : "");
}

// Drops the handler as well, so events go nowhere until it is registered again. Use
// Script_ClearCalls to forget only the calls.
EXPORT void Script_Reset() { g_Script = Script(); }
EXPORT void Script_SetState(long state, const char* text)
{
    g_Script.state = state;
    g_Script.stateText = text;
}
EXPORT void Script_SetTexts(const char* micr, const char* ocr)
{
    g_Script.micr = micr;
    g_Script.ocr = ocr;
}
// The bytes stay the caller's and must stay valid while the console may read them.
EXPORT void Script_SetImage(long side, long colour, const unsigned char* address, long count)
{
    g_Script.images[{side, colour}] = {address, count};
}
EXPORT void Script_SetSaveStatus(long status) { g_Script.saveStatus = status; }
// One scripted failure is enough to make Tavrin_IQAAnyTestFailed answer 1.
EXPORT void Script_SetFailure(long side, long index, long test, const char* text) { g_Script.failures[{side, index, test}] = text; }
// Raises an event on the calling thread, as the library would.
EXPORT void Script_Raise(long long code, unsigned long long data)
{
    // Returns only when the handler does, so a test may check the results right afterwards.
    // Without a handler the event is dropped.
    if (g_Script.handler != nullptr) g_Script.handler(code, data);
}
// Joins the calls in the order received, each ended by a newline. The text stays valid until the
// next Script_Calls or Script_Reset, so copy it at once.
EXPORT const char* Script_Calls()
{
    g_Script.joined.clear();
    for (const auto& c : g_Script.calls) g_Script.joined += c + "\n";
    return g_Script.joined.c_str();
}
EXPORT void Script_ClearCalls() { g_Script.calls.clear(); }
// clang-format on
