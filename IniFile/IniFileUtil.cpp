/*
 * Reads settings text line by line and replaces byte ranges in it. Lookups place the stream behind
 * a section line with GetStreamIntoSection, then take lines through getLineStayInSection and split
 * them at the first equals sign. InsertIntoStream and SnipFromStream both go through ReplaceRange,
 * which rewrites the bytes behind the change but cannot shorten the stream, so a caller has to cut
 * the file to its new length afterwards.
 */
#include "IniFile/IniFile.h"

#include "Util/StdString.h"

#include <istream>
#include <ostream>

namespace HVX::IniFile {

using HVX::Util::stdString::equalToNoCase;
using HVX::Util::stdString::isWhitespace;
using HVX::Util::stdString::trim;

namespace {

// Gives line.size() for a blank or empty line, so a caller must test the result before using it as
// an index.
std::size_t FirstNonWhitespace(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && isWhitespace(line[i])) ++i;
    return i;
}

// Leaves dir untouched and returns false for an origin outside 0 to 2; the two position setters
// then do not move.
bool ToSeekDir(int origin, std::ios::seekdir& dir)
{
    switch (origin) {
    case 0: dir = std::ios::beg; return true;
    case 1: dir = std::ios::cur; return true;
    case 2: dir = std::ios::end; return true;
    default: return false;
    }
}

// Replaces [from, to) of the content by text; the new content length or -1.
std::int64_t ReplaceRange(std::iostream& stream, const std::string& text, std::streamoff from, std::streamoff to)
{
    // An earlier scan may have left only the end-of-file flag; anything worse is a failure.
    stream.clear(stream.rdstate() & ~std::ios::eofbit);
    if (!stream.good()) return -1;
    const std::streampos readPos = stream.tellg();
    const std::streampos writePos = stream.tellp();
    stream.seekg(0, std::ios::end);
    const std::streamoff length = stream.tellg();
    if (length < 0 || from < 0 || to < from || to > length) {
        stream.clear();
        stream.seekg(readPos);
        return -1;
    }

    // The bytes behind the range are held in memory before anything is written, since the new text
    // may overwrite them.
    std::string tail(static_cast<std::size_t>(length - to), '\0');
    stream.seekg(to);
    if (!tail.empty()) {
        stream.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        if (!stream || stream.gcount() != static_cast<std::streamsize>(tail.size())) return -1;
    }

    stream.seekp(from);
    if (!text.empty()) stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!tail.empty()) stream.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    if (!stream) return -1;

    stream.seekg(readPos);
    stream.seekp(writePos);
    // With 10 bytes, replacing [4, 6) by 5 bytes gives 10 - 2 + 5 = 13. With empty text it gives
    // 8, while the stream still holds 10 bytes.
    return length - (to - from) + static_cast<std::int64_t>(text.size());
}

} // namespace

bool IniFile::Util::skipBomIfPresent(std::istream& stream)
{
    stream.seekg(0);
    char bytes[3] = {};
    stream.read(bytes, 3);
    if (stream.gcount() == 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') return true;
    // A file shorter than 3 bytes sets the end and fail flags; without clearing them the seek back
    // to 0 would do nothing.
    stream.clear();
    stream.seekg(0);
    return false;
}

bool IniFile::Util::LineIsCommentedOut(const std::string& line)
{
    const std::size_t i = FirstNonWhitespace(line);
    if (i >= line.size()) return false;
    if (line[i] == ';' || line[i] == '#') return true;
    // A single slash does not start a comment, so a line such as "/path=x" still has a key.
    return line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/';
}

bool IniFile::Util::LineIsSectionName(const std::string& line, std::string* name)
{
    std::string text = line;
    trim(text);
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    // name receives the text between the brackets with its blanks: "[ a ]" gives " a ". The
    // trimmed copy just rejects a blank name.
    std::string inner = text.substr(1, text.size() - 2);
    std::string trimmed = inner;
    trim(trimmed);
    if (trimmed.empty()) return false;
    if (name != nullptr) *name = std::move(inner);
    return true;
}

bool IniFile::Util::LineContainsSectionName(const std::string& line, const std::string& section)
{
    std::string name;
    return LineIsSectionName(line, &name) && equalToNoCase(name, section);
}

std::string IniFile::Util::GetKeyFromLine(const std::string& line)
{
    if (LineIsCommentedOut(line)) return {};
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return {};
    std::string key = line.substr(0, eq);
    trim(key);
    return key;
}

std::string IniFile::Util::GetValueFromLine(const std::string& line)
{
    if (LineIsCommentedOut(line)) return {};
    const std::size_t eq = line.find('=');
    // A line such as "=x" has no key, so its value is not reported either.
    if (eq == std::string::npos || eq == FirstNonWhitespace(line)) return {};
    std::string value = line.substr(eq + 1);
    trim(value);
    return value;
}

bool IniFile::Util::getLineFromIStream(std::istream& stream, std::string& line)
{
    // A last line without LF is returned with the end flag set; this test ends the loop on the
    // call after it.
    if (stream.eof()) return false;
    std::getline(stream, line, '\n');
    return !stream.fail();
}

// The section line that ends the scan has been consumed by then, so the stream stands behind it.
bool IniFile::Util::getLineStayInSection(std::istream& stream, std::string& line)
{
    if (!getLineFromIStream(stream, line)) return false;
    if (!LineIsSectionName(line, nullptr)) return true;
    line.clear();
    return false;
}

bool IniFile::Util::GetStreamIntoSection(std::istream& stream, const std::string& section)
{
    stream.clear();
    skipBomIfPresent(stream);
    // An empty section means the lines from the top of the file, behind any byte order mark.
    if (section.empty()) return true;
    std::string line;
    while (getLineFromIStream(stream, line))
        if (LineContainsSectionName(line, section)) return true;
    return false;
}

void IniFile::Util::SetReadPosition(std::istream& stream, std::streamoff position, int origin)
{
    std::ios::seekdir dir{};
    if (ToSeekDir(origin, dir)) stream.seekg(position, dir);
}

std::streamoff IniFile::Util::GetReadPosition(std::istream& stream)
{
    return stream.tellg();
}

void IniFile::Util::SetWritePosition(std::ostream& stream, std::streamoff position, int origin)
{
    std::ios::seekdir dir{};
    if (!stream.fail() && ToSeekDir(origin, dir)) stream.seekp(position, dir);
}

std::streamoff IniFile::Util::GetWritePosition(std::ostream& stream)
{
    return stream.fail() ? std::streamoff{-1} : std::streamoff{stream.tellp()};
}

std::int64_t IniFile::Util::InsertIntoStream(std::iostream& stream, const std::string& text, std::streamoff from,
                                             std::streamoff to)
{
    return ReplaceRange(stream, text, from, to);
}

std::int64_t IniFile::Util::SnipFromStream(std::iostream& stream, std::streamoff from, std::streamoff to)
{
    // Returns the number of bytes removed, not the new length that InsertIntoStream returns.
    return ReplaceRange(stream, {}, from, to) < 0 ? -1 : to - from;
}

bool IniFile::Util::ResizeFile(const std::string& fileName, std::int32_t length)
{
    return FileAccess::System().Truncate(fileName, length);
}

} // namespace HVX::IniFile
