#pragma once

// The message handler the console registers with the scanner library, and the window it
// sends every event to.

#include <atomic>

namespace HVX::TavrinConsole {

class ZeraWindowController;

// Set when the controller is initialised; the controller clears it when it is destroyed.
extern std::atomic<ZeraWindowController*> globalMainWindow;

// Called by the library on any thread: carries (code, data) to the main thread, runs the
// controller's TavrinCallBack there and returns when it is done. Events with no window are
// dropped.
void globalTavrinCallBack(long long code, unsigned long long data);

// Text sinks of the console's own; nothing registers them with the library.
void TavrinOemLogStringCallback(const char* text);
void OutputDebugString(const char* text);

} // namespace HVX::TavrinConsole
