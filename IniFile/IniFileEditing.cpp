#include "IniFile/IniFile.h"

#include "Util/StdString.h"

#include <limits>

namespace HVX::IniFile {

using HVX::Util::stdString::equalToNoCase;
using HVX::Util::stdString::trim;

namespace {

const char kLineEnd[] = "\r\n";

// Length of the whole file; leaves the read position undefined.
std::streamoff FileLength(std::istream& stream)
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    return stream.tellg();
}

// Where the line just read ends: behind its LF, or the end of the file for a last line
// without one (the stream reports no position once it has hit the end).
std::streamoff EndOfLineRead(std::istream& stream, std::streamoff fileLength)
{
    return stream.eof() ? fileLength : std::streamoff{stream.tellg()};
}

bool EndsWithLineFeed(std::istream& stream, std::streamoff fileLength)
{
    stream.clear();
    stream.seekg(fileLength - 1);
    return stream.get() == '\n';
}

} // namespace

bool IniFile::SetValue(std::string section, std::string key, const std::string& value)
{
    if (section.find_first_of("[]") != std::string::npos) return false;
    trim(section);
    trim(key);
    // An empty key would match the section's first keyless line (a blank or a comment).
    if (key.empty()) return false;
    const std::string keyLine = key + "=" + value + kLineEnd;

    std::fstream stream;
    if (!OpenFile(stream, true)) return false;
    const std::streamoff length = FileLength(stream);
    if (!Util::GetStreamIntoSection(stream, section)) return AppendSection(stream, section, keyLine);

    // A section line that is the last line without a line end gets one, so that the key
    // line is not joined to it.
    const bool sectionLineUnended = stream.eof();
    std::streamoff insertAt = sectionLineUnended ? length : std::streamoff{stream.tellg()};
    std::string line;
    while (!stream.eof()) {
        const std::streamoff lineStart = stream.tellg();
        if (!Util::getLineStayInSection(stream, line)) break;
        const bool lastUnended = stream.eof();
        const std::streamoff lineEnd = EndOfLineRead(stream, length);
        if (equalToNoCase(Util::GetKeyFromLine(line), key))
            return InsertAndResizeFile(stream, keyLine, lineStart, lineEnd);
        // Trailing CR-only blank lines and comments stay behind the new key; an unended last
        // line cannot have a line inserted behind it.
        if (!lastUnended && line != "\r" && !Util::LineIsCommentedOut(line)) insertAt = lineEnd;
    }
    return InsertAndResizeFile(stream, sectionLineUnended ? kLineEnd + keyLine : keyLine, insertAt, insertAt);
}

bool IniFile::AppendSection(std::fstream& stream, const std::string& section, const std::string& keyLine)
{
    const std::streamoff contentStart = [&] {
        stream.clear();
        return Util::skipBomIfPresent(stream) ? std::streamoff{3} : std::streamoff{0};
    }();
    const std::streamoff length = FileLength(stream);
    std::string text;
    // A last line without a line end must not run into the new section line.
    if (length > contentStart && !EndsWithLineFeed(stream, length)) text = kLineEnd;
    text += "[" + section + "]" + kLineEnd + keyLine;

    stream.clear();
    stream.seekp(0, std::ios::end);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.close();
    return !stream.fail();
}

bool IniFile::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    return SetValue(section, key, value);
}

bool IniFile::SetInt(const std::string& section, const std::string& key, std::int32_t value)
{
    return SetValue(section, key, std::to_string(value));
}

bool IniFile::SetInt64(const std::string& section, const std::string& key, std::int64_t value)
{
    return SetValue(section, key, std::to_string(value));
}

bool IniFile::SetUInt(const std::string& section, const std::string& key, std::uint32_t value)
{
    return SetValue(section, key, std::to_string(value));
}

bool IniFile::SetUInt64(const std::string& section, const std::string& key, std::uint64_t value)
{
    return SetValue(section, key, std::to_string(value));
}

bool IniFile::SetBool(const std::string& section, const std::string& key, bool value)
{
    return SetValue(section, key, value ? "true" : "false");
}

bool IniFile::RemoveKey(const std::string& section, const std::string& key)
{
    // An empty key would match the section's first keyless line (a blank or a comment).
    if (key.empty()) return false;
    std::fstream stream;
    if (!OpenFile(stream, false)) return false;
    const std::streamoff length = FileLength(stream);
    if (!Util::GetStreamIntoSection(stream, section) || stream.eof()) return false;

    std::streamoff start = stream.tellg();
    std::string line;
    while (Util::getLineStayInSection(stream, line)) {
        const std::streamoff lineEnd = EndOfLineRead(stream, length);
        if (equalToNoCase(Util::GetKeyFromLine(line), key)) return SnipAndResizeFile(stream, start, lineEnd);
        start = lineEnd;
    }
    return false;
}

bool IniFile::RemoveSection(const std::string& section)
{
    std::fstream stream;
    if (!OpenFile(stream, false)) return false;
    const std::streamoff contentStart = stream.tellg();
    const std::streamoff length = FileLength(stream);
    stream.seekg(contentStart);

    std::string line;
    while (!stream.eof()) {
        const std::streamoff lineStart = stream.tellg();
        if (!Util::getLineFromIStream(stream, line)) break;
        if (!Util::LineContainsSectionName(line, section)) continue;
        // The section's own lines, comments and blanks included, up to the next section line.
        std::streamoff end = EndOfLineRead(stream, length);
        while (Util::getLineStayInSection(stream, line)) end = EndOfLineRead(stream, length);
        return SnipAndResizeFile(stream, lineStart, end);
    }
    return false;
}

bool IniFile::InsertAndResizeFile(std::fstream& stream, const std::string& text, std::streamoff from,
                                  std::streamoff to)
{
    stream.clear();
    const std::int64_t newLength = Util::InsertIntoStream(stream, text, from, to);
    stream.close();
    // A failed write must not be followed by a resize, which would cut good bytes.
    if (newLength < 0 || stream.fail()) return false;
    return Resize(newLength);
}

bool IniFile::SnipAndResizeFile(std::fstream& stream, std::streamoff from, std::streamoff to)
{
    stream.clear();
    Util::SetWritePosition(stream, 0, 2);
    const std::streamoff length = Util::GetWritePosition(stream);
    const std::int64_t removed = Util::SnipFromStream(stream, from, to);
    stream.close();
    if (length < 0 || removed < 0 || stream.fail()) return false;
    return Resize(length - removed);
}

bool IniFile::Resize(std::int64_t length)
{
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return false;
    return m_Files->Truncate(m_FileName, static_cast<std::int32_t>(length));
}

} // namespace HVX::IniFile
