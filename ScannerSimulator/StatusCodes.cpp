/*
 * Maps a return value to a fixed English text through a single switch. The texts are string
 * literals, so the pointer handed out stays valid for the whole run and is not to be freed.
 */
#include "ScannerSimulator/StatusCodes.h"

namespace HVX::ScannerSimulator {

const char* StatusText(long status)
{
    switch (status) {
    case kSuccess: return "Success";
    case kNotStarted: return "Library not started";
    case kWrongState: return "Not allowed in the current state";
    case kBadArgument: return "Invalid argument";
    case kNoItem: return "No current item";
    case kNoImage: return "No image for this side and colour";
    case kFileError: return "File could not be written";
    case kBufferTooSmall: return "Buffer too small";
    case kNotSupported: return "Not supported by the simulator";
    default: return "Unknown return value";
    }
}

} // namespace HVX::ScannerSimulator
