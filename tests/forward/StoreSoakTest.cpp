/*
 * Runs a fleet of stations against the store under repeated failures, then checks the result in
 * SQL. Each station gets its own folder, settings and log; its writer runs to the end before its
 * forwarder starts, so the whole log waits in the ring when forwarding begins. The test then polls
 * the row count and uses it as the clock for the disturbances. The forwarders are stopped before
 * the final queries, so that the table no longer changes while it is checked.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "StoreWorld.h"

namespace {

using hvxtest::WaitFor;

// 10^6 entries from 100 stations, each its own log, writer and forwarder, into four store
// collectors (25 stations each) and one database. While they stream, the collectors are killed
// and started again 20 times and the database stopped as by a crash (immediate shutdown) and
// started again 5 times. Every entry the writers wrote is then in the store exactly once.
class StoreSoakTest : public hvxtest::StoreWorld {
protected:
    static constexpr int Stations = 100;
    static constexpr int Collectors = 4;
    static constexpr int Threads = 2;
    static constexpr int PerThread = 5000;

    // Also runs after a failed assertion, when forwarders may still be held. They are dropped
    // before their logs' shared memory is unlinked and before the base class stops the collectors
    // and the database. The results of shm_unlink are ignored, so a name that was never created
    // does no harm.
    void TearDown() override
    {
        m_Forwarders.clear();
        for (const auto& name : m_Segments) {
            ::shm_unlink(("Global\\" + name).c_str());
            ::shm_unlink(("Global\\" + name + "Lk").c_str());
            ::shm_unlink(("Global\\" + name + "LkHolders").c_str());
            ::shm_unlink(name.c_str());
        }
        StoreWorld::TearDown();
    }

    std::filesystem::path StationDir(int i) const { return Work() / "stations" / ("st" + std::to_string(i)); }
    // HOME is the folder under which PrepareStation writes the station's Tavrin.ini, so the writer
    // and the forwarder of one station are given the same settings and no other station's.
    std::map<std::string, std::string> StationEnvironment(int i) const
    {
        auto env = Environment();
        env["HOME"] = (StationDir(i) / "home").string();
        return env;
    }
    void PrepareStation(int i)
    {
        const std::string log = hvxtest::UniqueLogName("soak");
        // Recorded before any process can create the log, so TearDown has the name even if the
        // test ends early.
        m_Segments.push_back(log);
        // Room for all of the station's entries: nothing laps however long the store is away.
        WriteFile(StationDir(i) / "home/Halvex/Logging/Tavrin/Tavrin.ini",
                  "[Logging]\nName=" + log + "\nNumberOfRecords=" + std::to_string(Threads * PerThread + 1000) +
                      "\nLengthOfRecord=128\n");
        // Station 7 goes to collector 7 % 4 = 3 and sends batches. As the number of collectors is
        // even, collectors 1 and 3 get only batching stations, 0 and 2 only the others.
        WriteFile(StationDir(i) / "forward.ini", "[Forward]\nTarget=127.0.0.1:" + std::to_string(StorePort(i % Collectors)) +
                                                     "\nLogs=main\nStation=soak-" + std::to_string(i) +
                                                     "\nPollMilliseconds=100\nHeartbeatSeconds=5\n" +
                                                     // Half the fleet sends batches.
                                                     (i % 2 == 1 ? "BatchEntries=100\n" : ""));
    }
    std::unique_ptr<hvxtest::BackgroundProcess> StartWriter(int i)
    {
        return std::make_unique<hvxtest::BackgroundProcess>(
            hvxtest::ProcessSetup{LOGWRITE_BINARY,
                                  {"--count", std::to_string(PerThread), "--threads", std::to_string(Threads)},
                                  StationEnvironment(i),
                                  "",
                                  StationDir(i).string()},
            hvxtest::BackgroundProcess::OutputFile{(StationDir(i) / "writer.out").string()});
    }
    void StartForwarder(int i)
    {
        m_Forwarders.push_back(std::make_unique<hvxtest::BackgroundProcess>(
            hvxtest::ProcessSetup{FORWARD_BINARY,
                                  {"--config", (StationDir(i) / "forward.ini").string(), "--state",
                                   (StationDir(i) / "state").string()},
                                  StationEnvironment(i),
                                  "",
                                  StationDir(i).string()},
            hvxtest::BackgroundProcess::OutputFile{(StationDir(i) / "forwarder.out").string()}));
    }

    std::vector<std::string> m_Segments;
    // Held by the fixture, not the test body, so that TearDown decides when they go.
    std::vector<std::unique_ptr<hvxtest::BackgroundProcess>> m_Forwarders;
};

TEST_F(StoreSoakTest, AMillionEntriesThroughRestartsAreStoredOnceEach)
{
    const auto start = std::chrono::steady_clock::now();
    constexpr std::size_t Total = std::size_t{Stations} * Threads * PerThread;
    for (int c = 0; c < Collectors; ++c) StartStore(c);
    std::vector<std::unique_ptr<hvxtest::BackgroundProcess>> writers;
    for (int i = 0; i < Stations; ++i) {
        PrepareStation(i);
        writers.push_back(StartWriter(i));
    }
    for (int i = 0; i < Stations; ++i) {
        ASSERT_EQ(writers[i]->Wait(std::chrono::seconds(120)), 0) << ReadFile(StationDir(i) / "writer.out");
        StartForwarder(i);
    }

    // 25 disturbances spread over the run: every fifth the database, else a collector in turn.
    constexpr int Events = 25;
    int collectorKills = 0, databaseRestarts = 0;
    for (int e = 0; e < Events; ++e) {
        // Dividing by Events + 2 keeps the disturbances off both ends: the first is due at 37037
        // stored entries, the last at 925925, with entries still to come after it.
        const std::size_t due = Total * (e + 1) / (Events + 2);
        ASSERT_TRUE(WaitFor([&] { return Count("SELECT count(*) FROM hvx_entries") >= due; }, std::chrono::minutes(5)))
            << "stuck before " << due;
        if (e % 5 == 4) {
            StopDatabase(SIGQUIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            StartDatabase();
            ++databaseRestarts;
        } else {
            // Counted by kills, not by e, so a database restart doesn't use up a collector's turn:
            // each of the four is killed five times.
            const int c = collectorKills % Collectors;
            StopStore(SIGKILL, c);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // StorePort remembers the port of each instance, so the restarted collector listens
            // where the stations' forward.ini points.
            StartStore(c);
            ++collectorKills;
        }
    }
    EXPECT_EQ(collectorKills, 20);
    EXPECT_EQ(databaseRestarts, 5);
    // Reaching Total isn't proof yet, since duplicates count too; the exact checks follow once the
    // forwarders have stopped.
    ASSERT_TRUE(WaitFor([&] { return Count("SELECT count(*) FROM hvx_entries") >= Total; }, std::chrono::minutes(10)))
        << Count("SELECT count(*) FROM hvx_entries") << " of " << Total;
    for (auto& f : m_Forwarders) {
        f->Signal(SIGTERM);
        EXPECT_EQ(f->Wait(std::chrono::seconds(60)), 0);
    }

    // What each writer thread wrote: entries n=1..PerThread, their texts naming the thread id
    // that the entry carries; each once, nothing else.
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries"), Total);
    // Catches a duplicate that makes up for a loss: the plain count would still be Total, this one
    // Total - 1.
    EXPECT_EQ(Count("SELECT count(DISTINCT (station, text)) FROM hvx_entries"), Total);
    // Thread 4660 must appear in the text as 0x0000000000001234. A null thread is tested by
    // itself, because comparing with null would leave the row out of the count.
    EXPECT_EQ(Count("SELECT count(*) FROM hvx_entries WHERE thread IS NULL OR log <> 'main' OR type <> 0 OR "
                    "split_part(text, ' id=', 2) <> '0x' || lpad(to_hex(thread), 16, '0')"),
              0u);
    // The cast to int matters: as text, 999 would sort above 5000 and be the maximum. 100 stations
    // with 2 threads give 200 complete groups.
    EXPECT_EQ(Count("SELECT count(*) FROM (SELECT station, split_part(text, ' n=', 1) AS writer, "
                    "min(split_part(split_part(text, ' n=', 2), ' ', 1)::int) AS first, "
                    "max(split_part(split_part(text, ' n=', 2), ' ', 1)::int) AS last, count(*) AS n "
                    "FROM hvx_entries GROUP BY 1, 2) w WHERE first = 1 AND last = " +
                    std::to_string(PerThread) +
                    " AND n = " + std::to_string(PerThread)),
              std::size_t{Stations} * Threads);
    EXPECT_EQ(Count("SELECT count(DISTINCT station) FROM hvx_heartbeats"), std::size_t{Stations});

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("stored %zu entries of %d stations through %d collector kills and %d database crashes in %lld s\n", Total,
                Stations, collectorKills, databaseRestarts, static_cast<long long>(seconds));
}

} // namespace
