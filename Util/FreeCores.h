#pragma once

// How many threads a job should take on this machine now: the cores this process may run on
// (its affinity mask, so taskset and a container's limit count), less the threads of others
// that are running or waiting for a core at this moment. On a busy machine threads beyond the
// free cores only take turns with the others' and wait for each other's turn; fewer then
// finish sooner.

#include <string_view>

namespace HVX::Util {

// The cores this process may run on (at least 1).
unsigned UsableCores();
// The usable cores not taken by runnable threads of other processes now (at least 1, at most
// UsableCores()). Where the system does not tell (no /proc), all usable cores.
unsigned FreeCores();
// The part of FreeCores that reads the system's figure: procStat is the text of /proc/stat;
// its "procs_running" line counts the runnable threads, this one included. Exposed for tests.
unsigned FreeCoresFrom(std::string_view procStat, unsigned usable);

} // namespace HVX::Util
