#include "Logging/SegmentHeaders/TavrinLoggingHeader.h"

#include "IniFile/IniFile.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

namespace HVX::Logging::Sources {

namespace {

MainSourceSettings ReadSettings()
{
    MainSourceSettings settings;
    const auto home = HomeFolder();
    if (!home) return settings;

    const HVX::IniFile::IniFile ini(*home + "/Halvex/Logging/Tavrin/Tavrin.ini");
    const std::string section = "Logging";
    settings.name = ini.GetString(section, "Name", settings.name);
    settings.autoLogToDiskPath = ini.GetString(section, "AutoLogToDiskPath", *home + "/Halvex/Logging/Logs");
    settings.numberOfRecords = static_cast<std::uint32_t>(ini.GetInt(section, "NumberOfRecords", 10000));
    settings.lengthOfRecord = static_cast<std::uint32_t>(ini.GetInt(section, "LengthOfRecord", 256));
    settings.autoLogToDisk = ini.GetBool(section, "AutoLogToDiskEnabled", false);
    settings.sharedGroup = ini.GetString(section, "SharedGroup", settings.sharedGroup);
    return settings;
}

} // namespace

MainSourceSettings ReadMainSourceSettings()
{
    MainSourceSettings settings = ReadSettings();
    // The product's own name is the machine's log: under test it takes the suffix like the
    // other fixed names. A name the settings choose is the test's own already.
    if (settings.name == MainSourceSettings{}.name) settings.name = FixedSegmentName(settings.name);
    return settings;
}

} // namespace HVX::Logging::Sources

void OpenSharedMemLoggingForTavrin(HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>& logger)
{
    const auto settings = HVX::Logging::Sources::ReadMainSourceSettings();
    logger.SetSharedGroup(settings.sharedGroup);
    // Whether it attached shows in the logger, and why not in its OpenFailures, for the program.
    static_cast<void>(logger.OpenGlobalElseLocal(settings.name.c_str(), settings.numberOfRecords, settings.lengthOfRecord));
    if (settings.autoLogToDisk)
        logger.m_Logger.SetLoggingToDisk(settings.autoLogToDiskPath.c_str(), settings.name.c_str());
    else
        logger.m_Logger.SetLoggingToDisk(nullptr, nullptr);
}

void OpenSharedMemLoggingForTavrinReader(HVX::Logging::SharedMemoryLogger<HVX::Logging::MemoryLogger>& logger)
{
    const auto settings = HVX::Logging::Sources::ReadMainSourceSettings();
    logger.SetSharedGroup(settings.sharedGroup);
    // Whether it attached shows in the logger, and why not in its OpenFailures, for the program.
    static_cast<void>(logger.OpenGlobalElseLocal(settings.name.c_str(), settings.numberOfRecords, settings.lengthOfRecord));
}
