#pragma once

// The forwarder's position in each log, kept in one small file ("position" in the state
// folder) so that a restart goes on where the last run stopped. The file is replaced whole or
// not at all: written to a new temporary file beside it, flushed to disk,
// renamed over the old one, and the folder flushed too.
//
// Text format, one line per log: "<source> <name> <time stamp> <thread> <slot> <sequence>
// <digest> <count unreliable 0|1>", after a first line "hvx-log-forward-position 2" (files
// with "hvx-log-forward-position 1" and the first six fields still read). A position belongs
// to a log name: a log that is now called otherwise starts afresh.

#include <map>
#include <optional>
#include <string>

#include "Logging/RingFollower/RingFollower.h"

namespace HVX::Tools::LogForward {

struct KeptPosition {
    std::string logName;
    HVX::Logging::RingPosition position;
};

using PositionMap = std::map<std::string, KeptPosition>; // by source name

struct StateRead {
    PositionMap positions;
    std::string error; // a file that exists but cannot be read or is not ours
};

class ForwardState {
public:
    explicit ForwardState(std::string folder);

    // Creates the folder (mode 0700) when missing; removes temporary files a killed run left.
    // False with error set when the folder cannot be made or is not a folder.
    bool Prepare(std::string& error);
    // A missing file reads as no positions.
    StateRead Read() const;
    // Whole or nothing; false with error naming the file and the reason.
    bool Write(const PositionMap& positions, std::string& error) const;

    std::string FilePath() const { return m_Folder + "/position"; }

private:
    std::string m_Folder;
};

} // namespace HVX::Tools::LogForward
