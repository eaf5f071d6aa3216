#pragma once

// Where the log sources find their settings, and which names their fixed segments carry.
//
// Every program uses the product's fixed absolute paths and fixed segment names: they are the
// agreement with the processes that write the logs. The one
// seam, SetTestLocations, exists for tests: it roots those absolute paths in a temporary
// folder and appends a suffix to the fixed segment names, so a test never reads /Halvex or
// touches the machine's real remote and utility logs. It is a function, not an environment
// variable, so an installed program cannot be redirected by whoever starts it; only test
// builds call it (Tools/testing/TestLocationsFromEnvironment.cpp links it into test-only
// variants of the programs).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace HVX::Logging::Sources {

// The three logs a tool can be pointed at.
enum class Source { Main,
                    Remote,
                    Utility };

// "main", "remote" or "utility", as the tools' options and messages spell them.
const char* SourceName(Source source);

// Not thread-safe: call before any source is opened. An empty root means "/". The suffix is
// also given to the entry counter's names and to the main log's default name "Tavrin".
void SetTestLocations(std::string rootFolder, std::string fixedSegmentSuffix);

// absolutePath (which starts with "/") below the root folder; unchanged in programs.
std::string FixedPath(std::string_view absolutePath);

// A fixed segment name such as "TRMemVw", with the test suffix if one is set.
std::string FixedSegmentName(std::string_view name);

// The user's home folder for the main source's settings: HOME when it is set and not empty;
// HOME unset: the home of the user database entry of the process's user. No value when
// there is none, or HOME is set but empty (it names no folder): then no settings file is
// read and the defaults apply.
std::optional<std::string> HomeFolder();

// HomeFolder with its inputs passed in, for tests: homeVariable is HOME's value or null.
std::optional<std::string> ResolveHome(const char* homeVariable,
                                       const std::function<std::optional<std::string>()>& userDatabaseHome);

} // namespace HVX::Logging::Sources
