#include <string_view>
#include <vector>

#include <unistd.h>

#include "Tools/spoolex/SpoolexRun.h"
#include "Util/AtomicFileWriter.h"

int main(int argc, char** argv)
{
    HVX::Util::ReportWritesPastTheFileSizeLimit();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return HVX::Tools::Spoolex::Run(args, STDOUT_FILENO, STDERR_FILENO);
}
