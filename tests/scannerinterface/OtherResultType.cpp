// Refused: every entry point answers a long status.
#include "ScannerInterface/TavrinInterface.h"

TAVRIN_API int Tavrin_StartUp() { return 0; }
