#pragma once

// The store's world: the forwarder's world, a PostgreSQL server of the test's own (initdb and
// postgres in a temporary folder, reached only on a Unix socket there, stopped by its pid) with
// the repository's schema loaded, and rsyslogd with the repository's store configuration.
// Servers refuse to run as root, so as root the server's programs run as the postgres user.

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ForwardWorld.h"

namespace hvxtest {

inline const std::string PostgresBin = "/usr/lib/postgresql/15/bin/";

class StoreWorld : public ForwardWorld {
protected:
    void SetUp() override
    {
        ForwardWorld::SetUp();
        if (::access((PostgresBin + "initdb").c_str(), X_OK) != 0)
            GTEST_SKIP() << "PostgreSQL 15 is not installed (postgresql-15, see scripts/setup)";
        if (::access("/usr/lib/x86_64-linux-gnu/rsyslog/ompgsql.so", R_OK) != 0)
            GTEST_SKIP() << "rsyslog's PostgreSQL output is not installed (rsyslog-pgsql, see scripts/setup)";
        // The server's user must reach its folders; the test's own stays private.
        ::chmod(m_PgDir.Path().c_str(), 0755);
        for (const auto& dir : {DataDir(), SocketDir()}) {
            std::filesystem::create_directories(dir);
            if (const passwd* pw = ::geteuid() == 0 ? ::getpwnam("postgres") : nullptr) {
                ASSERT_EQ(::chown(dir.c_str(), pw->pw_uid, pw->pw_gid), 0);
            }
        }
        std::filesystem::permissions(DataDir(), std::filesystem::perms::owner_all);
        const auto init = AsServerUser(PostgresBin + "initdb",
                                       {"-D", DataDir().string(), "-U", "hvx", "--auth=trust", "-E", "UTF8",
                                        "--locale=C.UTF-8", "--no-sync"});
        ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
        StartDatabase();
        ASSERT_EQ(Psql("postgres", "CREATE DATABASE hvx").exitCode, 0);
        const auto schema = RunProcess({"/usr/bin/psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", Uri(), "-f", STORE_SQL}, {}, "", Work().string()});
        ASSERT_EQ(schema.exitCode, 0) << schema.err;
    }
    void TearDown() override
    {
        StopStores();
        StopDatabase();
        ForwardWorld::TearDown();
    }

    std::filesystem::path DataDir() const { return m_PgDir.Path() / "data"; }
    std::filesystem::path SocketDir() const { return m_PgDir.Path() / "run"; }
    // The store as libpq takes it (what HVX_STORE_URI and the retention command are given).
    std::string Uri(const std::string& database = "hvx") const
    {
        return "postgresql:///" + database + "?host=" + SocketDir().string() + "&user=hvx";
    }

    ProcessResult AsServerUser(const std::string& program, std::vector<std::string> args) const
    {
        if (::geteuid() == 0) {
            args.insert(args.begin(), {"-u", "postgres", "--", program});
            return RunProcess({"/usr/sbin/runuser", args, {}, "", "/"});
        }
        return RunProcess({program, args, {}, "", "/"});
    }

    void StartDatabase()
    {
        std::vector<std::string> args{"-D", DataDir().string(), "-k", SocketDir().string(), "-c", "listen_addresses=",
                                      "-c", "fsync=on", "-c", "max_connections=50"};
        if (::geteuid() == 0) {
            args.insert(args.begin(), {"-u", "postgres", "--", PostgresBin + "postgres"});
            m_Postgres = std::make_unique<BackgroundProcess>(ProcessSetup{"/usr/sbin/runuser", args, {}, "", "/"},
                                                             BackgroundProcess::OutputFile{(Work() / "postgres.out").string()});
        } else {
            m_Postgres = std::make_unique<BackgroundProcess>(ProcessSetup{PostgresBin + "postgres", args, {}, "", "/"},
                                                             BackgroundProcess::OutputFile{(Work() / "postgres.out").string()});
        }
        ASSERT_TRUE(WaitFor([&] {
            return RunProcess({PostgresBin + "pg_isready", {"-q", "-h", SocketDir().string()}, {}, "", "/"}).exitCode == 0 ||
                   !m_Postgres->Running();
        },
                            std::chrono::seconds(30)));
        ASSERT_TRUE(m_Postgres->Running()) << ReadFile(Work() / "postgres.out");
    }
    // The server's own pid (runuser's child) from its pid file: SIGINT is its fast shutdown,
    // SIGQUIT its immediate one (a crash, as far as the data is concerned).
    void StopDatabase(int signal = SIGINT)
    {
        if (!m_Postgres) return;
        std::ifstream pidFile(DataDir() / "postmaster.pid");
        pid_t pid = 0;
        if (pidFile >> pid && pid > 0) ::kill(pid, signal);
        m_Postgres->Wait(std::chrono::seconds(30));
        m_Postgres.reset();
    }

    ProcessResult Psql(const std::string& database, const std::string& sql) const
    {
        return RunProcess({"/usr/bin/psql", {"-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", Uri(database), "-c", sql}, {}, "", Work().string()});
    }
    // The rows of a query, one line each, fields separated by '|'.
    std::string Query(const std::string& sql) const
    {
        const auto result = Psql("hvx", sql);
        EXPECT_EQ(result.exitCode, 0) << sql << "\n"
                                      << result.err;
        return result.out;
    }
    std::size_t Count(const std::string& sql) const
    {
        const std::string out = Query(sql);
        return out.empty() ? 0 : std::stoull(out);
    }

    // Store collectors: instance 0 listens on Port(), each other one on a port of its own
    // (StorePort), with its own pid file and work folder.
    int StorePort(std::size_t instance)
    {
        while (m_StorePorts.size() <= instance) m_StorePorts.push_back(m_StorePorts.empty() ? Port() : FreePort());
        return m_StorePorts[instance];
    }
    void StartStore(std::size_t instance = 0)
    {
        if (m_Stores.size() <= instance) m_Stores.resize(instance + 1);
        const std::string name = "rsyslog-store" + std::to_string(instance);
        const auto work = CollectorWork() / name;
        std::filesystem::create_directories(work);
        std::filesystem::remove(Work() / (name + ".pid"));
        const int port = StorePort(instance);
        m_Stores[instance] = std::make_unique<BackgroundProcess>(
            ProcessSetup{"/usr/sbin/rsyslogd",
                         {"-n", "-f", STORE_CONF, "-i", (Work() / (name + ".pid")).string()},
                         {{"HVX_RELP_ADDRESS", "127.0.0.1"},
                          {"HVX_RELP_PORT", std::to_string(port)},
                          {"HVX_COLLECT_WORKDIR", work.string()},
                          {"HVX_STORE_URI", Uri()}},
                         "",
                         Work().string()},
            BackgroundProcess::OutputFile{(Work() / (name + ".out")).string()});
        BackgroundProcess& store = *m_Stores[instance];
        ASSERT_TRUE(WaitFor([&] { return Accepts(port) || !store.Running(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(store.Running()) << ReadFile(Work() / (name + ".out"));
    }
    void StopStore(int signal = SIGTERM, std::size_t instance = 0)
    {
        if (instance >= m_Stores.size() || !m_Stores[instance]) return;
        m_Stores[instance]->Signal(signal);
        m_Stores[instance]->Wait(std::chrono::seconds(30));
        m_Stores[instance].reset();
    }
    void StopStores()
    {
        for (std::size_t i = 0; i < m_Stores.size(); ++i) StopStore(SIGTERM, i);
    }

private:
    TempDir m_PgDir;
    std::unique_ptr<BackgroundProcess> m_Postgres;
    std::vector<int> m_StorePorts;
    std::vector<std::unique_ptr<BackgroundProcess>> m_Stores;
};

} // namespace hvxtest
