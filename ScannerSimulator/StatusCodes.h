#pragma once

// The simulated library's return values: 0 is success, everything else a reason.

namespace HVX::ScannerSimulator {

enum Status : long {
    kSuccess = 0,
    kNotStarted = 1,     // Tavrin_DLLStartUp has not been called
    kWrongState = 2,     // the call is not allowed in the current scanner state
    kBadArgument = 3,    // an argument is out of range or a required pointer is null
    kNoItem = 4,         // there is no current item
    kNoImage = 5,        // the current item has no image for that side and colour
    kFileError = 6,      // a file could not be written
    kBufferTooSmall = 7, // the caller's buffer cannot hold the whole answer
    kNotSupported = 8,   // the simulator does not offer this
};

// A readable text for a return value; unknown values get "Unknown return value".
const char* StatusText(long status);

} // namespace HVX::ScannerSimulator
