#pragma once

// A PostgreSQL server of the test's own: a cluster made by initdb in a temporary folder, the
// server started on a Unix socket in it (no TCP), stopped by its pid. The machine's own
// clusters are never touched. PostgreSQL refuses to run as root: under root, the cluster
// belongs to the postgres account and the server runs as it.

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ProcessRunner.h"
#include "TestSegments.h"

namespace hvxtest {

class PostgresServer {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    // Empty Error() when it runs; the database "hvx" exists, with schema (a file of SQL) applied.
    explicit PostgresServer(const std::string& schema)
    {
        namespace fs = std::filesystem;
        fs::create_directories(Dir());
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (pw == nullptr) {
                m_Error = "running as root and there is no postgres account to run the server as";
                return;
            }
            m_Uid = pw->pw_uid;
            m_Gid = pw->pw_gid;
            fs::permissions(m_Temp.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            if (::chown(Dir().c_str(), m_Uid, m_Gid) != 0) {
                m_Error = "cannot give the cluster's folder to postgres";
                return;
            }
        }
        const ProcessResult init = Run(std::string(kBin) + "/initdb",
                                       {"-D", (Dir() / "data").string(), "-A", "trust", "-U", "hvx", "-E", "UTF8",
                                        "--locale=C.UTF-8", "--no-sync"});
        if (init.exitCode != 0) {
            m_Error = "initdb: " + init.out + init.err;
            return;
        }
        m_Server = std::make_unique<BackgroundProcess>(
            Setup(std::string(kBin) + "/postgres",
                  {"-D", (Dir() / "data").string(), "-k", Dir().string(), "-c", "listen_addresses=", "-c", "fsync=off",
                   "-c", "synchronous_commit=off", "-c", "full_page_writes=off"}),
            BackgroundProcess::OutputFile{(m_Temp.Path() / "postgres.log").string()});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Run(std::string(kBin) + "/pg_isready", {"-q", "-h", Dir().string()}).exitCode != 0) {
            if (!m_Server->Running() || std::chrono::steady_clock::now() > deadline) {
                m_Error = "the server did not start: " + ReadAll(m_Temp.Path() / "postgres.log");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const ProcessResult made = Psql("postgres", {"-c", "CREATE DATABASE hvx"});
        const ProcessResult applied = Psql("hvx", {"-f", schema});
        if (made.exitCode != 0 || applied.exitCode != 0) m_Error = "schema: " + made.err + applied.err;
    }
    ~PostgresServer()
    {
        if (!m_Server) return;
        m_Server->Signal(SIGINT); // fast shutdown: the clients are ended
        if (!m_Server->Wait(std::chrono::seconds(30))) m_Server->Signal(SIGKILL);
        m_Server.reset();
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    const std::string& Error() const { return m_Error; }
    std::filesystem::path Dir() const { return m_Temp.Path() / "pg"; }
    // libpq's connection string for the database hvx.
    std::string ConnInfo() const { return "host=" + Dir().string() + " dbname=hvx user=hvx"; }

    // psql on database, with ON_ERROR_STOP; input goes to its standard input.
    ProcessResult Psql(const std::string& database, std::vector<std::string> args, const std::string& input = "") const
    {
        std::vector<std::string> all{"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", Dir().string(), "-U", "hvx", "-d", database};
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess({"/usr/bin/psql", all, {{"PGTZ", "UTC"}}, input, ""});
    }

private:
    ProcessSetup Setup(const std::string& program, std::vector<std::string> args) const
    {
        if (m_Uid == 0) return {program, std::move(args), {{"LC_ALL", "C.UTF-8"}}, "", m_Temp.Str()};
        std::vector<std::string> all{"--reuid=" + std::to_string(m_Uid), "--regid=" + std::to_string(m_Gid),
                                     "--clear-groups", program};
        all.insert(all.end(), args.begin(), args.end());
        return {"/usr/bin/setpriv", std::move(all), {{"LC_ALL", "C.UTF-8"}}, "", m_Temp.Str()};
    }
    ProcessResult Run(const std::string& program, std::vector<std::string> args) const
    {
        return RunProcess(Setup(program, std::move(args)));
    }

    TempDir m_Temp;
    uid_t m_Uid = 0;
    gid_t m_Gid = 0;
    std::unique_ptr<BackgroundProcess> m_Server;
    std::string m_Error;
};

} // namespace hvxtest
