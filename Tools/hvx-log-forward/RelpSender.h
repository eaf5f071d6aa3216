#pragma once

// One RELP session to the collector (librelp). Messages are sent with a window: a message is
// known to be acknowledged once Window more have been sent after it (the library never lets
// more than Window wait for their answer), and all of them once the session was closed
// cleanly with Close.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace HVX::Tools::LogForward {

struct RelpTarget {
    std::string host, port;
    bool tls = false;
    std::string caFile, certFile, keyFile;
    std::string peerName;               // the name the collector's certificate must carry
    unsigned answerTimeoutSeconds = 60; // an answer not had by then drops the session
};

class RelpSender {
public:
    static constexpr int Window = 1024;

    explicit RelpSender(RelpTarget target);
    ~RelpSender();
    RelpSender(const RelpSender&) = delete;
    RelpSender& operator=(const RelpSender&) = delete;

    // Opens the session; false with LastError() set when the collector cannot be reached.
    bool Connect();
    bool IsConnected() const;
    // False (the session is then dropped) when the message could not be sent.
    bool Send(std::string_view message);
    // Closes the session, waiting for the collector's answers: true when it closed cleanly,
    // so every message sent on it was acknowledged.
    bool Close();
    // Drops the session without waiting.
    void Drop();
    const std::string& LastError() const { return m_LastError; }

private:
    struct Engine;
    RelpTarget m_Target;
    std::unique_ptr<Engine> m_Engine;
    std::string m_LastError;
};

} // namespace HVX::Tools::LogForward
