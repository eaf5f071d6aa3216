#include "LogViewer/Triage/EntryMarks.h"

#include <algorithm>
#include <charconv>

namespace HVX::LogViewer::Triage {

namespace {

// Unit separators: neither a time, a thread id text nor a message line holds one.
constexpr char kSeparator = '\x1f';

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The time a stored text begins with, before two separators; the stored texts are the
// settings', so anything may be there.
bool TimeOfKey(std::string_view key, std::int64_t& time)
{
    const std::size_t end = key.find(kSeparator);
    if (end == 0 || end == std::string_view::npos || key.find(kSeparator, end + 1) == std::string_view::npos) return false;
    std::string_view number = key.substr(0, end);
    // As the texts were always read: spaces around the number and a plus sign allowed.
    while (!number.empty() && IsSpace(number.front())) number.remove_prefix(1);
    while (!number.empty() && IsSpace(number.back())) number.remove_suffix(1);
    if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
    const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), time);
    return error == std::errc() && rest == number.data() + number.size() && !number.empty();
}

} // namespace

std::string EntryMarks::KeyOf(std::int64_t time, std::string_view thread, std::string_view message)
{
    std::string key = std::to_string(time);
    key += kSeparator;
    key += thread;
    key += kSeparator;
    key += message;
    return key;
}

bool EntryMarks::Toggle(std::int64_t time, std::string_view thread, std::string_view message)
{
    std::string key = KeyOf(time, thread, message);
    if (m_Keys.erase(key) != 0) {
        m_Times.erase(m_Times.find(time));
        return false;
    }
    m_Keys.insert(std::move(key));
    m_Times.insert(time);
    return true;
}

bool EntryMarks::Contains(std::int64_t time, std::string_view thread, std::string_view message) const
{
    return AnyAt(time) && m_Keys.count(KeyOf(time, thread, message)) != 0;
}

void EntryMarks::Clear()
{
    m_Keys.clear();
    m_Times.clear();
}

std::vector<std::string> EntryMarks::ToStrings() const
{
    std::vector<std::string> texts(m_Keys.begin(), m_Keys.end());
    std::sort(texts.begin(), texts.end());
    return texts;
}

void EntryMarks::FromStrings(const std::vector<std::string>& texts)
{
    Clear();
    for (const std::string& text : texts) {
        std::int64_t time = 0;
        if (!TimeOfKey(text, time)) continue;
        if (m_Keys.insert(text).second) m_Times.insert(time);
    }
}

} // namespace HVX::LogViewer::Triage
