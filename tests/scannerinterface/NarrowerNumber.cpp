// Refused: every number of the interface is a long.
#include "ScannerInterface/TavrinInterface.h"

TAVRIN_API long Tavrin_StartFeeding(int source, long count) { return source + count; }
