#pragma once

// Where a dump writes the two logs, derived from the dump path given with "-D=".

#include <string>

namespace HVX::Tools::Spoolex {

struct DumpPaths {
    std::string mainFile;   // the main log's formatted lines
    std::string remoteFile; // the remote log's enciphered output units
};

// The directory part is dumpPath up to and including its last "/" (empty when it has
// none); a non-empty rest after that "/" replaces "Tavrin.log" as the main file's name.
// A value without any "/" is ignored. Paths stay relative when dumpPath is.
DumpPaths MakeDumpPaths(const std::string& dumpPath);

} // namespace HVX::Tools::Spoolex
