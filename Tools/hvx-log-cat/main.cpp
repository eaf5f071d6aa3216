/*
 * Passes the arguments after the program name to Run, with standard output as a descriptor, and
 * exits with its status.
 */
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "Tools/hvx-log-cat/CatRun.h"
#include "Util/AtomicFileWriter.h"

int main(int argc, char** argv)
{
    HVX::Util::ReportWritesPastTheFileSizeLimit();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return HVX::Tools::LogCat::Run(args, STDOUT_FILENO, std::cerr);
}
