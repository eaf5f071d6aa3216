#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace HVX::LogViewer::Triage {

// The entries a user marked in one log, each known by its time stamp, thread id text and the
// message of its first line (UTF-8), so that a mark finds its entry again after a refresh or a
// reopen whatever row it is on. Stored as one text per mark (ToStrings, FromStrings). Not
// thread-safe.
class EntryMarks {
public:
    // Marks the entry, or takes its mark off; true when it is marked now.
    bool Toggle(std::int64_t time, std::string_view thread, std::string_view message);
    bool Contains(std::int64_t time, std::string_view thread, std::string_view message) const;
    // Whether any mark has that time stamp: a cheap test before the texts are made.
    bool AnyAt(std::int64_t time) const { return m_Times.count(time) != 0; }
    bool Empty() const { return m_Keys.empty(); }
    std::size_t Size() const { return m_Keys.size(); }
    void Clear();

    // One text per mark, sorted; FromStrings skips texts that are no mark.
    std::vector<std::string> ToStrings() const;
    void FromStrings(const std::vector<std::string>& texts);

private:
    static std::string KeyOf(std::int64_t time, std::string_view thread, std::string_view message);

    std::unordered_set<std::string> m_Keys;
    std::unordered_multiset<std::int64_t> m_Times;
};

} // namespace HVX::LogViewer::Triage
