#include <csignal>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Tools/spoolex/SpoolexRun.h"

int main(int argc, char** argv)
{
    // Past a file size limit (ulimit -f) a write then fails with EFBIG and is reported like a
    // full disk, naming the file; the signal's default would end the run without a word and
    // leave a partial file behind.
    ::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return HVX::Spoolex::Run(args, STDOUT_FILENO, STDERR_FILENO);
}
