#include <iostream>
#include <string_view>
#include <vector>

#include "Tools/hvx-log-forward/ForwardRun.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return HVX::Forward::Run(args, std::cout, std::cerr);
}
