// The tools under a file size limit (ulimit -f): a write past it must be reported like a full
// disk, naming what was not written, with exit status 1; not end the run without a word.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LogCatWorld.h"

using namespace hvxtest;

namespace {

class FileSizeLimitTest : public LogCatWorld {
protected:
    // The program as a user runs it from a shell: the limit in blocks of 512 bytes, its
    // standard output in Work()/out.txt.
    ProcessResult RunLimited(const std::string& program, std::vector<std::string> args, int blocks) const
    {
        args.insert(args.begin(), {"-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\" > out.txt", program});
        return RunProcess({"/bin/sh", args, Environment(), "", Work().string()});
    }
};

TEST_F(FileSizeLimitTest, AWritePastTheLimitIsReportedNamingTheFile)
{
    ASSERT_EQ(LogWrite({"--count", "200"}).exitCode, 0);
    std::filesystem::create_directories(Work() / "full");
    std::filesystem::create_directories(Work() / "limited");
    ASSERT_EQ(Spoolex({"-D=full/"}).exitCode, 0);

    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"spoolex dump", SPOOLEX_BINARY, {"-D=limited/", "-Clear"}, "spoolex: cannot write limited/Tavrin.log: File too large"},
        {"hvx-log-cat output", LOGCAT_BINARY, {"full/Tavrin.log"}, "hvx-log-cat: cannot write standard output: File too large"},
        {"hvx-log-write summary", LOGWRITE_BINARY, {"marker"}, "hvx-log-write: cannot write to standard output: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = RunLimited(c.program, c.args, c.program == LOGWRITE_BINARY ? 0 : 8);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The dump left no partial file, and the clear it refused kept the entries.
    EXPECT_TRUE(std::filesystem::is_empty(Work() / "limited"));
    EXPECT_NE(Spoolex({}).out.find("n=200"), std::string::npos);
}

} // namespace
