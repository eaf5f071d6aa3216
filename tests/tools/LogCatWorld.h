#pragma once

// ToolWorld with hvx-log-cat: runs it, and builds log files of the test's own.

#include <cstring>
#include <string>
#include <vector>

#include "BlowFish/BlowFish.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "ToolWorld.h"

namespace hvxtest {

class LogCatWorld : public ToolWorld {
protected:
    ProcessResult LogCat(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunProcess({LOGCAT_BINARY, args, Environment(), input, Work().string()});
    }

    // A formatted line with thread 0x1f.
    static std::string Line(const std::string& time, std::uint32_t type, const std::string& text, int indent = 0)
    {
        char head[80];
        std::snprintf(head, sizeof head, "%s %010u 0x%016llx ", time.c_str(), type, 0x1fULL);
        return head + std::string(2 * static_cast<std::size_t>(indent), ' ') + text + "\n";
    }

    // The built-in key of the remote and utility logs.
    static HVX::BlowFish::CBlowFish SourceCipher(const std::string& a = "", const std::string& b = "")
    {
        namespace S = HVX::Logging::Sources;
        return S::MakeSourceCipher(S::MakeCipherSettings(a, b, ""));
    }

    // One output unit of line, as the encrypted logger writes it.
    static std::string Unit(const HVX::BlowFish::CBlowFish& cipher, const std::string& line)
    {
        std::vector<unsigned char> clear(line.begin(), line.end());
        clear.push_back(0);
        clear.resize((clear.size() + 7) / 8 * 8, 0);
        cipher.Encrypt(clear.data(), clear.size());
        const auto length = static_cast<std::uint16_t>(clear.size());
        std::string unit(2, '\0');
        std::memcpy(unit.data(), &length, 2);
        unit.append(clear.begin(), clear.end());
        return unit + "\n";
    }
};

} // namespace hvxtest
