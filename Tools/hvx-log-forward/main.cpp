#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "Tools/hvx-log-forward/ForwardRun.h"
#include "Util/AtomicFileWriter.h"

int main(int argc, char** argv)
{
    // Past a file size limit (ulimit -f) a write then fails with EFBIG and is reported like a
    // full disk, naming the file; the signal's default would end the run without a word and
    // leave a partial file behind.
    ::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Only the help and the version go to standard output; one that does not arrive there
    // fails the run, as in the other tools.
    std::ostringstream out;
    const int status = HVX::Forward::Run(args, out, std::cerr);
    const std::string text = out.str();
    if (const int error = HVX::Util::WriteAllToFd(STDOUT_FILENO, text.data(), text.size()); error != 0) {
        std::cerr << "hvx-log-forward: cannot write to standard output: " << std::strerror(error) << '\n';
        return status == 0 ? 1 : status;
    }
    return status;
}
