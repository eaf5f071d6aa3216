#pragma once

// Several entries of one log in one RFC 5424 message, for a store (hvx-store.conf), which
// stores them with one statement and one commit and answers the message after it:
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME - batch [hvx@32473 log=".." count="N"] [ENTRY,...]
// TIMESTAMP is the first entry's; each ENTRY is a JSON object
//   {"i":"<id>","s":"<stamp>","t":<type>,"h":<thread>,"n":<indent>,"q":<seq>,"x":"<text>"}
// with the same id and stamp as the entry's own message would carry, and type and thread as
// the signed integers of their bits (as the store's columns keep them). The whole message
// stays within MaxBytes, below the collector's maxMessageSize.

#include <cstddef>
#include <string>
#include <string_view>

#include "Tools/hvx-log-forward/SyslogMessage.h"

namespace HVX::Tools::LogForward {

class BatchMessage {
public:
    static constexpr std::size_t MaxBytes = 65536;

    // head.msgId names the log (main, remote, utility); it becomes the message's log="..".
    BatchMessage(const MessageHead& head, std::string_view logName);

    // An entry the batch form cannot carry as its own message would (a stamp the calendar
    // cannot show, a NUL in its text): it goes in a message of its own.
    static bool Fits(const EntryFields& entry);
    // Adds the entry when it fits within MaxBytes (an empty batch takes any entry that is
    // Fits, however long, and Message then tells it is too long); false otherwise.
    bool Add(const EntryFields& entry);
    std::size_t Count() const { return m_Count; }
    // Whole: false when the one entry in it is too long for MaxBytes.
    bool WithinLimit() const;
    std::string Message() const;
    void Clear();

private:
    const MessageHead& m_Head;
    std::string m_LogName;
    std::string m_FirstStamp;
    std::string m_Entries; // the JSON objects, comma-separated
    std::size_t m_Count = 0;
    std::string m_Scratch;
};

// Appends text as a JSON string (with its quotes): '"', '\' and control characters escaped,
// other bytes as they are (the collector makes invalid UTF-8 into "?", as for single entries).
void AppendJsonString(std::string& out, std::string_view text);

} // namespace HVX::Tools::LogForward
