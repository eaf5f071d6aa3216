#include "Tools/hvx-log-forward/RelpSender.h"

// librelp's header uses size_t without including its definition, and has no C++ guard.
#include <stddef.h>
extern "C" {
#include <librelp.h>
}

#include <netdb.h>
#include <sys/socket.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace HVX::Tools::LogForward {
namespace {

// The engine prints through this callback when debugging is on; it must be set (a null one
// crashes), and the forwarder has nothing to say with it.
void QuietDebugPrint(char*, ...) {}

thread_local std::string* t_ErrorSink = nullptr;

void Record(const char* what, const char* message, relpRetVal code)
{
    if (t_ErrorSink == nullptr) return;
    std::string text = message != nullptr ? message : "";
    if (what != nullptr && *what != '\0') text = std::string(what) + ": " + text;
    *t_ErrorSink = text + " (RELP error " + std::to_string(code) + ")";
}

void OnError(void*, char* objinfo, char* message, relpRetVal code) { Record(objinfo, message, code); }

// Where the engine's error texts go while one call into it runs; the earlier sink comes back
// afterwards, so no sink outlives the call that set it.
class ErrorSinkScope {
public:
    explicit ErrorSinkScope(std::string* sink) : m_Previous(t_ErrorSink) { t_ErrorSink = sink; }
    ~ErrorSinkScope() { t_ErrorSink = m_Previous; }
    ErrorSinkScope(const ErrorSinkScope&) = delete;
    ErrorSinkScope& operator=(const ErrorSinkScope&) = delete;

private:
    std::string* m_Previous;
};
void OnGenericError(char* objinfo, char* message, relpRetVal code) { Record(objinfo, message, code); }
void OnAuthError(void*, char* authinfo, char* message, relpRetVal code) { Record(authinfo, message, code); }

// What a failed connection most likely means, for the person reading the message.
std::string Meaning(relpRetVal code, bool tls)
{
    if (code == RELP_RET_ERR_TLS_SETUP || code == RELP_RET_ERR_TLS_HANDS || code == RELP_RET_ERR_TLS ||
        code == RELP_RET_AUTH_ERR_NAME || code == RELP_RET_AUTH_ERR_FP || code == RELP_RET_AUTH_CERT_INVL ||
        code == RELP_RET_AUTH_NO_CERT)
        return "the TLS handshake failed: the collector's certificate was not accepted (is it signed by the CA of "
               "CAFile and made out to PeerName?) or ours was refused (CertFile, KeyFile)";
    if (code == RELP_RET_IO_ERR || code == RELP_RET_SESSION_BROKEN)
        return tls ? "no RELP over TLS there (nothing listening, or the collector refused the session)"
                   : "nothing listening there, or the collector refused the session";
    if (code == RELP_RET_TIMED_OUT) return "no answer in time";
    return "RELP error " + std::to_string(code);
}

// Empty when host resolves for port, else the resolver's reason. The library reports a name
// that does not resolve like a peer that refuses, which would send the operator to the wrong
// machine.
std::string ResolutionFailure(const std::string& host, const std::string& port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (error == 0) {
        ::freeaddrinfo(found);
        return {};
    }
    return ::gai_strerror(error);
}

std::vector<char> Writable(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\0');
    return bytes;
}

} // namespace

struct RelpSender::Engine {
    relpEngine_t* engine = nullptr;
    relpClt_t* client = nullptr;
};

RelpSender::RelpSender(RelpTarget target) : m_Target(std::move(target)), m_Engine(std::make_unique<Engine>()) {}

RelpSender::~RelpSender()
{
    Drop();
    if (m_Engine->engine != nullptr) relpEngineDestruct(&m_Engine->engine);
}

bool RelpSender::IsConnected() const
{
    return m_Engine->client != nullptr;
}

bool RelpSender::Connect()
{
    if (IsConnected()) return true;
    const ErrorSinkScope sink(&m_LastError);
    m_LastError.clear();
    if (m_Engine->engine == nullptr) {
        if (relpEngineConstruct(&m_Engine->engine) != RELP_RET_OK) {
            m_LastError = "cannot start the RELP engine";
            return false;
        }
        relpEngineSetDbgprint(m_Engine->engine, QuietDebugPrint);
        relpEngineSetOnErr(m_Engine->engine, OnError);
        relpEngineSetOnGenericErr(m_Engine->engine, OnGenericError);
        relpEngineSetOnAuthErr(m_Engine->engine, OnAuthError);
        relpEngineSetEnableCmd(m_Engine->engine, reinterpret_cast<unsigned char*>(const_cast<char*>("syslog")),
                               eRelpCmdState_Required);
    }
    relpClt_t* client = nullptr;
    if (relpEngineCltConstruct(m_Engine->engine, &client) != RELP_RET_OK) {
        m_LastError = "cannot make a RELP client";
        return false;
    }
    relpCltSetTimeout(client, m_Target.answerTimeoutSeconds);
    relpCltSetConnTimeout(client, 5);
    relpCltSetWindowSize(client, Window);
    relpRetVal r = RELP_RET_OK;
    if (m_Target.tls) {
        auto ca = Writable(m_Target.caFile), cert = Writable(m_Target.certFile), key = Writable(m_Target.keyFile);
        // "name": the collector's certificate must be signed by the CA and carry the peer name
        // (a certificate that is merely valid for someone else is refused).
        auto mode = Writable("name"), peer = Writable(m_Target.peerName);
        r = relpCltEnableTLS(client);
        if (r == RELP_RET_OK) r = relpCltSetAuthMode(client, mode.data());
        if (r == RELP_RET_OK) r = relpCltAddPermittedPeer(client, peer.data());
        if (r == RELP_RET_OK) r = relpCltSetCACert(client, ca.data());
        if (r == RELP_RET_OK && !m_Target.certFile.empty()) r = relpCltSetOwnCert(client, cert.data());
        if (r == RELP_RET_OK && !m_Target.keyFile.empty()) r = relpCltSetPrivKey(client, key.data());
        if (r != RELP_RET_OK && m_LastError.empty())
            m_LastError = "cannot set up TLS (RELP error " + std::to_string(r) + ")";
    }
    if (r == RELP_RET_OK) {
        auto port = Writable(m_Target.port), host = Writable(m_Target.host);
        r = relpCltConnect(client, AF_UNSPEC, reinterpret_cast<unsigned char*>(port.data()),
                           reinterpret_cast<unsigned char*>(host.data()));
        if (r != RELP_RET_OK) {
            const std::string detail = m_LastError;
            const std::string unresolved = ResolutionFailure(m_Target.host, m_Target.port);
            m_LastError = "cannot connect to " + m_Target.host + ":" + m_Target.port + ": " +
                          (unresolved.empty() ? Meaning(r, m_Target.tls) : "the name does not resolve: " + unresolved);
            if (!detail.empty()) m_LastError += " (" + detail + ")";
        }
    }
    if (r != RELP_RET_OK) {
        relpEngineCltDestruct(m_Engine->engine, &client);
        return false;
    }
    m_Engine->client = client;
    return true;
}

bool RelpSender::Send(std::string_view message)
{
    if (!IsConnected()) return false;
    const ErrorSinkScope sink(&m_LastError);
    const relpRetVal r = relpCltSendSyslog(
        m_Engine->client, reinterpret_cast<unsigned char*>(const_cast<char*>(message.data())), message.size());
    if (r == RELP_RET_OK) return true;
    const std::string detail = m_LastError;
    m_LastError = "the collector " + m_Target.host + ":" + m_Target.port + " stopped answering (RELP error " +
                  std::to_string(r) + ")";
    if (!detail.empty()) m_LastError += " (" + detail + ")";
    Drop();
    return false;
}

bool RelpSender::Close()
{
    if (!IsConnected()) return false;
    const ErrorSinkScope sink(&m_LastError);
    m_LastError.clear();
    // Closing sends the session's close command and waits for its answer, which the
    // collector gives only after answering every message before it.
    const relpRetVal r = relpEngineCltDestruct(m_Engine->engine, &m_Engine->client);
    m_Engine->client = nullptr;
    return r == RELP_RET_OK && m_LastError.empty();
}

void RelpSender::Drop()
{
    if (!IsConnected()) return;
    std::string ignored;
    const ErrorSinkScope sink(&ignored);
    relpEngineCltDestruct(m_Engine->engine, &m_Engine->client);
    m_Engine->client = nullptr;
}

} // namespace HVX::Tools::LogForward
