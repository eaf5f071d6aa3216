#include "Util/FreeCores.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <thread>

namespace HVX::Util {

unsigned UsableCores()
{
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = std::clamp(static_cast<unsigned>(CPU_COUNT(&set)), 1u, cores);
    return cores;
}

unsigned FreeCoresFrom(std::string_view procStat, unsigned usable)
{
    usable = std::max(usable, 1u);
    constexpr std::string_view key = "\nprocs_running ";
    const std::size_t at = procStat.find(key);
    if (at == std::string_view::npos) return usable;
    const char* first = procStat.data() + at + key.size();
    const char* last = procStat.data() + procStat.size();
    unsigned long running = 0;
    const auto [end, error] = std::from_chars(first, last, running);
    if (error != std::errc() || end == first) return usable;
    // This thread is among the running ones; the rest hold a core each, wherever they run.
    const unsigned long others = running > 0 ? running - 1 : 0;
    return others >= usable ? 1u : static_cast<unsigned>(usable - others);
}

unsigned FreeCores()
{
    const unsigned usable = UsableCores();
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return usable;
    // The line sits after one "cpu" line per core and the interrupt counts, which can be long.
    std::string text(std::size_t{1} << 16, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
        if (text.size() > (std::size_t{16} << 20)) break;
    }
    ::close(fd);
    text.resize(used);
    return FreeCoresFrom(text, usable);
}

} // namespace HVX::Util
