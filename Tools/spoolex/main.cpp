#include <iostream>
#include <string_view>
#include <vector>

#include "Tools/spoolex/SpoolexRun.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return HVX::Spoolex::Run(args, std::cout, std::cerr);
}
