#pragma once

#include <gtest/gtest.h>

// Three logs of the test's own (main, remote, utility) under unique names, removed when the
// fixture ends, offered to the viewer as its log sources.

#include "LogViewer/Model/LogSources.h"
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"
#include "TestSegments.h"

#include <chrono>
#include <string>

namespace hvxtest {

class TestLogs final : public HVX::LogViewer::Model::LogSources {
public:
    static constexpr std::uint32_t kRecords = 1000;

    TestLogs()
        : m_Main(UniqueLogName("viewer_main")), m_Remote(UniqueLogName("viewer_remote")),
          m_Utility(UniqueLogName("viewer_utility"))
    {
        for (const auto* n : {&m_Main, &m_Remote, &m_Utility}) m_Remover.AddLog(*n);
    }

    void OpenMain(HVX::LogViewer::Model::MainLogger& logger) override
    {
        if (m_MainOpenable) {
            EXPECT_TRUE(logger.Open(m_Main.c_str(), kRecords, 256, HVX::LogViewer::Model::MainLogger::Global));
        }
    }
    // The enciphered logs get the cipher the product's sources install, not the logger's
    // default, as the programs that write them do.
    void OpenRemote(HVX::LogViewer::Model::EncryptedLogger& logger) override
    {
        EXPECT_TRUE(logger.Open(m_Remote.c_str(), kRecords, 256, HVX::LogViewer::Model::EncryptedLogger::Global));
        UseSourceCipher(logger.m_Logger);
    }
    void OpenUtility(HVX::LogViewer::Model::EncryptedLogger& logger) override
    {
        EXPECT_TRUE(logger.Open(m_Utility.c_str(), kRecords, 1024, HVX::LogViewer::Model::EncryptedLogger::Global));
        UseSourceCipher(logger.m_Logger);
    }
    // The built-in cipher of the remote and utility sources (no settings file).
    static void UseSourceCipher(HVX::Logging::EncryptedMemoryLogger& logger)
    {
        HVX::BlowFish::CBlowFish cipher =
            HVX::Logging::Sources::MakeSourceCipher(HVX::Logging::Sources::MakeCipherSettings("", "", ""));
        logger.setEncrypter(cipher);
    }
    std::shared_ptr<void> HoldForClearing() override { return nullptr; }

    // Writes one entry into the main log.
    void WriteMain(std::uint32_t type, const char* text, std::uint64_t threadId = 0x1f)
    {
        HVX::LogViewer::Model::MainLogger logger;
        OpenMain(logger);
        EXPECT_TRUE(logger.m_Logger.LogStr(Now(), type, threadId, 0, text));
    }
    void WriteRemote(const char* text) { Write(&TestLogs::OpenRemote, text); }
    void WriteUtility(const char* text) { Write(&TestLogs::OpenUtility, text); }

    // One entry with a chosen time stamp (microseconds since 1970) into the main log.
    void WriteMainAt(std::int64_t time, std::uint32_t type, const char* text, std::uint64_t threadId = 0x1f)
    {
        HVX::LogViewer::Model::MainLogger logger;
        OpenMain(logger);
        EXPECT_TRUE(logger.m_Logger.LogStr(At(time), type, threadId, 0, text));
    }
    // The same into the remote or utility log.
    void WriteEncryptedAt(void (TestLogs::*open)(HVX::LogViewer::Model::EncryptedLogger&), std::int64_t time,
                          std::uint32_t type, const char* text)
    {
        HVX::LogViewer::Model::EncryptedLogger logger;
        (this->*open)(logger);
        EXPECT_TRUE(logger.m_Logger.LogStr(At(time), type, 0x2a, 0, text));
    }
    static HVX::StringFormat::TimePoint At(std::int64_t time)
    {
        return HVX::StringFormat::TimePoint(std::chrono::microseconds(time));
    }

    // The number of entries a log holds.
    template <typename Logger>
    std::uint32_t EntryCount(void (TestLogs::*open)(Logger&))
    {
        Logger logger;
        (this->*open)(logger);
        std::uint32_t n = 0;
        for (std::uint32_t p = 0; p < logger.m_Logger.GetRecordCount(); ++p) n += logger.m_Logger.EntryHasData(p) ? 1 : 0;
        return n;
    }

    // The data segments' names, for writers other than ours.
    std::string MainSegment() const { return "Global\\" + m_Main; }
    std::string RemoteSegment() const { return "Global\\" + m_Remote; }

    // false: OpenMain attaches nothing, as when no writer has made the main log.
    void SetMainOpenable(bool openable) { m_MainOpenable = openable; }

    static HVX::StringFormat::TimePoint Now()
    {
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    }

private:
    void Write(void (TestLogs::*open)(HVX::LogViewer::Model::EncryptedLogger&), const char* text)
    {
        HVX::LogViewer::Model::EncryptedLogger logger;
        (this->*open)(logger);
        EXPECT_TRUE(logger.m_Logger.LogStr(Now(), 2, 0x2a, 0, text));
    }

    std::string m_Main;
    std::string m_Remote;
    std::string m_Utility;
    SegmentRemover m_Remover;
    bool m_MainOpenable = true;
};

} // namespace hvxtest
