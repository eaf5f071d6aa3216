#pragma once

// The main log source: the log the scanner library writes, configured by
// HOME/Halvex/Logging/Tavrin/Tavrin.ini, section "Logging".

#include <cstdint>
#include <string>

#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"

namespace HVX::Logging::Sources {

struct MainSourceSettings {
    std::string name = "Tavrin";           // "Name": the segment's name and the snapshot prefix
    std::uint32_t numberOfRecords = 10000; // "NumberOfRecords", passed on unchecked
    std::uint32_t lengthOfRecord = 256;    // "LengthOfRecord", passed on unchecked
    bool autoLogToDisk = false;            // "AutoLogToDiskEnabled" ("true"/"false")
    std::string autoLogToDiskPath;         // "AutoLogToDiskPath", default HOME/Halvex/Logging/Logs
    std::string sharedGroup = "hvxlog";    // "SharedGroup": whose segments root writes besides its own
};

// Reads the settings afresh. Without a home folder (see HomeFolder) no file is read and the
// defaults apply, with disk logging off. Like every INI read, this creates an empty
// Tavrin.ini when the file is missing but its folder exists; it never creates a folder.
MainSourceSettings ReadMainSourceSettings();

} // namespace HVX::Logging::Sources

// Opens the main source on logger (constructed, not yet opened): Open with the settings'
// name and geometry as Global, else as Local; then switches automatic snapshots on (into
// the configured folder, prefixed with the log's name) or off, whether or not a segment
// was attached. Whether it attached shows in logger.m_Logger.IsAttached(); a fall back from a
// Global log that exists but cannot be opened, in logger.FallbackNotice(). Throws nothing and
// says nothing: why neither log could be had is in logger.OpenFailures(), for the program to tell.
// The logger keeps no reference to anything of this call.
void OpenSharedMemLoggingForTavrin(HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>& logger);

// As OpenSharedMemLoggingForTavrin, but leaves the automatic snapshots as the log's writers set
// them: for programs that only read or clear the log. Such a program that never writes
// (clears) a log it may not write sets SharedMemoryLogger::Use::Read on logger first: under
// root it then reads another user's log, and NotOursToWrite says that it may not be cleared. The schedule lives in the log's shared
// header, and a reader's own disk settings (another user's home, root's) would switch off or
// move the writers' one.
void OpenSharedMemLoggingForTavrinReader(HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>& logger);
