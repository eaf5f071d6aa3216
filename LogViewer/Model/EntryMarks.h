#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_set>

namespace HVX::LogViewer {

// The entries a user marked in one log, each known by its time stamp, thread id text and the
// message of its first line, so that a mark finds its entry again after a refresh or a reopen
// whatever row it is on. Stored as one text per mark (ToStrings, FromStrings). Not
// thread-safe.
class EntryMarks {
public:
    // Marks the entry, or takes its mark off; true when it is marked now.
    bool Toggle(std::int64_t time, const QString& thread, const QString& message);
    bool Contains(std::int64_t time, const QString& thread, const QString& message) const;
    // Whether any mark has that time stamp: a cheap test before the texts are made.
    bool AnyAt(std::int64_t time) const { return m_Times.count(time) != 0; }
    bool Empty() const { return m_Keys.isEmpty(); }
    qsizetype Size() const { return m_Keys.size(); }
    void Clear();

    // One text per mark, sorted; FromStrings skips texts that are no mark.
    QStringList ToStrings() const;
    void FromStrings(const QStringList& texts);

private:
    static QString KeyOf(std::int64_t time, const QString& thread, const QString& message);

    QSet<QString> m_Keys;
    std::unordered_multiset<std::int64_t> m_Times;
};

} // namespace HVX::LogViewer
