#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace HVX::IniFile {

// The file-system calls an IniFile makes, gathered so that tests can make them fail.
// Reads and writes go through the stream that OpenReadWrite opened. Implementations must
// be usable from several threads at once if IniFile objects sharing them are.
class FileAccess {
public:
    virtual ~FileAccess() = default;

    // Opens an existing file for reading and writing in binary mode into stream (which must
    // be closed). True when the stream is open.
    [[nodiscard]] virtual bool OpenReadWrite(std::fstream& stream, const std::string& name) = 0;

    // Opens an existing file for reading only, in binary mode; used by the reading side when
    // the file may be read but not written (settings owned by another user).
    [[nodiscard]] virtual bool OpenReadOnly(std::fstream& stream, const std::string& name) = 0;

    // Creates name as an empty file when it is missing; an existing file is left as it is
    // (never truncated) and no directory is ever created. True when the call succeeded or
    // the name already exists.
    [[nodiscard]] virtual bool CreateIfMissing(const std::string& name) = 0;

    // Sets the length of the named file; true on success.
    [[nodiscard]] virtual bool Truncate(const std::string& name, std::int32_t length) = 0;

    // The process-wide implementation on the real file system; lives for the whole run.
    static FileAccess& System();
};

} // namespace HVX::IniFile
