// A scanner library that lacks Tavrin_DLLStartUp.
#include "ScannerInterface/TavrinInterface.h"

extern "C" {
__attribute__((visibility("default"))) long Tavrin_GetState(long* state)
{
    *state = 7;
    return 0;
}
}
