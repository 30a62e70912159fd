/*
 * Draws the test pictures straight into planar YUV arrays, with no outside drawing code. A picture
 * must be sized with Resize first; PaintClipPicture then lays down the bands and colour ramps, the
 * moving box, the dark plate and the letters, in that order, so the label stays readable when the
 * box passes behind it. Box, plate and letters all go through FillRect, which keeps luma and the
 * half-size chroma planes in step. The result depends on nothing but the size, the index, the
 * frame count and the label.
 */
#include "sim/clips/ClipPainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 the left column.
struct Glyph {
    char c;
    // A set bit is a lit pixel. The top row of '1' is 0x04, binary 00100, which lights the middle
    // column.
    std::uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};
// A hollow box, drawn for characters the font lacks.
constexpr std::uint8_t kUnknown[7] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};

// Lower case is drawn as upper case. The cast to unsigned char is needed because toupper is
// undefined for negative values, which bytes above 127 can be.
const std::uint8_t* GlyphRows(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kFont)
        if (g.c == c) return g.rows;
    return kUnknown;
}

constexpr int kGlyphCols = 6;  // 5 columns and a gap
constexpr int kLabelChars = 14;

void FillRect(ClipPicture& p, int x0, int y0, int w, int h, std::uint8_t yv, std::uint8_t uv,
              std::uint8_t vv) {
    // The far edges are worked out from the start as passed in, before it is clamped; the other
    // way round, a box cut off at the left would come out too wide. With x0 = -4 and w = 10,
    // columns 0 to 5 are filled.
    const int x1 = std::min(p.width, x0 + w), y1 = std::min(p.height, y0 + h);
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    for (int y = y0; y < y1; ++y) std::fill(&p.y[y * p.width + x0], &p.y[y * p.width + x1], yv);
    const int cw = p.width / 2;
    // A chroma sample covers 2 x 2 pixels, so odd edges are rounded outwards: luma columns 3 to 6
    // colour chroma columns 1 to 3, which cover luma 2 to 7.
    for (int y = y0 / 2; y < (y1 + 1) / 2; ++y)
        for (int x = x0 / 2; x < (x1 + 1) / 2; ++x) {
            p.u[y * cw + x] = uv;
            p.v[y * cw + x] = vv;
        }
}

}  // namespace

void ClipPicture::Resize(int w, int h) {
    width = w;
    height = h;
    // Starts as video black: luma 16 and neutral chroma 128.
    y.assign(static_cast<size_t>(w) * h, 16);
    u.assign(static_cast<size_t>(w / 2) * (h / 2), 128);
    v.assign(static_cast<size_t>(w / 2) * (h / 2), 128);
}

std::string ClipLabel(int channel, const std::string& name) {
    char head[16];
    std::snprintf(head, sizeof head, "CH%02d", channel + 1);
    std::string label = head;
    if (!name.empty()) label += " " + name;
    // The cut counts bytes. "CH01 Front door" has 15 and becomes "CH01 Front doo".
    if (label.size() > kLabelChars) label.resize(kLabelChars);
    return label;
}

void PaintClipPicture(ClipPicture& p, int index, int frames, const std::string& label) {
    const int w = p.width, h = p.height;
    // Runs from 0 up to just below 1, so the last picture is one step short of the first and the
    // loop shows no doubled picture. A frame count of 0 gives a still picture.
    const double phase = frames > 0 ? static_cast<double>(index % frames) / frames : 0.0;
    // Background: diagonal bands that slide one period over the clip.
    const int period = 64;
    const int shift = static_cast<int>(phase * period);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = &p.y[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            // Luma follows a triangle wave along x + y: 40 at t = 0, 136 at t = 32 and back to 43
            // at t = 63.
            const int t = (x + y + shift) % period;
            row[x] = static_cast<std::uint8_t>(40 + (t < period / 2 ? t : period - t) * 3);
        }
    }
    const int cw = w / 2;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < cw; ++x) {
            p.u[y * cw + x] = static_cast<std::uint8_t>(96 + (x * 64) / cw);
            p.v[y * cw + x] = static_cast<std::uint8_t>(96 + (y * 128) / h);
        }
    // A box that runs once around an ellipse over the clip.
    const double a = phase * 2 * M_PI;
    const int bs = std::max(16, h / 6);
    // The box's centre moves on an ellipse that keeps half a box of margin. At 704 x 480 the box
    // is 80 wide and starts at x = 352 + 272 - 40 = 584, so it ends 40 pixels from the right edge.
    const int bx = static_cast<int>(w / 2 + std::cos(a) * (w / 2 - bs) - bs / 2.0);
    const int by = static_cast<int>(h / 2 + std::sin(a) * (h / 2 - bs) - bs / 2.0);
    FillRect(p, bx, by, bs, bs, 210, 60, 200);
    // The label, as large as the width allows, on a dark plate in the upper third.
    const int chars = std::max<int>(1, static_cast<int>(label.size()));
    // The smaller of what width and height allow. For 14 characters at 704 x 480 the width gives
    // 688 / 84 = 8 and the height 15, so 8 is used; a bare "CH01" is held to 15 by the height.
    const int scale = std::max(1, std::min((w - 16) / (chars * kGlyphCols), h / 4 / 8));
    const int lx = (w - chars * kGlyphCols * scale) / 2, ly = h / 8;
    // The plate leaves two font pixels around the text. The last character's empty gap column
    // already gives one on the right, hence 3 and not 4 in the width; the height is 2 + 7 + 2 =
    // 11.
    FillRect(p, lx - scale * 2, ly - scale * 2, chars * kGlyphCols * scale + scale * 3, 11 * scale, 24, 128,
             128);
    for (int i = 0; i < static_cast<int>(label.size()); ++i) {
        const std::uint8_t* rows = GlyphRows(label[i]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (rows[gy] & (0x10 >> gx))
                    FillRect(p, lx + (i * kGlyphCols + gx) * scale, ly + gy * scale, scale, scale, 235, 128,
                             128);
    }
}
