/*
 * Draws one check as three separate pictures: a colour front, a colour rear and a one-channel
 * strip with the code line alone. Front and rear first get paper and a frame, then texts and rules
 * at fixed pixel positions, so the paper has to be painted before anything else. The functions
 * share only constants and the paper painter, and each returns a raster of its own.
 */
#include "ScannerSimulator/CheckRenderer.h"

namespace HVX::ScannerSimulator {
namespace {

constexpr Rgb kInk{20, 24, 60};
constexpr Rgb kRule{90, 90, 110};
constexpr Rgb kRed{170, 30, 30};

// A pale safety-paper background: a gradient with fine diagonal lines.
void PaintPaper(Raster& r, Rgb from, Rgb to)
{
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            // The blend weight depends on x alone: 0 at the left edge, and always below 255, so
            // the right edge stops just short of the second colour.
            const int t = x * 255 / r.Width();
            // A weighted mean, which cannot leave the range of its two ends: 226 to 214 at t = 127
            // gives 220.
            auto mix = [t](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * (255 - t) + b * t) / 255); };
            Rgb c{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
            // Darkens every eleventh diagonal. The subtraction is not clamped, so channels must
            // stay at 12 or more (8 for blue) or they wrap round to bright values; the lowest
            // passed in here is 214.
            if ((x + y) % 11 == 0) c = {static_cast<std::uint8_t>(c.r - 12), static_cast<std::uint8_t>(c.g - 12), static_cast<std::uint8_t>(c.b - 8)};
            r.Set(x, y, c);
        }
}

} // namespace

Raster RenderFront(const CheckContent& check)
{
    Raster r(kCheckWidth, kCheckHeight, 3);
    PaintPaper(r, {226, 238, 248}, {214, 236, 222});
    r.FrameRect(4, 4, kCheckWidth - 8, kCheckHeight - 8, 2, kRule);

    r.Text(18, 16, "HALVEX DEMONSTRATION BANK", 2, kInk);
    r.Text(18, 36, "1 SAMPLE SQUARE, TESTVILLE", 1, kRule);
    const std::string number = std::to_string(check.number);
    // Right-aligned: the start moves left by the text's width, so longer numbers grow away from
    // the edge.
    r.Text(kCheckWidth - 20 - Raster::TextWidth(number, 2), 16, number, 2, kRed);
    r.Text(380, 52, "DATE", 1, kRule);
    r.Text(412, 50, check.date, 1, kInk);
    r.Line(410, 60, 570, 60, 1, kRule);

    r.Text(18, 84, "PAY TO THE", 1, kRule);
    r.Text(18, 94, "ORDER OF", 1, kRule);
    r.Text(80, 86, check.payee, 2, kInk);
    r.Line(76, 104, 440, 104, 1, kRule);

    r.FrameRect(452, 78, 130, 32, 2, kInk);
    r.Text(460, 86, "$", 2, kInk);
    r.Text(480, 86, check.amount, 2, kInk);

    r.Text(18, 126, check.amountWords, 1, kInk);
    r.Line(14, 136, 520, 136, 1, kRule);
    r.Text(526, 128, "DOLLARS", 1, kRule);

    r.Text(18, 176, "MEMO", 1, kRule);
    r.Text(52, 174, check.memo, 1, kInk);
    r.Line(50, 184, 260, 184, 1, kRule);
    // A signature: a few joined strokes over the signature line.
    const int xs[] = {360, 380, 392, 410, 425, 447, 470, 492, 520};
    const int ys[] = {182, 160, 185, 158, 181, 166, 178, 160, 176};
    // Nine points give eight strokes, each starting where the last one ended; the 9 must follow
    // the length of both arrays.
    for (int i = 0; i + 1 < 9; ++i) r.Line(xs[i], ys[i], xs[i + 1], ys[i + 1], 2, kInk);
    r.Line(340, 186, 580, 186, 1, kRule);

    r.Text(40, 226, check.codeLine, 3, {0, 0, 0});
    return r;
}

Raster RenderRear(const CheckContent& check)
{
    Raster r(kCheckWidth, kCheckHeight, 3);
    PaintPaper(r, {240, 240, 232}, {232, 236, 240});
    r.FrameRect(4, 4, kCheckWidth - 8, kCheckHeight - 8, 2, kRule);

    r.Text(400, 16, "ENDORSE HERE", 1, kRule);
    // Four writing lines, at y = 40, 60, 80 and 100.
    for (int y = 40; y <= 100; y += 20) r.Line(380, y, 585, y, 1, kRule);
    r.Text(18, 24, "FOR DEPOSIT ONLY", 2, kInk);
    r.Text(18, 52, check.endorsement.empty() ? std::string("(NO ENDORSEMENT)") : check.endorsement, 2, kRed);
    r.Text(18, 80, "ITEM " + std::to_string(check.number) + "  " + check.date, 1, kInk);
    r.Line(14, 120, 586, 120, 1, kRule);
    r.Text(120, 126, "DO NOT WRITE, STAMP, OR SIGN BELOW THIS LINE", 1, kRule);
    return r;
}

Raster RenderCodeLineStrip(const CheckContent& check)
{
    Raster r(kCheckWidth, 48, 1);
    // Same left position, scale and colour as the code line on the front, only with a different
    // height.
    r.Text(40, 14, check.codeLine, 3, {0, 0, 0});
    return r;
}

} // namespace HVX::ScannerSimulator
