// The peer of the forwarding rate: reads messages (one per line) into memory, then sends them
// over one RELP session as fast as the session allows and closes it (waiting for every answer).
// Prints the seconds the sending took.
//   forward_bench_sender HOST PORT FILE

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Tools/hvx-log-forward/RelpSender.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: forward_bench_sender HOST PORT FILE\n");
        return 2;
    }
    std::vector<std::string> messages;
    std::ifstream in(argv[3]);
    for (std::string line; std::getline(in, line);) messages.push_back(line);
    HVX::Tools::LogForward::RelpSender sender({argv[1], argv[2], false, "", "", "", ""});
    const auto start = std::chrono::steady_clock::now();
    if (!sender.Connect()) {
        std::fprintf(stderr, "%s\n", sender.LastError().c_str());
        return 1;
    }
    for (const auto& m : messages)
        if (!sender.Send(m)) {
            std::fprintf(stderr, "%s\n", sender.LastError().c_str());
            return 1;
        }
    if (!sender.Close()) return 1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    return 0;
}
