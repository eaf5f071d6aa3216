/*
 * Gives end-to-end tests a fixture that starts a collector and a forwarder as child processes and
 * reads back what the collector wrote. SetUp picks one port; the collector listens on it and the
 * forwarder's config names it, so either process can be restarted without changing the other's
 * settings. Entries run from the logs through the forwarder into the collector's files, which
 * CollectedLines() parses and CollectedCount() merely counts. Those files fill while the test
 * runs, so a test polls them with WaitFor.
 */
#pragma once

// The forwarder's world: the tools' private world (logs and settings of the test's own), a
// real rsyslogd started from the repository's collector configuration on 127.0.0.1 at a
// free port, and the forwarder itself, both run in the background and stopped by their pids.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ProcessRunner.h"
#include "ToolWorld.h"

namespace hvxtest {

// One line of a collected file, taken apart.
struct Collected {
    std::string file; // <host>/<log name>.log below the collector's folder
    int pri = 0;
    std::string timestamp, host, appName, msgId;
    // Values as sent, unconverted, such as "2" for the type or "0x0000000000000001" for the
    // thread; empty when the parameter is absent.
    std::string type, thread, indent, id;
    std::string text;
    std::string line;
};

// Binds to port 0 so that the kernel picks an unused port, then asks getsockname which one it was.
// Throws when the socket cannot be made, bound or queried.
inline int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
    // Closed before the check, so that the throw below leaves no descriptor open.
    if (s >= 0) ::close(s);
    if (!bound) throw std::runtime_error("no free port on the loopback interface");
    return ntohs(addr.sin_port);
}

inline bool Accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

// Polls until done() or the bound (which only catches hangs) runs out.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    // The deadline is looked at only after done() has failed, so done() runs at least once even
    // with a bound of zero.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ForwardWorld : public ToolWorld {
protected:
    void SetUp() override
    {
        ToolWorld::SetUp();
        // Has to come before WriteConfig, which puts the port into the file through Target().
        m_Port = FreePort();
        std::filesystem::create_directories(CollectDir());
        std::filesystem::create_directories(CollectorWork());
        WriteConfig("");
    }
    void TearDown() override
    {
        m_Forwarder.reset();
        m_Collector.reset();
        ToolWorld::TearDown();
    }

    std::filesystem::path CollectDir() const { return Work() / "collected"; }
    std::filesystem::path CollectorWork() const { return Work() / "rsyslog"; }
    // Shared by StartForwarder and ForwardOnce, so a later run goes on from the position an
    // earlier one left; removing the folder makes everything be sent again.
    std::filesystem::path StateDir() const { return Work() / "state"; }
    std::filesystem::path ConfigFile() const { return Work() / "forward.ini"; }
    std::filesystem::path ForwarderOutput() const { return Work() / "forwarder.out"; }
    int Port() const { return m_Port; }
    std::string Target() const { return "127.0.0.1:" + std::to_string(m_Port); }

    // [Forward] with the test's target and a short poll; extra lines are added to the section.
    void WriteConfig(const std::string& extra, int pollMilliseconds = 20)
    {
        WriteFile(ConfigFile(), "[Forward]\nTarget=" + Target() + "\nPollMilliseconds=" +
                                    std::to_string(pollMilliseconds) + "\n" + extra);
    }

    // The TLS collector with the given certificate files (environment of hvx-collector-tls.conf).
    void StartCollector(const std::string& caCert, const std::string& cert, const std::string& key)
    {
        // Kept in the member, so a plain StartCollector() after a kill brings the collector back
        // with TLS and the same files.
        m_Tls = {{"HVX_RELP_CA_CERT", caCert}, {"HVX_RELP_CERT", cert}, {"HVX_RELP_KEY", key}};
        StartCollector();
    }
    void StartCollector()
    {
        // A collector ended by SIGKILL cannot remove its pid file, and the next start must not
        // meet the old one.
        std::filesystem::remove(Work() / "rsyslog.pid");
        std::map<std::string, std::string> env{{"HVX_COLLECT_DIR", CollectDir().string()},
                                               {"HVX_RELP_ADDRESS", "127.0.0.1"},
                                               {"HVX_RELP_PORT", std::to_string(m_Port)},
                                               {"HVX_COLLECT_WORKDIR", CollectorWork().string()}};
        env.insert(m_Tls.begin(), m_Tls.end());
        const char* conf = m_Tls.empty() ? COLLECTOR_CONF : COLLECTOR_TLS_CONF;
        m_Collector = std::make_unique<BackgroundProcess>(
            ProcessSetup{"/usr/sbin/rsyslogd", {"-n", "-f", conf, "-i", (Work() / "rsyslog.pid").string()}, env, "", Work().string()},
            BackgroundProcess::OutputFile{(Work() / "rsyslog.out").string()});
        // Also ends when the process dies, so a bad configuration fails at once instead of after
        // 20 seconds; the next check tells the two outcomes apart.
        ASSERT_TRUE(WaitFor([&] { return Accepts(m_Port) || !m_Collector->Running(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(m_Collector->Running()) << ReadFile(Work() / "rsyslog.out");
    }
    void KillCollector()
    {
        // Needs a started collector. The port and folders stay, so StartCollector can bring it
        // back in the same place.
        m_Collector->Signal(SIGKILL);
        m_Collector->Wait(std::chrono::seconds(10));
        m_Collector.reset();
    }
    // SIGSTOP: the collector still takes connections (the kernel does) but answers nothing.
    void SignalCollector(int signal) { m_Collector->Signal(signal); }
    void StopCollector()
    {
        // Unlike KillCollector, this may be called with no collector started, or twice.
        if (!m_Collector) return;
        m_Collector->Signal(SIGTERM);
        m_Collector->Wait(std::chrono::seconds(10));
        m_Collector.reset();
    }

    std::vector<std::string> ForwarderArgs(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> args{"--config", ConfigFile().string(), "--state", StateDir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    void StartForwarder(std::vector<std::string> extra = {})
    {
        ++m_ForwarderStarts;
        m_Forwarder = std::make_unique<BackgroundProcess>(
            ProcessSetup{FORWARD_BINARY, ForwarderArgs(std::move(extra)), Environment(), "", Work().string()},
            BackgroundProcess::OutputFile{ForwarderOutput().string()});
    }
    BackgroundProcess& Forwarder() { return *m_Forwarder; }
    // SIGTERM, and the exit status.
    int StopForwarder()
    {
        // Only once it is up (it says so) does SIGTERM mean a clean stop rather than death.
        WaitFor([&] {
            // Every start writes to the same file, so an earlier run's line must not pass for this
            // one's: after the second start, two are needed.
            const std::string said = ReadFile(ForwarderOutput());
            std::size_t n = 0;
            for (auto at = said.find("forwarding to"); at != std::string::npos; at = said.find("forwarding to", at + 1)) ++n;
            return n >= m_ForwarderStarts || !m_Forwarder->Running();
        },
                std::chrono::seconds(20));
        m_Forwarder->Signal(SIGTERM);
        const auto status = m_Forwarder->Wait(std::chrono::seconds(30));
        m_Forwarder.reset();
        // -1 stands for no exit status obtained within the 30 seconds, so a test that expects 0
        // fails.
        return status.value_or(-1);
    }
    void KillForwarder()
    {
        m_Forwarder->Signal(SIGKILL);
        m_Forwarder->Wait(std::chrono::seconds(10));
        m_Forwarder.reset();
    }
    // Runs the forwarder to its end. It is not counted in m_ForwarderStarts, because its output
    // goes into the result and not to ForwarderOutput().
    ProcessResult ForwardOnce(std::vector<std::string> extra = {}) const
    {
        extra.push_back("--once");
        return RunProcess({FORWARD_BINARY, ForwarderArgs(extra), Environment(), "", Work().string()});
    }

    // Takes one collected line apart (fields stay empty when it is not one of ours).
    static Collected Parse(const std::string& line)
    {
        Collected c;
        c.line = line;
        std::size_t at = 0;
        // Returns the text up to the next space and moves past it. At the end of the line, at
        // becomes the line's size, so further calls give empty strings and the later searches stay
        // in range.
        const auto field = [&]() {
            const auto space = line.find(' ', at);
            std::string f = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
            at = space == std::string::npos ? line.size() : space + 1;
            return f;
        };
        const std::string priVersion = field();
        // Takes priority and version together, as in "<134>1"; atoi then reads 134 and stops at
        // the '>'.
        if (priVersion.size() < 4 || priVersion[0] != '<' || priVersion.substr(priVersion.size() - 2) != ">1") return c;
        c.pri = std::atoi(priVersion.c_str() + 1);
        c.timestamp = field(), c.host = field(), c.appName = field();
        field(); // PROCID
        c.msgId = field();
        const auto sdEnd = line.find("\"]", at);
        // The 11 is the length of "[hvx@32473 ". A line that fails here keeps the header fields
        // already read.
        if (sdEnd == std::string::npos || line.compare(at, 11, "[hvx@32473 ") != 0) return c;
        const std::string sd = line.substr(at, sdEnd + 2 - at);
        const auto param = [&](const std::string& name) {
            // The space in front makes the whole name match, not the end of a longer one. The 3
            // below counts that space, the = and the opening quote, so the value of type starts 7
            // characters after p.
            const auto p = sd.find(" " + name + "=\"");
            if (p == std::string::npos) return std::string();
            const auto start = p + name.size() + 3;
            return sd.substr(start, sd.find('"', start) - start);
        };
        c.type = param("type"), c.thread = param("thread"), c.indent = param("indent"), c.id = param("id");
        // sdEnd + 2 is the space after the bracket, which + 3 skips; a message that ends at the
        // bracket has no text.
        c.text = sdEnd + 2 < line.size() ? line.substr(sdEnd + 3) : "";
        return c;
    }

    // A line that begins one of our messages; any other goes on the text before it.
    static bool StartsMessage(const std::string& line)
    {
        const auto sd = line.find(" [hvx@32473 ");
        // A priority of up to three digits puts ">1 " at index 4 or less, as in "<134>1 "; npos
        // fails the comparison too.
        return line.starts_with('<') && line.find(">1 ") < 5 && sd != std::string::npos;
    }
    // The heartbeats' file is not one of the logs' files.
    static bool IsLogFile(const std::filesystem::directory_entry& entry)
    {
        return entry.is_regular_file() && entry.path().filename() != "Heartbeat.log";
    }

    // Every entry the collector has written so far (heartbeats aside).
    std::vector<Collected> CollectedLines() const
    {
        std::vector<Collected> lines;
        if (!std::filesystem::exists(CollectDir())) return lines;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(CollectDir())) {
            if (!IsLogFile(entry)) continue;
            std::ifstream in(entry.path());
            std::string line, message;
            const std::string file = std::filesystem::relative(entry.path(), CollectDir()).string();
            const auto add = [&] {
                if (message.empty()) return;
                lines.push_back(Parse(message));
                lines.back().file = file;
            };
            while (std::getline(in, line)) {
                // A line met with nothing gathered opens a message whatever it looks like; after
                // that only StartsMessage does. A text of two lines thus becomes one entry, joined
                // with a line feed.
                if (StartsMessage(line) || message.empty()) {
                    add();
                    message = line;
                } else {
                    message += "\n" + line;
                }
            }
            add();
        }
        return lines;
    }
    // How many entries the collector has written so far (cheap enough to poll).
    std::size_t CollectedCount() const
    {
        // Counts first lines without parsing them. An entry delivered twice counts twice, so this
        // shows progress, not how many different entries arrived.
        std::size_t n = 0;
        if (!std::filesystem::exists(CollectDir())) return n;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(CollectDir())) {
            if (!IsLogFile(entry)) continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) n += StartsMessage(line) ? 1 : 0;
        }
        return n;
    }

private:
    int m_Port = 0;
    std::map<std::string, std::string> m_Tls;
    std::size_t m_ForwarderStarts = 0;
    std::unique_ptr<BackgroundProcess> m_Collector;
    std::unique_ptr<BackgroundProcess> m_Forwarder;
};

} // namespace hvxtest
