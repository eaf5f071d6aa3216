/*
 * Turns the Logging section of an ini file into settings and opens an encrypted log with them.
 * ReadEncryptedSourceSettings gathers the name, sizes, cipher values and group;
 * OpenEncryptedSource hands them to the logger and installs the cipher that MakeSourceCipher
 * builds. FillMemoryConstants copies out just the name and the two sizes.
 */
#include "Logging/SegmentHeaders/EncryptedSourceOpening.h"

#include "IniFile/IniFile.h"
#include "Logging/SegmentHeaders/LogSourceLocations.h"

namespace HVX::Logging::Sources {

EncryptedSourceSettings ReadEncryptedSourceSettings(std::string_view absoluteIniPath, std::string_view fixedName,
                                                    std::uint32_t defaultLength)
{
    const HVX::IniFile::IniFile ini(FixedPath(absoluteIniPath));
    const std::string section = "Logging";
    EncryptedSourceSettings settings;
    settings.name = FixedSegmentName(fixedName);
    settings.numberOfRecords = static_cast<std::uint32_t>(ini.GetInt(section, "NumberOfRecords", 10000));
    // GetInt works with signed 32-bit values, so the unsigned default is cast on the way in and
    // the result is cast back.
    settings.lengthOfRecord =
        static_cast<std::uint32_t>(ini.GetInt(section, "LengthOfRecord", static_cast<std::int32_t>(defaultLength)));
    settings.cipher = MakeCipherSettings(ini.GetString(section, "EncryptionKeyA", ""),
                                         ini.GetString(section, "EncryptionKeyB", ""),
                                         ini.GetString(section, "EncryptionChainBlock", ""));
    // Without a SharedGroup entry, the group that settings was constructed with stays.
    settings.sharedGroup = ini.GetString(section, "SharedGroup", settings.sharedGroup);
    return settings;
}

HVX::BlowFish::CBlowFish MakeSourceCipher(const CipherSettings& settings)
{
    // The high half goes first: 0x1122334455667788 gives 0x11223344 and then 0x55667788, the
    // second cast dropping the upper 32 bits.
    const HVX::BlowFish::SBlock chain(static_cast<std::uint32_t>(settings.chainBlock >> 32),
                                      static_cast<std::uint32_t>(settings.chainBlock));
    return HVX::BlowFish::CBlowFish(settings.key.data(), settings.key.size(), chain);
}

void OpenEncryptedSource(HVX::Logging::SharedMemoryLogger<HVX::Logging::EncryptedMemoryLogger>& logger,
                         const EncryptedSourceSettings& settings)
{
    logger.SetSharedGroup(settings.sharedGroup);
    // Whether it attached shows in the logger, and why not in its OpenFailures, for the program.
    static_cast<void>(logger.OpenGlobalElseLocal(settings.name.c_str(), settings.numberOfRecords, settings.lengthOfRecord));
    // The schedule lives in the log's header: a reader does not write another owner's log.
    if (logger.NotOursToWrite().empty()) logger.m_Logger.SetLoggingToDisk(nullptr, nullptr);
    // Done whatever the open gave, and for another owner's log too: unlike the disk schedule, the
    // cipher is also needed for reading.
    HVX::BlowFish::CBlowFish cipher = MakeSourceCipher(settings.cipher);
    logger.m_Logger.setEncrypter(cipher);
}

void FillMemoryConstants(const EncryptedSourceSettings& settings, std::string& name, std::uint32_t& numberOfRecords,
                         std::uint32_t& lengthOfRecord)
{
    name = settings.name;
    numberOfRecords = settings.numberOfRecords;
    lengthOfRecord = settings.lengthOfRecord;
}

} // namespace HVX::Logging::Sources
