#include "TavrinConsole/TavrinCallBack.h"

#include "TavrinConsole/ZeraWindowController.h"

#include <iostream>

namespace HVX::TavrinConsole {

std::atomic<ZeraWindowController*> globalMainWindow{nullptr};

void globalTavrinCallBack(long long code, unsigned long long data)
{
    // Read once, so the null test and the captured pointer agree even if the global changes
    // meanwhile.
    ZeraWindowController* window = globalMainWindow;
    if (window == nullptr) return;
    window->Hop().Deliver([window, code, data] { window->TavrinCallBack(code, data); });
}

void TavrinOemLogStringCallback(const char* text)
{
    if (text != nullptr) std::cout << text << std::endl;
}

void OutputDebugString(const char* text)
{
    if (text != nullptr) std::cout << "DCC: " << text << std::endl;
}

} // namespace HVX::TavrinConsole
