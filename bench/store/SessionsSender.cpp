// Many stations at once for the store's ingestion benchmark: one RELP session per file of
// FOLDER (one message a line), each in a thread of its own, all connected first and then
// released together; each session is closed cleanly (every answer waited for). Prints the
// seconds from the release to the last session's close, and the release and that close on the
// monotonic clock (CLOCK_MONOTONIC, as Python's time.monotonic), for several senders at once. Unlike the forwarder's sessions these
// wait up to 300 s for an answer: a store that takes every session's burst in turn answers
// some of them later than the forwarder's 10 s, and the benchmark measures its rate, not that.
//   store_bench_sessions HOST PORT FOLDER

#include <stddef.h>
extern "C" {
#include <librelp.h>
}

#include <barrier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

void Quiet(char*, ...) {}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_bench_sessions HOST PORT FOLDER\n");
        return 2;
    }
    std::vector<std::vector<std::string>> sessions;
    for (const auto& file : std::filesystem::directory_iterator(argv[3])) {
        auto& messages = sessions.emplace_back();
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) messages.push_back(line);
    }
    std::barrier ready(static_cast<std::ptrdiff_t>(sessions.size() + 1));
    std::vector<int> failed(sessions.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        threads.emplace_back([&, i] {
            relpEngine_t* engine = nullptr;
            relpClt_t* client = nullptr;
            bool connected = relpEngineConstruct(&engine) == RELP_RET_OK;
            if (connected) {
                relpEngineSetDbgprint(engine, Quiet);
                relpEngineSetEnableCmd(engine, reinterpret_cast<unsigned char*>(const_cast<char*>("syslog")),
                                       eRelpCmdState_Required);
                connected = relpEngineCltConstruct(engine, &client) == RELP_RET_OK;
            }
            if (connected) {
                relpCltSetTimeout(client, 300);
                relpCltSetWindowSize(client, 1024);
                connected = relpCltConnect(client, AF_INET, reinterpret_cast<unsigned char*>(argv[2]),
                                           reinterpret_cast<unsigned char*>(argv[1])) == RELP_RET_OK;
            }
            ready.arrive_and_wait();
            if (!connected) {
                std::fprintf(stderr, "session %zu: cannot connect\n", i);
                failed[i] = 1;
            }
            for (std::size_t m = 0; connected && m < sessions[i].size(); ++m) {
                auto& message = sessions[i][m];
                if (relpCltSendSyslog(client, reinterpret_cast<unsigned char*>(message.data()), message.size()) !=
                    RELP_RET_OK) {
                    std::fprintf(stderr, "session %zu: sending failed\n", i);
                    failed[i] = 1;
                    break;
                }
            }
            if (client != nullptr && relpEngineCltDestruct(engine, &client) != RELP_RET_OK && connected) {
                std::fprintf(stderr, "session %zu: closing failed\n", i);
                failed[i] = 1;
            }
            if (engine != nullptr) relpEngineDestruct(&engine);
        });
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    for (auto& t : threads) t.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    for (const int f : failed)
        if (f) return 1;
    const auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    std::printf("%.6f %.6f %.6f\n", took.count(), since(start), since(start) + took.count());
    return 0;
}
