// Refused: the message handler takes a long long code and an unsigned long long word.
#include "ScannerInterface/TavrinInterface.h"

TAVRIN_API long Tavrin_SetMsgHandler(void (*handler)(long, long)) { return handler != nullptr ? 0 : 1; }
