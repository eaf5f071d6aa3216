#pragma once

#include <gtest/gtest.h>

// A home folder and log names of a test's own for the simulated scanner library: the main
// log's name comes from HOME/Halvex/Logging/Tavrin/Tavrin.ini, the remote log's fixed name
// gets a suffix and its settings path a root (through the library's test variant). Every
// segment is removed at the end.

#include "Logging/MemoryLogger/EncryptedMemoryLogger.h"
#include "Logging/MemoryLogger/MemoryLogger.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"
#include "Logging/SegmentHeaders/TavrinRemoteHeader.h"
#include "Logging/SharedMemoryLogger/SharedMemoryLogger.h"
#include "TestSegments.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace simulatortest {

class SimulatorTestHome {
public:
    SimulatorTestHome()
        : m_MainLog(hvxtest::UniqueLogName("SimulatorMain")), m_Suffix("_" + hvxtest::UniqueLogName("sim"))
    {
        const auto folder = m_Dir.Path() / "home" / "Halvex" / "Logging" / "Tavrin";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(m_Dir.Path() / "root");
        std::ofstream(folder / "Tavrin.ini") << "[Logging]\nName=" << m_MainLog << "\nNumberOfRecords=2000\n";
        m_Remover.AddLog(m_MainLog);
        m_Remover.AddLog("TRMemVw" + m_Suffix);
    }

    std::string Home() const { return (m_Dir.Path() / "home").string(); }
    std::string Root() const { return (m_Dir.Path() / "root").string(); }
    const std::string& Suffix() const { return m_Suffix; }
    const std::string& MainLog() const { return m_MainLog; }

    // For a library loaded into this process: HOME and the test variant's variables, and the
    // same locations for this process's own reading of the remote log.
    void ApplyToThisProcess() const
    {
        ::setenv("HOME", Home().c_str(), 1);
        ::setenv("HVX_TEST_ROOT", Root().c_str(), 1);
        ::setenv("HVX_TEST_SEGMENT_SUFFIX", m_Suffix.c_str(), 1);
        HVX::Logging::Sources::SetTestLocations(Root(), m_Suffix);
    }

    std::vector<std::string> MainLogTexts() const
    {
        HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger> log;
        EXPECT_TRUE(log.Open(m_MainLog.c_str(), 2000, 256, decltype(log)::Global)) << m_MainLog;
        return Texts(log.m_Logger);
    }

    std::size_t RemoteEntryCount() const
    {
        HVX::Logging::Sources::SetTestLocations(Root(), m_Suffix);
        HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger> log;
        EXPECT_TRUE(HVX::Logging::TavrinRemote::OpenSharedMemLoggingForTavrinRemote(log));
        return Texts(log.m_Logger).size();
    }

private:
    static std::vector<std::string> Texts(HVX::Logging::MemoryLogger& logger)
    {
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < logger.GetRecordCount(); ++i)
            if (logger.EntryHasData(i)) texts.push_back(logger.GetEntryDataByIndexFromOldest(static_cast<std::int32_t>(i)).text);
        return texts;
    }

    hvxtest::TempDir m_Dir;
    std::string m_MainLog;
    std::string m_Suffix;
    hvxtest::SegmentRemover m_Remover;
};

inline bool AnyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

} // namespace simulatortest
