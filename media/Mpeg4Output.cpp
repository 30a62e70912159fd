// Output stage of the MPEG-4 decoder: which picture is shown, post-processing and output formats.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/Mpeg4DecoderState.h"

namespace {

// Clamps to 0..255, because the colour sums in ToRgb can fall below 0 or pass 255 for strongly
// coloured samples.
inline uint8_t Sat8(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}
// (a << 3) * k, high 16 bits: factors in units of 1/8192.
inline int Term(int a, int k) {
    // The shift rounds down, not toward zero, so Term(-1, 3218) is -25744 >> 16 = -1.
    return (a * 8 * k) >> 16;
}

struct Rgb {
    uint8_t r, g, b;
};

inline Rgb ToRgb(int y, int cb, int cr) {
    // Luma starts at 16 and is stretched by 9576/8192, so 16 gives 0 and 235 gives 219 * 8 * 9576
    // >> 16 = 255. Anything darker than 16 is held at 0. Chroma is centred on 128.
    const int yy = Term(std::max(y - 16, 0), 9576), u = cb - 128, v = cr - 128;
    return {Sat8(yy + Term(v, 13123)), Sat8(yy - Term(u, 3218) - Term(v, 6686)), Sat8(yy + Term(u, 16591))};
}

// A borrowed view of one 4:2:0 picture. Strides are in bytes, and both chroma planes share cs.
struct Planes {
    const uint8_t* y;
    int ys;
    const uint8_t* cb;
    const uint8_t* cr;
    int cs;
};

// Source row r of the output (bottom-up when height is negative).
inline int SourceRow(int r, int height, bool bottomUp) {
    return bottomUp ? height - 1 - r : r;
}

// Converts one pixel at a time. Output rows are packed at width * bpp with no stride, and a
// negative signedHeight flips the picture.
void OutputRgb(const Planes& p, uint8_t* out, int width, int signedHeight, int format) {
    const bool bottomUp = signedHeight < 0;
    const int height = std::abs(signedHeight);
    const int bpp = format == MP4D_OUT_RGB32 ? 4 : format == MP4D_OUT_RGB24 ? 3 : 2;
    for (int r = 0; r < height; ++r) {
        // The flip is applied before the chroma row is derived, so luma and chroma stay on the
        // same source row. One chroma sample serves a 2x2 group of pixels.
        const int sr = SourceRow(r, height, bottomUp);
        const uint8_t* yl = p.y + sr * p.ys;
        const uint8_t* cbl = p.cb + (sr / 2) * p.cs;
        const uint8_t* crl = p.cr + (sr / 2) * p.cs;
        uint8_t* o = out + size_t(r) * width * bpp;
        for (int x = 0; x < width; ++x) {
            const Rgb c = ToRgb(yl[x], cbl[x / 2], crl[x / 2]);
            switch (format) {
                case MP4D_OUT_RGB32:
                    o[0] = c.b, o[1] = c.g, o[2] = c.r, o[3] = 0;
                    break;
                case MP4D_OUT_RGB24:
                    o[0] = c.b, o[1] = c.g, o[2] = c.r;
                    break;
                case MP4D_OUT_RGB555: {
                    // Five bits per channel with blue lowest and the top bit zero, stored low byte
                    // first: r 255, g 128, b 0 gives 0x7E00.
                    const unsigned v = (c.b >> 3) | ((c.g >> 3) << 5) | ((c.r >> 3) << 10);
                    o[0] = uint8_t(v), o[1] = uint8_t(v >> 8);
                    break;
                }
                default: {
                    // Green keeps five bits here too and sits in bits 6 to 10, so bit 5 is always
                    // zero.
                    const unsigned v = (c.b >> 3) | ((c.g >> 3) << 6) | ((c.r >> 3) << 11);
                    o[0] = uint8_t(v), o[1] = uint8_t(v >> 8);
                    break;
                }
            }
            o += bpp;
        }
    }
}

// The sign of height is dropped, so this layout is never flipped. The planes follow each other as
// Y, Cr, Cb.
void OutputYv12(const Planes& p, uint8_t* out, int width, int height, int stride) {
    height = std::abs(height);
    for (int r = 0; r < height; ++r) std::memcpy(out + size_t(r) * stride, p.y + r * p.ys, width);
    uint8_t* cr = out + size_t(stride) * height;
    // Cr takes a quarter of the luma size, so Cb starts at 5/4 of it: with stride 352 and height
    // 240, Cr is at 84480 and Cb at 105600.
    uint8_t* cb = out + size_t(stride) * height * 5 / 4;
    for (int r = 0; r < height / 2; ++r) {
        std::memcpy(cr + size_t(r) * (stride / 2), p.cr + r * p.cs, width / 2);
        std::memcpy(cb + size_t(r) * (stride / 2), p.cb + r * p.cs, width / 2);
    }
}

// Writes two pixels as four bytes sharing one Cb and one Cr. The stride counts pixels, hence the
// doubling for the row offset, and with an odd width the last column is not written.
void OutputPacked(const Planes& p, uint8_t* out, int width, int height, int stride, bool uyvy) {
    height = std::abs(height);
    for (int r = 0; r < height; ++r) {
        const uint8_t* yl = p.y + r * p.ys;
        const uint8_t* cbl = p.cb + (r / 2) * p.cs;
        const uint8_t* crl = p.cr + (r / 2) * p.cs;
        uint8_t* o = out + size_t(r) * stride * 2;
        for (int x = 0; x + 1 < width; x += 2, o += 4) {
            if (uyvy)
                o[0] = cbl[x / 2], o[1] = yl[x], o[2] = crl[x / 2], o[3] = yl[x + 1];
            else
                o[0] = yl[x], o[1] = cbl[x / 2], o[2] = yl[x + 1], o[3] = crl[x / 2];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Deblocking: v[0..9] are the samples across one edge (between v[4] and v[5]), step apart.

void FilterLineDefault(uint8_t* s, int step, int qp) {
    auto v = [&](int i) { return int(s[(i - 5) * step]); };
    const int c = 2 * (v(3) - v(6)) - 5 * (v(4) - v(5));
    // A step that is large for the quantiser is taken as picture content and kept.
    if (std::abs(c) >= 8 * qp) return;
    const int l = 2 * (v(1) - v(4)) - 5 * (v(2) - v(3));
    const int r = 2 * (v(5) - v(8)) - 5 * (v(6) - v(7));
    // Activity already present on either side is subtracted, so only the excess at the edge is
    // corrected.
    const int m = std::min({std::abs(c), std::abs(l), std::abs(r)});
    int d = (5 * (std::abs(c) - m) + 32) >> 6;
    if (c > 0) d = -d;
    const int half = (v(4) - v(5)) / 2;
    // The correction stops at half the step and becomes 0 if its sign disagrees, so the two
    // samples never cross.
    d = half >= 0 ? std::clamp(d, 0, half) : std::clamp(d, half, 0);
    s[-step] = uint8_t(v(4) - d);
    s[0] = uint8_t(v(5) + d);
}

// Smooths v[1] to v[8] with nine taps that add up to 16. The samples are copied first, since each
// result needs its neighbours' unfiltered values.
void FilterLineDc(uint8_t* s, int step, int qp) {
    int p[10];
    for (int i = 0; i < 10; ++i) p[i] = s[(i - 5) * step];
    // Positions beyond v[1] and v[8] repeat one end value: the outermost sample if it is within qp
    // of its neighbour, otherwise the neighbour, which keeps a nearby edge from bleeding in.
    const int p0 = std::abs(p[0] - p[1]) < qp ? p[0] : p[1];
    const int p9 = std::abs(p[8] - p[9]) < qp ? p[9] : p[8];
    static const int kTaps[9] = {1, 1, 2, 2, 4, 2, 2, 1, 1};
    int out[10];
    for (int n = 1; n <= 8; ++n) {
        int sum = 0;
        for (int k = -4; k <= 4; ++k) {
            const int m = n + k;
            sum += kTaps[k + 4] * (m < 1 ? p0 : m > 8 ? p9 : p[m]);
        }
        out[n] = (sum + 8) >> 4;
    }
    for (int n = 1; n <= 8; ++n) s[(n - 5) * step] = uint8_t(out[n]);
}

// One segment: 4 lines across the edge at s (first sample right of / below the edge).
void FilterSegment(uint8_t* s, int step, int lineStep, int qp) {
    int flat = 0;
    for (int l = 0; l < 4; ++l)
        for (int i = 0; i < 8; ++i) {
            const uint8_t* a = s + l * lineStep + (i - 5) * step;
            if (std::abs(int(a[0]) - int(a[step])) <= 1) ++flat;
        }
    // Of 32 neighbouring pairs, at least 16 differing by no more than 1 mark a flat area, where
    // blocking shows most and the wide filter is used.
    if (flat < 16) {
        for (int l = 0; l < 4; ++l) FilterLineDefault(s + l * lineStep, step, qp);
        return;
    }
    const uint8_t* first = s - 4 * step;
    // Compares v[1] with v[8] on the first line, and the result decides for all four lines.
    if (std::abs(int(first[0]) - int(first[7 * step])) >= 2 * qp) return;
    for (int l = 0; l < 4; ++l) FilterLineDc(s + l * lineStep, step, qp);
}

void DeblockPlane(uint8_t* plane, int stride, int width, int height, const int8_t* quant, int mbSize,
                  bool vertical, bool horizontal) {
    auto qpAt = [&](int x, int y) {
        // The quantiser is that of the macroblock right of or below the edge. It is held to at
        // least 1, because with 0 the threshold tests would reject every line.
        return std::max(1, int(quant[(y / mbSize) * kQuantStride + x / mbSize]));
    };
    // Vertical edges go first, so the horizontal pass works on their result. The bound x + 5 <=
    // width keeps v[9], four samples past the edge sample, inside the plane.
    if (vertical)
        for (int y = 0; y + 4 <= height; y += 4)
            for (int x = 8; x + 5 <= width; x += 8)
                FilterSegment(plane + y * stride + x, 1, stride, qpAt(x, y));
    if (horizontal)
        for (int y = 8; y + 5 <= height; y += 8)
            for (int x = 0; x + 4 <= width; x += 4)
                FilterSegment(plane + y * stride + x, stride, 1, qpAt(x, y));
}

}  // namespace

// Filters a tightly packed copy in dst, so src keeps its decoded samples.
void Mpeg4PostProcessPicture(const Mpeg4Frame& src, int srcStride, int srcChromaStride, const Mpeg4Frame& dst,
                             int width, int height, const int8_t* quantTable, int filterSet) {
    const int cw = width / 2, ch = height / 2;
    for (int r = 0; r < height; ++r) std::memcpy(dst.y + r * width, src.y + r * srcStride, width);
    for (int r = 0; r < ch; ++r) {
        std::memcpy(dst.cb + r * cw, src.cb + r * srcChromaStride, cw);
        std::memcpy(dst.cr + r * cw, src.cr + r * srcChromaStride, cw);
    }
    DeblockPlane(dst.y, width, width, height, quantTable, 16, filterSet & 0x01, filterSet & 0x02);
    // Chroma uses the same quantiser table with 8 samples per macroblock instead of 16.
    DeblockPlane(dst.cb, cw, cw, ch, quantTable, 8, filterSet & 0x04, filterSet & 0x08);
    DeblockPlane(dst.cr, cw, cw, ch, quantTable, 8, filterSet & 0x04, filterSet & 0x08);
}

void Mpeg4SetOutputFormat(Mpeg4DecoderState& st, int32_t format) {
    // An unknown format keeps the previous outputFormat but resets the direction to top-down.
    if (format < 1 || format > 11) {
        st.rowDirection = 1;
        return;
    }
    st.outputFormat = format;
    st.rowDirection = (format >= 4 && format <= 7) ? -1 : 1;
}

int32_t Mpeg4SetPostProcLevel(Mpeg4DecoderState& st, int32_t level) {
    if (level < 0 || level > 100) return MP4D_BAD_ARGUMENT;
    st.postProcOn = level != 0;
    // Higher levels add filters: 5 does luma vertical edges, 15 adds luma horizontal, 35 chroma
    // vertical and 45 chroma horizontal.
    st.filterSet = level == 0   ? 0
                   : level < 10 ? 0x01
                   : level < 20 ? 0x03
                   : level < 30 ? 0x13
                   : level < 40 ? 0x17
                   : level < 50 ? 0x1F
                                : 0x3F;
    return MP4D_OK;
}

void Mpeg4EmitPicture(Mpeg4DecoderState& st, uint8_t* output, int32_t outputStride, int32_t render) {
    // Coding type 2, a B picture, is shown as soon as it is decoded; other types show forwardRef
    // unless keyFrameRefMode is set.
    const bool showDecoded = st.codingType == 2 || st.keyFrameRefMode;
    // Recorded even when nothing is drawn.
    st.emitted = showDecoded ? st.target : st.forwardRef;
    if (!render || !output) return;
    const Mpeg4Frame& src = st.frames[st.emitted];
    Planes p{src.y, st.lumaStride, src.cb, src.cr, st.chromaStride};
    const int w = st.width, h = st.height;
    if (st.postProcOn && st.display.y) {
        Mpeg4PostProcessPicture(src, st.lumaStride, st.chromaStride, st.display, w, h, st.quantTable,
                                st.filterSet);
        // The processed copy has no borders, so its strides are the plain widths.
        p = {st.display.y, w, st.display.cb, st.display.cr, w / 2};
    }
    const int f = st.outputFormat;
    const int signedHeight = h * st.rowDirection;
    if (f == MP4D_OUT_YV12)
        OutputYv12(p, output, w, h, outputStride);
    else if (f == MP4D_OUT_YUY2 || f == MP4D_OUT_UYVY)
        OutputPacked(p, output, w, h, outputStride, f == MP4D_OUT_UYVY);
    else
        OutputRgb(p, output, w, signedHeight, f >= 8 ? f - 4 : f);
}
