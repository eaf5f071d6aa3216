/*
 * Holds the marks as texts, time, thread and message joined by a separator, beside a multiset of
 * their times. Toggle, Clear and FromStrings change both together, so that each key has one time
 * in the multiset. Contains can then turn down an entry by its time alone, before a key is built
 * for it.
 */
#include "LogViewer/Model/EntryMarks.h"

#include <algorithm>

namespace HVX::LogViewer {

namespace {

// Unit separators: neither a time, a thread id text nor a message line holds one.
constexpr QChar kSeparator = u'\x1f';

bool TimeOfKey(const QString& key, std::int64_t& time)
{
    const qsizetype end = key.indexOf(kSeparator);
    // No separator gives -1 and an empty time gives 0; both are refused, as is a text without a
    // second separator.
    if (end <= 0 || key.indexOf(kSeparator, end + 1) < 0) return false;
    bool ok = false;
    time = QStringView(key).left(end).toLongLong(&ok);
    return ok;
}

} // namespace

QString EntryMarks::KeyOf(std::int64_t time, const QString& thread, const QString& message)
{
    return QString::number(time) + kSeparator + thread + kSeparator + message;
}

bool EntryMarks::Toggle(std::int64_t time, const QString& thread, const QString& message)
{
    const QString key = KeyOf(time, thread, message);
    if (m_Keys.remove(key)) {
        // Erasing by iterator takes one occurrence; erasing by value would also drop the times of
        // other marks with this stamp.
        m_Times.erase(m_Times.find(time));
        return false;
    }
    m_Keys.insert(key);
    m_Times.insert(time);
    return true;
}

bool EntryMarks::Contains(std::int64_t time, const QString& thread, const QString& message) const
{
    return AnyAt(time) && m_Keys.contains(KeyOf(time, thread, message));
}

void EntryMarks::Clear()
{
    m_Keys.clear();
    m_Times.clear();
}

QStringList EntryMarks::ToStrings() const
{
    QStringList texts(m_Keys.begin(), m_Keys.end());
    std::sort(texts.begin(), texts.end());
    return texts;
}

void EntryMarks::FromStrings(const QStringList& texts)
{
    Clear();
    for (const QString& text : texts) {
        std::int64_t time = 0;
        if (!TimeOfKey(text, time)) continue;
        if (!m_Keys.contains(text)) {
            m_Keys.insert(text);
            m_Times.insert(time);
        }
    }
}

} // namespace HVX::LogViewer
