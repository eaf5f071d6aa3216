#include "ScannerSimulator/SimulatedItem.h"

#include "ScannerSimulator/CheckRenderer.h"

#include <cstdio>
#include <ctime>

namespace HVX::ScannerSimulator {
namespace {

struct Sample {
    const char* payee;
    long cents;
    const char* words;
    const char* memo;
};

constexpr Sample kSamples[] = {
    {"ALICE EXAMPLE", 12540, "ONE HUNDRED TWENTY-FIVE AND 40/100", "INVOICE 1187"},
    {"BOB PLACEHOLDER", 9900, "NINETY-NINE AND 00/100", "RENT"},
    {"CAROL SAMPLE LTD", 250075, "TWO THOUSAND FIVE HUNDRED AND 75/100", "ORDER 55-A"},
    {"DAVID TESTCASE", 1999, "NINETEEN AND 99/100", "BOOKS"},
    {"EVE DEMO GMBH", 70000, "SEVEN HUNDRED AND 00/100", "CONSULTING"},
};

// Save order: front bitonal, rear bitonal, front gray, rear gray, front colour, rear colour,
// front colour 3. Formats rotate with the item so every naming rule of the console is met.
constexpr ImageFormat kRotation[] = {ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::TiffLittleEndian,
                                     ImageFormat::Gif89a, ImageFormat::TiffBigEndian, ImageFormat::Gif87a};

std::size_t Slot(long side, long colour) { return side == 0 ? static_cast<std::size_t>(colour) : 4 + static_cast<std::size_t>(colour); }

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

SimulatedItem::SimulatedItem(long number, const std::string& endorsement)
    : m_Number(number), m_Failures(QualityFailuresForItem(number))
{
    const Sample& sample = kSamples[static_cast<std::size_t>(number) % std::size(kSamples)];
    char amount[32];
    std::snprintf(amount, sizeof amount, "%ld.%02ld", sample.cents / 100, sample.cents % 100);
    // Routing numbers starting 00 are reserved and belong to no bank; 001234561 still passes the
    // 3-7-1 checksum, so a reader that checks it accepts the line, and no check is ever drawn on
    // a real bank's number.
    char codeLine[64];
    std::snprintf(codeLine, sizeof codeLine, "T001234561T %010ldU %05ld", 4455660000L + number, number % 100000);
    m_CodeLine = codeLine;
    m_OcrText = std::string(sample.payee) + " " + amount;

    CheckContent check{number, sample.payee, amount, sample.words, Today(), sample.memo, m_CodeLine, endorsement};
    const Raster front = RenderFront(check);
    const Raster rear = RenderRear(check);
    const Raster frontGray = front.ToGray();
    const Raster rearGray = rear.ToGray();

    struct Job {
        long side, colour;
        const Raster* picture;
        bool bitonal;
    };
    const Raster strip = RenderCodeLineStrip(check);
    const Job jobs[] = {{0, 0, &frontGray, true}, {1, 0, &rearGray, true}, {0, 1, &frontGray, false}, {1, 1, &rearGray, false}, {0, 2, &front, false}, {1, 2, &rear, false}, {0, 3, &strip, false}};
    for (std::size_t j = 0; j < std::size(jobs); ++j) {
        const ImageFormat format = kRotation[(static_cast<std::size_t>(number) + j) % std::size(kRotation)];
        m_Images[Slot(jobs[j].side, jobs[j].colour)] = Encode(*jobs[j].picture, format, jobs[j].bitonal);
    }
}

const Bytes* SimulatedItem::Image(long side, long colour) const
{
    if (side == 0 && colour >= 0 && colour <= 3) return &m_Images[Slot(side, colour)];
    if (side == 1 && colour >= 0 && colour <= 2) return &m_Images[Slot(side, colour)];
    return nullptr;
}

const QualityFailure* SimulatedItem::FindFailure(long side, long index, long test) const
{
    for (const auto& f : m_Failures)
        if (f.side == side && f.index == index && f.test == test) return &f;
    return nullptr;
}

} // namespace HVX::ScannerSimulator
