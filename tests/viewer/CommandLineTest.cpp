// The viewer's command line, read in the tools' grammar: what starts the window with which
// files, and what ends at once with help, version or a message.

#include "LogViewer/App/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using HVX::LogViewer::App::CommandLine::Read;

TEST(ViewerCommandLineReading, AcceptedAndRefusedCommandLines)
{
    constexpr int kRuns = -1; // no answer: the window starts
    const struct {
        QStringList arguments;
        int status;
        QStringList files; // when it runs
        const char* said;  // the start of what it prints (standard output, else standard error)
    } cases[] = {
        {{}, kRuns, {}, ""},
        {{"a.log", "site.zip"}, kRuns, {"a.log", "site.zip"}, ""},
        {{"-"}, kRuns, {"-"}, ""},
        {{"--", "-odd.log", "--help"}, kRuns, {"-odd.log", "--help"}, ""},
        {{"a.log", "--", "-v"}, kRuns, {"a.log", "-v"}, ""},
        {{"--help"}, 0, {}, "Usage: HVX-Log-Viewer [OPTION]... [FILE]..."},
        {{"-h"}, 0, {}, "Usage: HVX-Log-Viewer"},
        {{"a.log", "--help"}, 0, {}, "Usage: HVX-Log-Viewer"}, // options anywhere
        {{"--version"}, 0, {}, "HVX-Log-Viewer " HVX_VERSION "\n"},
        {{"-v"}, 0, {}, "HVX-Log-Viewer " HVX_VERSION "\n"},
        {{"-hv"}, 0, {}, "Usage: HVX-Log-Viewer"}, // grouped; help first
        {{"--no-such-option"}, 2, {}, "HVX-Log-Viewer: unknown option --no-such-option\nTry 'HVX-Log-Viewer --help'.\n"},
        {{"-x", "a.log"}, 2, {}, "HVX-Log-Viewer: unknown option -x\n"},
        {{"--vers"}, 2, {}, "HVX-Log-Viewer: unknown option --vers\n"}, // never abbreviated
        {{"--help=yes"}, 2, {}, "HVX-Log-Viewer: --help takes no value\n"},
        {{"--bad", "--help"}, 2, {}, "HVX-Log-Viewer: unknown option --bad\n"}, // a wrong line wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto outcome = Read(c.arguments);
        if (c.status == kRuns) {
            EXPECT_FALSE(outcome.answer.has_value());
            EXPECT_EQ(outcome.files, c.files);
            continue;
        }
        ASSERT_TRUE(outcome.answer.has_value());
        EXPECT_EQ(outcome.answer->status, c.status);
        const std::string& said = c.status == 0 ? outcome.answer->out : outcome.answer->err;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_EQ(c.status == 0 ? outcome.answer->err : outcome.answer->out, "");
    }
}

} // namespace
