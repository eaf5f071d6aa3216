#include <cstring>
#include <iostream>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "Logging/MemoryLogger/FormattedLineWriter.h"
#include "Tools/hvx-log-write/LogWriteRun.h"
#include "Util/AtomicFileWriter.h"

namespace {

// Standard output written through as each piece comes, keeping the first failed write's
// cause: a summary (or the help) that did not reach it is a failure of its own, or a script
// reading it would take silence for success.
class StandardOutput : public std::streambuf {
public:
    int Error() const { return m_Error; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* bytes, std::streamsize size) override
    {
        if (m_Error == 0) m_Error = HVX::Logging::WriteAllToFd(STDOUT_FILENO, bytes, static_cast<std::size_t>(size));
        return m_Error == 0 ? size : 0;
    }

private:
    int m_Error = 0;
};

} // namespace

int main(int argc, char** argv)
{
    HVX::Util::ReportWritesPastTheFileSizeLimit();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    StandardOutput output;
    std::ostream out(&output);
    const int status = HVX::Tools::LogWrite::Run(args, std::cin, out, std::cerr);
    if (output.Error() != 0) {
        std::cerr << "hvx-log-write: cannot write to standard output: " << std::generic_category().message(output.Error()) << '\n';
        return status == 0 ? 1 : status;
    }
    return status;
}
