#pragma once

#include "IniFile/FileAccess.h"

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace HVX::IniFile {

// Typed access to one INI file. Nothing is cached: every call opens the file, scans it from
// the top and closes it again, so the next call sees any change made meanwhile.
//
// Dialect: lines end at LF (a CR before it is trimmed away), a UTF-8 byte-order mark at the
// start is skipped; a line is a comment (";", "#" or "//" after leading whitespace), else a
// section line ("[name]" after trimming, name not blank, kept untrimmed), else a key line
// (split at the first "=", key and value trimmed), else nothing. No quotes, escapes or
// trailing comments. Lines before the first section line form the section named "".
// Section names and keys compare case-insensitively (ASCII only); the first matching
// section line and, in it, the first matching key win.
//
// Failures come back as results, never as exceptions: a file that cannot be opened reads
// like an empty one (defaults, empty lists, false). An empty file name opens nothing.
// Which calls create a missing file (never a directory): the constructor, SetFileName,
// GetValue and the typed getters, SetValue and the typed setters. The list operations,
// RemoveKey and RemoveSection never create one.
//
// Threads: reading calls on one object may run concurrently; SetFileName may not run
// alongside any other call. There is no file locking: an edit running in another thread or
// process at the same time can be seen half done.
class IniFile {
public:
    using KeyValue = std::pair<std::string, std::string>;
    using KeyValueList = std::vector<KeyValue>;
    using SectionMap = std::map<std::string, KeyValueList>;

    // Calls SetFileName. files must outlive the object; it defaults to the real file system.
    explicit IniFile(const std::string& fileName);
    IniFile(const std::string& fileName, FileAccess& files);
    // Virtual, as the file-name operations are: a derived settings file is destroyed whole.
    virtual ~IniFile() = default;

    // Stores the name (used as given; relative to the working directory) and, unless it is
    // empty, creates the file when it is missing.
    virtual void SetFileName(const std::string& fileName);
    virtual std::string GetFileName() const;

    // Opens the file for reading and writing into the caller's closed stream; with create
    // set, a missing file is created first. On success the stream stands at the start of the
    // content (behind a byte-order mark). False for an empty name or a file that cannot be
    // opened (missing directory, a directory, no permission) and, with the system's file
    // access, for anything but a regular file of at most 1 MiB and for a link under the name
    // (see PosixFileAccess).
    [[nodiscard]] bool OpenFile(std::fstream& stream, bool create) const;

    // OpenFile for the reading operations: a file that exists but may not be written (a
    // settings file owned by another user) is still read, opened for reading only.
    [[nodiscard]] bool OpenFileForReading(std::fstream& stream, bool create) const;

    // --- reading -------------------------------------------------------------------------

    std::string GetValue(const std::string& section, const std::string& key) const;
    // Value of key in section, both trimmed; found tells whether the key exists (its value
    // may be empty). A section name containing "[" or "]" is never found.
    std::string GetValue(std::string section, std::string key, bool& found) const;

    // The typed getters return the default when the key is missing. A present value is
    // converted like the C functions: optional sign, digits up to the first other character,
    // no digits gives 0. GetInt and GetInt64 saturate at their type's limits; GetUInt keeps
    // the low 32 bits of strtoul ("-1" gives 4294967295); GetUInt64 is strtoull. GetBool
    // knows "true" and "false" in any case and gives the default for anything else.
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
    std::int32_t GetInt(const std::string& section, const std::string& key, std::int32_t def) const;
    std::int64_t GetInt64(const std::string& section, const std::string& key, std::int64_t def) const;
    std::uint32_t GetUInt(const std::string& section, const std::string& key, std::uint32_t def) const;
    std::uint64_t GetUInt64(const std::string& section, const std::string& key, std::uint64_t def) const;
    bool GetBool(const std::string& section, const std::string& key, bool def) const;

    // Keys of the first matching section in file order, duplicates kept (section used as
    // given: no trimming).
    std::vector<std::string> GetKeyList(const std::string& section) const;
    // Names of all section lines in file order, duplicates kept; the unnamed section is not listed.
    std::vector<std::string> GetSectionNameList() const;
    // Every named section with its key/value pairs; a later section line with exactly the
    // same name replaces the pairs of the earlier one.
    SectionMap GetSectionNamesAndKeyValues() const;

    // --- editing -------------------------------------------------------------------------
    // Edits rewrite the file in place: only the bytes of the lines concerned change, and the
    // file is shortened when it shrinks. They are not atomic.

    // Sets key in section (both trimmed) to value (written unchanged) as the line
    // key=value CR LF. Replaces the first matching key line; otherwise inserts the line behind
    // the section's last content line (blank CR-only lines and comments that trail it stay
    // behind the new line); a missing section is appended at the end of the file. False for
    // a section name with "[" or "]", an empty key, or a failed open, write or resize.
    [[nodiscard]] bool SetValue(std::string section, std::string key, const std::string& value);
    [[nodiscard]] bool SetString(const std::string& section, const std::string& key, const std::string& value);
    [[nodiscard]] bool SetInt(const std::string& section, const std::string& key, std::int32_t value);
    bool SetInt64(const std::string& section, const std::string& key, std::int64_t value);
    [[nodiscard]] bool SetUInt(const std::string& section, const std::string& key, std::uint32_t value);
    bool SetUInt64(const std::string& section, const std::string& key, std::uint64_t value);
    [[nodiscard]] bool SetBool(const std::string& section, const std::string& key, bool value);

    // Removes exactly the first line of section whose key matches key (both used as given).
    // False when there is none, the key is empty, or the file could not be edited.
    [[nodiscard]] bool RemoveKey(const std::string& section, const std::string& key);
    // Removes the first matching section from its section line up to the next section line
    // or the end of the file. False when there is none or the file could not be edited.
    [[nodiscard]] bool RemoveSection(const std::string& section);

    // Replace the bytes [from, to) of the caller's open stream by text (or cut them), close
    // the stream and set the file's length. True only when every write and the resize
    // succeeded; after a failed write the length is left alone.
    [[nodiscard]] bool InsertAndResizeFile(std::fstream& stream, const std::string& text, std::streamoff from, std::streamoff to);
    [[nodiscard]] bool SnipAndResizeFile(std::fstream& stream, std::streamoff from, std::streamoff to);

    // Stateless helpers for the line rules and stream positions.
    class Util {
    public:
        // Leaves the stream behind a leading EF BB BF and returns true; otherwise clears the
        // stream's error flags, rewinds it to 0 and returns false.
        static bool skipBomIfPresent(std::istream& stream);

        static bool LineIsCommentedOut(const std::string& line);
        // name may be null; when the line is a section line and name is not null, the
        // name is stored there.
        static bool LineIsSectionName(const std::string& line, std::string* name);
        static bool LineContainsSectionName(const std::string& line, const std::string& section);
        // Empty for comment lines and lines without "=".
        static std::string GetKeyFromLine(const std::string& line);
        // Empty for comment lines, lines without "=" and lines starting with "=".
        static std::string GetValueFromLine(const std::string& line);

        // Reads up to the next LF (not stored). False once the input is exhausted; a last
        // line without LF is still returned with true.
        static bool getLineFromIStream(std::istream& stream, std::string& line);
        // As getLineFromIStream, but also false, with line emptied, when the line read (and
        // consumed) is a section line.
        static bool getLineStayInSection(std::istream& stream, std::string& line);
        // Rewinds to the start of the content and leaves the stream behind the first section
        // line named section; the empty name stands for the lines before any section line.
        static bool GetStreamIntoSection(std::istream& stream, const std::string& section);

        // origin: 0 the beginning, 1 the current position, 2 the end; other values do nothing.
        static void SetReadPosition(std::istream& stream, std::streamoff position, int origin);
        static std::streamoff GetReadPosition(std::istream& stream);
        // Does nothing while the stream is in a failed state.
        static void SetWritePosition(std::ostream& stream, std::streamoff position, int origin);
        // -1 while the stream is in a failed state.
        static std::streamoff GetWritePosition(std::ostream& stream);

        // Replaces [from, to) by text, moving the rest of the content; the file is not
        // shortened. Returns the content's new length, or -1 (nothing changed) for a range
        // outside the content or a stream that had already failed, and -1 when a write
        // failed. Read and write positions are restored afterwards.
        static std::int64_t InsertIntoStream(std::iostream& stream, const std::string& text, std::streamoff from,
                                             std::streamoff to);
        // Moves the content behind to down to from; returns to - from, or -1 as above.
        static std::int64_t SnipFromStream(std::iostream& stream, std::streamoff from, std::streamoff to);
        // truncate(2) on the real file system; true on success.
        [[nodiscard]] static bool ResizeFile(const std::string& fileName, std::int32_t length);
    };

private:
    [[nodiscard]] bool Resize(std::int64_t length);
    [[nodiscard]] bool AppendSection(std::fstream& stream, const std::string& section, const std::string& keyLine);

    std::string m_FileName;
    FileAccess* m_Files;
};

} // namespace HVX::IniFile
