// Feeds the spoolex argument scan with arbitrary command lines: the input is split into
// arguments at NUL bytes, as the kernel hands them over. Checks what must hold for any input.

#include "Tools/spoolex/DumpPaths.h"
#include "Tools/spoolex/SpoolexArguments.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    std::ostringstream out;
    const HVX::Tools::Spoolex::Request request = HVX::Tools::Spoolex::ScanArguments(args, out);

    bool anyNonEmpty = false;
    for (auto a : args) anyNonEmpty = anyNonEmpty || !a.empty();
    if (request.print == anyNonEmpty) std::abort();
    if (!request.dump && !request.dumpPath.empty()) std::abort();
    if (!request.print && out.str().empty() && !request.dump) std::abort(); // every other rule prints

    const auto paths = HVX::Tools::Spoolex::MakeDumpPaths(request.dumpPath);
    if (paths.remoteFile.size() < 16 || paths.remoteFile.compare(paths.remoteFile.size() - 16, 16, "TavrinRemote.log") != 0)
        std::abort();
    if (paths.mainFile.empty()) std::abort();
    return 0;
}
