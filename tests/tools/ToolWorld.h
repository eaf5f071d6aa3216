#pragma once

// A private world for running the tools end to end: a temporary HOME whose Tavrin.ini names
// a log of the test's own, a temporary root for the fixed settings paths, a suffix for the
// fixed remote and utility segment names, and a working folder. Every segment it names is
// unlinked at the end; nothing outside the temporary folder is touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Logging/SegmentHeaders/LogSourceLocations.h"
#include "ProcessRunner.h"
#include "TestSegments.h"

namespace hvxtest {

class ToolWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_MainName = UniqueLogName("hvxtool");
        m_Suffix = "_" + UniqueLogName("t");
        m_Remover.AddLog(m_MainName);
        m_Remover.AddLog("TRMemVw" + m_Suffix);
        m_Remover.AddLog("UMemVw" + m_Suffix);
        m_Remover.AddLog(DefaultMainName());
        m_Remover.Add("Global\\HvxLogEntryId" + m_Suffix);
        m_Remover.Add("HvxLogEntryId" + m_Suffix);
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(FixedRoot());
        std::filesystem::create_directories(Work());
        // The in-process side of a test sees the same locations as the programs.
        HVX::Logging::Sources::SetTestLocations(FixedRoot().string(), m_Suffix);
    }
    void TearDown() override { HVX::Logging::Sources::SetTestLocations("", ""); }

    std::filesystem::path Home() const { return m_Dir.Path() / "home"; }
    std::filesystem::path FixedRoot() const { return m_Dir.Path() / "root"; }
    std::filesystem::path Work() const { return m_Dir.Path() / "work"; }
    const std::string& MainName() const { return m_MainName; }
    std::string RemoteName() const { return "TRMemVw" + m_Suffix; }
    std::string UtilityName() const { return "UMemVw" + m_Suffix; }
    // The main log's name when no settings name one: the product's, with the suffix.
    std::string DefaultMainName() const { return "Tavrin" + m_Suffix; }

    static void WriteFile(const std::filesystem::path& path, const std::string& content)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path MainIni() const { return Home() / "Halvex/Logging/Tavrin/Tavrin.ini"; }
    std::filesystem::path RemoteIni() const { return FixedRoot() / "Halvex/Logging/TavrinRemote/TavrinRemoteLogging.ini"; }
    std::filesystem::path UtilityIni() const { return FixedRoot() / "Halvex/Logging/Default.ini"; }

    // Small logs (1000 records) of the test's own; extra lines go into section Logging.
    void WriteMainIni(const std::string& extra = "")
    {
        WriteFile(MainIni(), "[Logging]\nName=" + m_MainName + "\nNumberOfRecords=1000\n" + extra);
    }
    void WriteRemoteIni(const std::string& extra = "") { WriteFile(RemoteIni(), "[Logging]\nNumberOfRecords=1000\n" + extra); }
    void WriteUtilityIni(const std::string& extra = "") { WriteFile(UtilityIni(), "[Logging]\nNumberOfRecords=1000\n" + extra); }

    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", Home().string()},
                {"TZ", "UTC"},
                {"HVX_TEST_ROOT", FixedRoot().string()},
                {"HVX_TEST_SEGMENT_SUFFIX", m_Suffix},
                {"HVX_TEST_LOCK_WAIT_MS", "200"}};
    }

    ProcessResult Spoolex(const std::vector<std::string>& args) const
    {
        return RunProcess({SPOOLEX_BINARY, args, Environment(), "", Work().string()});
    }
    ProcessResult LogWrite(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunProcess({LOGWRITE_BINARY, args, Environment(), input, Work().string()});
    }

    // Every regular file below the working folder, as paths relative to it.
    std::vector<std::string> WorkFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Work()))
            if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), Work()).string());
        std::sort(files.begin(), files.end());
        return files;
    }

private:
    TempDir m_Dir;
    std::string m_MainName;
    std::string m_Suffix;
    SegmentRemover m_Remover;
};

} // namespace hvxtest
