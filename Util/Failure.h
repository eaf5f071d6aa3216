#pragma once

#include <string>
#include <vector>

namespace HVX::Util {

// Why something did not happen: what was being done to what (the context, "Global\Tavrin:
// open") and the reason ("Permission denied"), with the system's error number when the reason
// is the system's. Messages read "context: reason", as LevelDB's IOError(file, strerror) does.
class Failure {
public:
    // A failed system call: the reason is the text of error (an errno value, not 0).
    static Failure OfSystem(std::string context, int error);
    // A failure our own checks found, with the reason in words; Error() is 0.
    static Failure Because(std::string context, std::string reason);
    // A failure told in one phrase ("the log "Global\Tavrin" is not a log segment (...)"),
    // whose reason is part of its words: Describe gives the phrase as it stands.
    static Failure Stated(std::string phrase);

    int Error() const { return m_Error; }
    const std::string& Context() const { return m_Context; }
    const std::string& Reason() const { return m_Reason; }
    // "context: reason"; the context alone when there is no reason, the reason alone when
    // there is no context.
    std::string Describe() const;

    bool operator==(const Failure&) const = default;

private:
    Failure(std::string context, std::string reason, int error);

    std::string m_Context;
    std::string m_Reason;
    int m_Error = 0;
};

// Each failure's Describe() on a line of its own, each line ended by a line feed; empty for
// none. The form a program writes them to standard error in.
std::string DescribeEach(const std::vector<Failure>& failures);

} // namespace HVX::Util
