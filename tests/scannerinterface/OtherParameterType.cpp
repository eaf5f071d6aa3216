// Refused: the image address is handed out as a pointer to const bytes.
#include "ScannerInterface/TavrinInterface.h"

TAVRIN_API long Tavrin_GetImageAddress(long, long, unsigned char** address)
{
    *address = nullptr;
    return 0;
}
