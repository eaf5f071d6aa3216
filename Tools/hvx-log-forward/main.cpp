#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "Tools/hvx-log-forward/ForwardRun.h"
#include "Util/AtomicFileWriter.h"

int main(int argc, char** argv)
{
    HVX::Util::ReportWritesPastTheFileSizeLimit();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Only the help and the version go to standard output; one that does not arrive there
    // fails the run, as in the other tools.
    std::ostringstream out;
    const int status = HVX::Tools::LogForward::Run(args, out, std::cerr);
    const std::string text = out.str();
    if (const int error = HVX::Util::WriteAllToFd(STDOUT_FILENO, text.data(), text.size()); error != 0) {
        std::cerr << "hvx-log-forward: cannot write to standard output: " << std::generic_category().message(error) << '\n';
        return status == 0 ? 1 : status;
    }
    return status;
}
