#pragma once

// Byte-exact fixture files for the INI tests and a FileAccess whose calls can be made to fail.

#include "IniFile/PosixFileAccess.h"
#include "TestSegments.h"

#include <fstream>
#include <iterator>
#include <string>

namespace initest {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// LF line ends turned into CR LF.
inline std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline const std::string kBom = "\xEF\xBB\xBF";

// A temporary folder holding one INI file.
struct IniDir {
    hvxtest::TempDir dir;
    std::string path = dir.Str() + "/test.ini";

    std::string Write(const std::string& bytes)
    {
        WriteBytes(path, bytes);
        return path;
    }
    std::string Bytes() const { return ReadBytes(path); }
};

// The real file system with switches that make single calls fail.
class FaultyFiles : public HVX::IniFile::FileAccess {
public:
    int failOpens = 0; // the next this many opens fail
    bool failCreate = false;
    bool failTruncate = false;
    bool readOnly = false;  // opens succeed but every write fails
    bool denyWrite = false; // read-write opens fail as for a file of another user
    int truncates = 0;      // calls of Truncate

    bool OpenReadWrite(std::fstream& stream, const std::string& name) override
    {
        if (failOpens > 0) {
            --failOpens;
            return false;
        }
        if (denyWrite) return false;
        if (!readOnly) return m_Real.OpenReadWrite(stream, name);
        stream.open(name, std::ios::in | std::ios::binary);
        return stream.is_open();
    }
    bool OpenReadOnly(std::fstream& stream, const std::string& name) override
    {
        if (failOpens > 0) {
            --failOpens;
            return false;
        }
        return m_Real.OpenReadOnly(stream, name);
    }
    bool CreateIfMissing(const std::string& name) override { return !failCreate && m_Real.CreateIfMissing(name); }
    bool Truncate(const std::string& name, std::int32_t length) override
    {
        ++truncates;
        return !failTruncate && m_Real.Truncate(name, length);
    }

private:
    HVX::IniFile::PosixFileAccess m_Real;
};

} // namespace initest
