// Compiles: the export is declared as the header declares it.
#include "ScannerInterface/TavrinInterface.h"

TAVRIN_API long Tavrin_GetImageAddress(long, long, const unsigned char** address)
{
    *address = nullptr;
    return 0;
}
