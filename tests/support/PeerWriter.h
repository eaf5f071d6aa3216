#pragma once

// Runs the tests' second writer of the log layout (tests/peerwriter) on a segment. A test
// that uses it compiles tests/tools/ProcessRunner.cpp and defines PEER_WRITER_BINARY.

#include <string>
#include <vector>

#include "ProcessRunner.h"

namespace hvxtest {

// args are the peer writer's options (see tests/peerwriter/PeerWriter.cpp); segment the data
// segment's name as opened ("Global\<log name>").
inline ProcessResult RunPeerWriter(const std::string& segment, std::vector<std::string> args)
{
    ProcessSetup how;
    how.program = PEER_WRITER_BINARY;
    args.push_back(segment);
    how.args = std::move(args);
    return RunProcess(how);
}

} // namespace hvxtest
