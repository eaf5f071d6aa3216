// Units deciphered many at a time on worker threads, against the cursor that reads them one by
// one: the same lines and the same report, however the bytes arrive.

#include <gtest/gtest.h>

#include <deque>

#include "LogFileBytes.h"
#include "Logging/LogFiles/UnitDecoder.h"

using namespace HVX::Logging::LogFiles;
using HVX::Logging::Sources::KeyCandidate;
using namespace hvxtest;

namespace {

struct Decoded {
    std::string lines;
    ReadReport report;
};

Decoded ByCursor(const std::string& bytes, const KeyCandidate& key)
{
    Decoded d;
    EntryCursor cursor(Span(bytes), FileKind::Units, "s", {key}, 1);
    cursor.SetLinesOnly(true);
    Entry e;
    while (cursor.Next(e)) d.lines += e.lines;
    d.report = cursor.Report();
    return d;
}

void Add(Decoded& d, const DecodedUnits& run, std::size_t base)
{
    for (const auto lines : run.lines) d.lines += lines;
    const ReadReport& r = run.report;
    if (d.report.badUnits == 0 && r.badUnits > 0) d.report.firstBadOffset = base + r.firstBadOffset;
    if (r.framingLost) {
        d.report.framingLost = true;
        d.report.framingOffset = base + r.framingOffset;
        d.report.framingError = r.framingError;
    }
    d.report.units += r.units;
    d.report.badUnits += r.badUnits;
    d.report.entries += r.entries;
}

// bytes in three runs cut at about a third and two thirds, each framed as its bytes arrive in steps of
// step, the way hvx-log-cat goes: two runs being deciphered while the next is framed, the oldest
// written out while the next two are deciphered.
Decoded ByDecoder(const std::string& bytes, const KeyCandidate& key, unsigned threads, std::size_t step)
{
    Decoded d;
    UnitDecoder decoder(key.cipher, threads);
    const auto all = Span(bytes);
    std::deque<std::size_t> bases; // of the runs under way
    std::size_t from = 0;
    bool lost = false;
    for (int run = 0; run < 3 && !lost; ++run) {
        const std::size_t to = run == 2 ? bytes.size() : bytes.size() * static_cast<std::size_t>(run + 1) / 3;
        std::size_t held = from, whole = 0;
        do {
            held = std::min(to, held + step);
            whole = decoder.Frame(all.subspan(from, held - from), held == bytes.size());
        } while (held < to && !decoder.FramingLost());
        lost = decoder.FramingLost();
        const DecodedUnits* done = decoder.Running() == 2 ? &decoder.Wait() : nullptr;
        decoder.Start(all.subspan(from, whole));
        if (done != nullptr) {
            Add(d, *done, bases.front()); // still valid while the next runs are deciphered
            bases.pop_front();
        }
        bases.push_back(from);
        from += whole;
    }
    for (; !bases.empty(); bases.pop_front()) Add(d, decoder.Wait(), bases.front());
    return d;
}

std::string T(int n)
{
    char time[32];
    std::snprintf(time, sizeof time, "2026/12/20 10:%02d:%02d.%03d", n / 60000 % 60, n / 1000 % 60, n % 1000);
    return time;
}

} // namespace

TEST(UnitDecoder, GivesTheLinesAndReportOfTheCursorOnGoodAndDamagedUnits)
{
    const KeyCandidate key{"k", Cipher("rightkey")};
    std::string good;
    for (int n = 0; n < 6000; ++n) good += Unit(key.cipher, Line(T(n), static_cast<std::uint32_t>(n % 3), "unit " + std::to_string(n) + std::string(n % 70, '-')));
    std::string zero(3, '\0');
    zero[2] = '\n';
    std::string damaged = good;
    damaged[good.size() / 3 + 5] ^= 0x40; // inside some unit: its ciphertext, its length or its line feed
    damaged[good.size() * 3 / 4 + 9] ^= 0x01;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"good", good},
        {"damaged here and there", damaged},
        {"empty and undecipherable units", zero + good.substr(0, 300000) + zero + Unit(key.cipher, std::string("\0late\n", 6)) + good.substr(300000)},
        {"cut at the end", good.substr(0, good.size() - 5)},
        {"wrong key", [&] { std::string w; for (int n = 0; n < 2000; ++n) w += Unit(Cipher("otherkey"), Line(T(n), 1, "x")); return w; }()},
        {"one unit", Unit(key.cipher, Line(T(0), 1, "alone"))},
    };
    for (const auto& c : cases) {
        const Decoded expected = ByCursor(c.bytes, key);
        for (const unsigned threads : {1u, 4u}) {
            for (const std::size_t step : {std::size_t{1} << 30, std::size_t{77777}}) {
                SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads) + ", step " + std::to_string(step));
                const Decoded got = ByDecoder(c.bytes, key, threads, step);
                EXPECT_TRUE(got.lines == expected.lines) << got.lines.size() << " bytes instead of " << expected.lines.size();
                EXPECT_EQ(got.report.units, expected.report.units);
                EXPECT_EQ(got.report.badUnits, expected.report.badUnits);
                EXPECT_EQ(got.report.entries, expected.report.entries);
                EXPECT_EQ(got.report.firstBadOffset, expected.report.firstBadOffset);
                EXPECT_EQ(got.report.framingLost, expected.report.framingLost);
                EXPECT_EQ(got.report.framingOffset, expected.report.framingOffset);
                EXPECT_EQ(got.report.framingError, expected.report.framingError);
            }
        }
    }
}
