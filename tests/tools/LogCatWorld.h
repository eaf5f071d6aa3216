#pragma once

// ToolWorld with hvx-log-cat: the three logs' settings written, runs it, and builds log files of
// the test's own (with the reader's Line and Unit).

#include <string>
#include <vector>

#include "../logfiles/LogFileBytes.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "ToolWorld.h"

namespace hvxtest {

class LogCatWorld : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        WriteMainIni();
        WriteRemoteIni();
        WriteUtilityIni();
    }

    ProcessResult LogCat(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunProcess({LOGCAT_BINARY, args, Environment(), input, Work().string()});
    }

    // The built-in key of the remote and utility logs.
    static HVX::BlowFish::CBlowFish SourceCipher(const std::string& a = "", const std::string& b = "")
    {
        namespace S = HVX::Logging::Sources;
        return S::MakeSourceCipher(S::MakeCipherSettings(a, b, ""));
    }
};

} // namespace hvxtest
