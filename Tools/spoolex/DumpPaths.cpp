#include "Tools/spoolex/DumpPaths.h"

namespace HVX::Tools::Spoolex {

DumpPaths MakeDumpPaths(const std::string& dumpPath)
{
    std::string directory;
    std::string mainName = "Tavrin.log";
    const auto slash = dumpPath.rfind('/');
    if (slash != std::string::npos) {
        directory = dumpPath.substr(0, slash + 1);
        // "a/b" gives "b"; "a/" gives an empty rest.
        std::string rest = dumpPath.substr(slash + 1);
        if (!rest.empty()) mainName = std::move(rest);
    }
    return {directory + mainName, directory + "TavrinRemote.log"};
}

} // namespace HVX::Tools::Spoolex
