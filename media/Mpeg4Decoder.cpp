/*
 * Decodes MPEG-4 Part 2 video into caller-supplied memory, and checks watermarks in that and in
 * MPEG-2 and JPEG data. Mpeg4Decode dispatches on an option: Init builds the state, tables and
 * reader in the caller's blocks and has to come before a decode. Decode then finds a start code,
 * reads the VOL, GOV and VOP headers, assigns the frame buffers their roles and runs DecodeVop.
 * That loops over macroblocks, predicting from reference frames and adding residuals, then pads
 * the borders and emits the picture. The macroblock functions share the position, quantiser,
 * vectors and DC/AC predictors in the state, so they depend on raster order.
 */
#include "media/Mpeg4Decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/Idct.h"
#include "media/Mpeg4DecoderState.h"
#include "media/Mpeg4Idct.h"
#include "media/Mpeg4Prediction.h"
#include "media/Mpeg4Vlc.h"
#include "media/PesHeader.h"
#include "media/WatermarkReaders.h"

namespace {

// These equal the two-bit coding type of the VOP header, which is stored and compared directly.
constexpr int kI = 0, kP = 1, kB = 2, kS = 3;
constexpr int kShapeRect = 0, kShapeBinaryOnly = 2, kShapeGray = 3;
// These equal the low three bits of the macroblock type code in DecodeMacroblockIP, so their
// values cannot be renumbered. The not-coded mark below lies outside that three-bit range.
constexpr int kModeInter = 0, kModeInterQ = 1, kModeInter4v = 2, kModeIntra = 3, kModeIntraQ = 4;
constexpr int kModeNotCoded = -1;

// The instance a call works on, per thread: instances of their own may decode on several threads.
thread_local Mpeg4DecoderState* g_state = nullptr;
// The three pointers are switched together by MakeCurrent and stay set after a call. Options that
// come without memory blocks, such as the post-processing level or the watermark query, act on the
// instance this thread used last.
thread_local Mpeg4Tables* g_tables = nullptr;
thread_local Mpeg4BitReader* g_reader = nullptr;

// Bundles the references one decode call passes around. It owns nothing, so it must not outlive
// the caller's memory blocks.
struct Ctx {
    Mpeg4DecoderState& st;
    Mpeg4Tables& tb;
    Mpeg4BitReader& br;
    const Mpeg4VlcTables& vlc;
};

int CeilLog2(int v) {
    int bits = 0;
    while ((1 << bits) < v) ++bits;
    // The result is the number of bits that can hold 0..v-1, but at least 1: 30000 needs 15 bits,
    // 25 needs 5, and 1 still takes one bit in the stream.
    return std::max(bits, 1);
}

// ---------------------------------------------------------------------------------------------
// Headers

// After byte alignment a stuffing byte 0x7F may stand before the next start code.
void SkipStuffingByte(Mpeg4BitReader& br) {
    if (br.Aligned() && (br.Peek32() >> 24) == 0x7F) {
        // The test runs on a copy, so a 0x7F that is not followed by a start code prefix stays
        // unread.
        Mpeg4BitReader probe = br;
        probe.Skip(8);
        if ((probe.Peek32() >> 8) == 0x000001) br.Skip(8);
    }
}

void ReadMatrix(Mpeg4BitReader& br, uint8_t* matrix, const uint8_t* zigzag) {
    int last = 0, i = 0;
    for (; i < 64; ++i) {
        const int v = int(br.Read(8));
        // A zero ends the list early, and the loop below repeats the last value over the remaining
        // zigzag positions: 8, 17, 0 gives 8 at the first position and 17 at the other 63. A list
        // of 64 values has no closing zero.
        if (v == 0) break;
        last = v;
        matrix[zigzag[i]] = uint8_t(v);
    }
    for (; i < 64; ++i) matrix[zigzag[i]] = uint8_t(last);
}

// Reads from the VOL start code; MP4D_OK or MP4D_NOT_DECODED.
int ParseVolHeader(Ctx& c) {
    // Fields go straight into the state because later pictures may come without a VOL and rely on
    // them. Fields that are not needed still have to be consumed at their exact width, or whatever
    // follows would be read from the wrong bits.
    auto& br = c.br;
    auto& st = c.st;
    if ((br.Peek32() >> 5) != 0x8) return MP4D_OK;  // not a video object start code: earlier VOL stays
    br.Skip(32);
    // Compares 28 bits, so the codes 0x00000120 to 0x0000012F pass; the last four bits are read
    // next as the id.
    if (br.Show(28) != 0x0000012) return MP4D_NOT_DECODED;
    br.Skip(28);
    st.volId = int(br.Read(4));
    st.randomAccessible = int(br.Read1());
    st.objectType = int(br.Read(8));
    if (br.Read1()) {
        st.verid = int(br.Read(4));
        st.priority = int(br.Read(3));
    } else {
        st.verid = 1;
        st.priority = 1;
    }
    st.aspect = int(br.Read(4));
    if (st.aspect == 15) br.Skip(16);  // extended pixel aspect ratio
    if (br.Read1()) {
        st.chromaFormat = int(br.Read(2));
        st.lowDelay = int(br.Read1());
        if (br.Read1()) br.Skip(79);
    }
    st.shape = int(br.Read(2));
    // Marker bits, here and below, are stepped over without testing their value.
    br.Skip(1);
    st.timeIncRes = int(br.Read(16));
    br.Skip(1);
    st.fixedVopRate = int(br.Read1());
    // The width of this field follows from the resolution just read, as does that of the time
    // increment in each VOP header.
    if (st.fixedVopRate) st.fixedVopInc = int(br.Read(CeilLog2(st.timeIncRes)));
    if (st.shape == kShapeBinaryOnly) return br.error ? MP4D_NOT_DECODED : MP4D_OK;
    if (st.shape == kShapeRect) {
        br.Skip(1);
        st.volWidth = int(br.Read(13));
        br.Skip(1);
        st.volHeight = int(br.Read(13));
        br.Skip(1);
    }
    st.interlaced = int(br.Read1());
    st.obmcDisable = int(br.Read1());
    // The field is one bit wide in version 1 and two bits later, so verid has to be settled before
    // this point.
    st.spriteEnable = int(br.Read(st.verid == 1 ? 1 : 2));
    if (br.Read1()) {
        st.quantPrecision = int(br.Read(4));
        st.bitsPerPixel = int(br.Read(4));
    } else {
        st.quantPrecision = 5;
        st.bitsPerPixel = 8;
    }
    if (st.shape == kShapeGray) return MP4D_NOT_DECODED;
    st.quantType = int(br.Read1());
    if (st.quantType) {
        // A matrix in the stream arrives in zigzag order and replaces the one in the tables block.
        if (br.Read1()) ReadMatrix(br, c.tb.intraMatrix, c.tb.zigzag);
        if (br.Read1()) ReadMatrix(br, c.tb.interMatrix, c.tb.zigzag);
    }
    st.quarterSample = st.verid != 1 ? int(br.Read1()) : 0;
    st.complexityEstimationDisable = int(br.Read1());
    br.Skip(1);
    st.resyncMarkerDisable = 1;
    st.dataPartitioned = int(br.Read1());
    // Data partitioning and scalability change the macroblock syntax, which the code below does
    // not parse, so such streams are turned down at the header.
    if (st.dataPartitioned) return MP4D_NOT_DECODED;
    st.scalability = int(br.Read1());
    if (st.scalability) return MP4D_NOT_DECODED;
    if (br.Aligned() && br.Peek32() == 0x000001B2) return MP4D_NOT_DECODED;
    return br.error ? MP4D_NOT_DECODED : MP4D_OK;
}

void ParseGovHeader(Ctx& c) {
    auto& br = c.br;
    br.Align();
    SkipStuffingByte(br);
    // The header is optional. Without its start code nothing more is consumed, and the VOP parser
    // starts at this position.
    if (br.Peek32() != 0x000001B3) return;
    br.Skip(32);
    c.st.timeCode = int(br.Read(18));
    c.st.closedGov = int(br.Read1());
    c.st.brokenLink = int(br.Read1());
}

}  // namespace

// MP4D_OK when a VOP header was read (and its macroblocks are to be decoded), else MP4D_NOT_DECODED.
int ParseVopHeader(Mpeg4DecoderState& st, Mpeg4BitReader& br) {
    br.Align();
    SkipStuffingByte(br);
    if (br.Read(32) != 0x000001B6) return MP4D_NOT_DECODED;
    st.codingType = int(br.Read(2));
    // Counts the 1 bits up to the first 0. Past the end of the data the reader returns zeros, so
    // the loop ends on truncated input too.
    st.moduloTimeBase = 0;
    while (br.Read1() && !br.error) ++st.moduloTimeBase;
    br.Skip(1);
    st.timeIncrement = int(br.Read(CeilLog2(st.timeIncRes)));
    br.Skip(1);
    st.vopCoded = int(br.Read1());
    // A VOP that is not coded ends here. It counts as success, and DecodeVop then repeats the
    // reference picture; the remaining header fields keep their earlier values.
    if (!st.vopCoded) {
        br.Align();
        return br.error ? MP4D_NOT_DECODED : MP4D_OK;
    }
    st.rounding = (st.codingType == kP && st.shape != kShapeBinaryOnly) ? int(br.Read1()) : 0;
    if (st.shape != kShapeRect) {
        if (!(st.spriteEnable == 1 && st.codingType == kI)) br.Skip(13 + 1 + 13 + 1 + 13 + 1 + 13 + 1);
        br.Skip(1);
        if (br.Read1()) br.Skip(8);
    }
    // Complexity estimation would put extra fields into the header at this point. They are not
    // parsed, so the picture is refused.
    if (!st.complexityEstimationDisable) return MP4D_NOT_DECODED;
    if (st.shape == kShapeBinaryOnly) return br.error ? MP4D_NOT_DECODED : MP4D_OK;
    st.intraDcVlcThr = int(br.Read(3));
    if (st.interlaced) {
        st.topFieldFirst = int(br.Read1());
        st.altVertScan = int(br.Read1());
    } else {
        st.topFieldFirst = 1;
        st.altVertScan = 0;
    }
    st.quant = int(br.Read(st.quantPrecision));
    // Zero must not get through, as AddAcPrediction divides by the quantiser.
    if (st.quant < 1) st.quant = 1;
    // A code of 0 is raised to 1 because DecodeMvComponent shifts by the code minus one.
    if (st.codingType != kI) st.fcodeForward = std::max(1, int(br.Read(3)));
    if (st.codingType == kB) st.fcodeBackward = std::max(1, int(br.Read(3)));
    if (st.shape != kShapeRect && st.codingType != kI && !st.scalability) br.Skip(1);
    return br.error ? MP4D_NOT_DECODED : MP4D_OK;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Blocks

inline int DcScaler(int qp, bool luma) {
    // The DC step grows more slowly than the quantiser in the middle range: a quantiser of 10
    // gives 18 for luma and (10 + 13) / 2 = 11 for chroma, while one below 5 gives 8 for both.
    if (luma) return qp < 5 ? 8 : qp < 9 ? 2 * qp : qp < 25 ? qp + 8 : 2 * qp - 16;
    return qp < 5 ? 8 : qp < 25 ? (qp + 13) / 2 : qp - 6;
}

inline int DivRound(int a, int b) {
    // Rounds to nearest with halves going away from zero, alike for both signs: 7 / 2 gives 4 and
    // -7 / 2 gives -4. The divisor has to be positive.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

inline int16_t ClampCoef(int v) {
    return int16_t(std::clamp(v, -2048, 2047));
}

// Reads the run-level events of one block. place(pos, level) stores a level at scan index pos.
// Returns false on an undecodable code or a position past 63. The bits are held in a 64-bit cache that is
// refilled when fewer than 32 remain (an escaped event is at most 30 bits); the reader's position and
// error flag end as the bit-by-bit reads leave them. Past the data the cache holds zeros, as the reader
// reads there.
template <typename Place>
inline bool ReadTcoef(Mpeg4BitReader& br, const Mpeg4VlcTables& vlc, int intra, int start, Place place) {
    const Mpeg4TcoefEntry* table = vlc.tcoef[intra];
    const Mpeg4TcoefEntry* shortTable = vlc.tcoefShort[intra];
    const uint8_t* data = br.data;
    const size_t length = br.length, limit = br.limit;
    size_t pos = br.pos;
    int32_t error = br.error;
    uint64_t cache = Mpeg4BitReader::Peek64At(data, length, pos);
    int avail = 64 - int(pos & 7);
    auto lookup = [&](uint64_t w) {
        // Most of the work is meant for the short table, indexed by the leading bits. An entry
        // marked kMpeg4TcoefLong sends the lookup to the full table, indexed by the top 12 bits. A
        // length of 0 marks an undecodable code.
        Mpeg4TcoefEntry e = shortTable[w >> (64 - kMpeg4TcoefShortBits)];
        if (e.len == kMpeg4TcoefLong) e = table[w >> 52];
        return e;
    };
    auto consume = [&](unsigned n) {
        cache <<= n;
        avail -= int(n);
        // Mirrors the reader's Skip: running past the limit sets the error and pins the position
        // to the end.
        pos += n;
        if (pos > limit) {
            error = 1;
            pos = limit;
        }
    };
    // The level with the sign bit that follows its code (without a branch: the sign is a coin toss).
    auto signed_ = [](uint64_t w, int len, int magnitude) {
        const int s = int((w >> (63 - len)) & 1);
        // With s = 1 the XOR inverts the bits and the addition completes the negation: 3 becomes
        // -4 + 1 = -3. With s = 0 the magnitude passes unchanged.
        return (magnitude ^ -s) + s;
    };
    auto leave = [&](bool result) {
        // Position and error live in local copies during the loop, so each exit has to go through
        // here to write them back.
        br.pos = pos;
        br.error = error;
        return result;
    };
    int i = start;
    for (;;) {
        if (avail < 32) {
            cache = Mpeg4BitReader::Peek64At(data, length, pos);
            avail = 64 - int(pos & 7);
        }
        const uint64_t w = cache;
        Mpeg4TcoefEntry e = lookup(w);
        if (!e.len) return leave(false);
        int last, run, level;
        // A level of 0 in the table marks the escape code. After its seven bits, a 0 selects the
        // level offset, 10 the run offset and 11 the fixed-length form.
        if (e.level) {
            consume(e.len + 1u);
            last = e.last;
            run = e.run;
            level = signed_(w, e.len, e.level);
        } else if (!(w & (1ull << 56))) {  // level offset
            const uint64_t v = w << 8;
            e = lookup(v);
            // An escape inside an escape is undecodable; the prefix alone is consumed.
            if (!e.len || !e.level) {
                consume(8);
                return leave(false);
            }
            consume(8 + e.len + 1u);
            last = e.last;
            run = e.run;
            // The code stands for a level beyond the largest one the table has for this last and
            // run. If that largest is 3, a coded 1 means 4.
            level = signed_(v, e.len, e.level + vlc.lmax[intra][last][run]);
        } else if (!(w & (1ull << 55))) {  // run offset
            const uint64_t v = w << 9;
            e = lookup(v);
            if (!e.len || !e.level) {
                consume(9);
                return leave(false);
            }
            consume(9 + e.len + 1u);
            last = e.last;
            // Likewise the run continues after the longest one the table has for this level: if
            // that is 10, a coded run of 0 means 11.
            run = e.run + vlc.rmax[intra][last][e.level] + 1;
            level = signed_(v, e.len, e.level);
        } else {  // fixed length: last, run (6), marker, level (12), marker
            // The 30 bits are 7 of escape, 2 of mode, last, 6 of run, a marker, 12 of level and a
            // marker, which is why the cache is refilled below 32.
            consume(30);
            last = int((w >> 54) & 1);
            run = int((w >> 48) & 63);
            level = int((w >> 35) & 0xFFF);
            // Extends the sign of the 12-bit level: 0xFFF becomes -1 and 0x800 becomes -2048.
            if (level & 0x800) level -= 0x1000;
        }
        i += run;
        // Checked before the store, so place gets positions up to 63. They rise strictly, so no
        // position is written twice within a block.
        if (i > 63) return leave(false);
        place(i, level);
        ++i;
        if (last) return leave(!error);
        if (error) return leave(false);
    }
}

// Clears a 64-coefficient block (a call to memset costs more than the block).
inline void ZeroBlock(int16_t* b) {
#if defined(__SSE2__)
    // Written out: as a loop or a memset the compiler makes it a string store, slow at this size.
    const __m128i z = _mm_setzero_si128();
    // Unaligned stores, since Init asks for no more than 8-byte alignment of the reader block that
    // holds the work array.
    auto* p = reinterpret_cast<__m128i*>(b);
    _mm_storeu_si128(p, z);
    _mm_storeu_si128(p + 1, z);
    _mm_storeu_si128(p + 2, z);
    _mm_storeu_si128(p + 3, z);
    _mm_storeu_si128(p + 4, z);
    _mm_storeu_si128(p + 5, z);
    _mm_storeu_si128(p + 6, z);
    _mm_storeu_si128(p + 7, z);
#else
    std::memset(b, 0, 64 * sizeof(int16_t));
#endif
}

// The first pixel of a block and the distance between its lines, which is twice the plane's stride
// for a field-coded luma block.
struct BlockTarget {
    uint8_t* dst;
    int stride;
};

// Chooses the plane position of block b of the current macroblock.
inline BlockTarget BlockDst(const Mpeg4DecoderState& st, const Mpeg4Frame& f, int b, int dctType) {
    if (b < 4) {
        const int x = 16 * st.mbX + 8 * (b & 1);
        // With field DCT, blocks 0 and 1 cover the even lines of the macroblock and blocks 2 and 3
        // the odd ones. Block 2 therefore starts one line down instead of eight. Chroma blocks are
        // laid out by frame lines in either case.
        if (dctType) return {f.y + (16 * st.mbY + (b >> 1)) * st.lumaStride + x, 2 * st.lumaStride};
        return {f.y + (16 * st.mbY + 8 * (b >> 1)) * st.lumaStride + x, st.lumaStride};
    }
    uint8_t* plane = b == 4 ? f.cb : f.cr;
    return {plane + 8 * st.mbY * st.chromaStride + 8 * st.mbX, st.chromaStride};
}

inline Mpeg4PredEntry& PredEntry(Mpeg4DecoderState& st, int b, int dx, int dy) {
    if (b < 4) {
        // The + 1 leaves a border row and column before the picture. Block 0 of the first
        // macroblock with dx = -1 lands in column 0, which keeps the reset values from Init, so
        // edge blocks need no special case.
        const int bx = 2 * st.mbX + (b & 1) + 1 + dx, by = 2 * st.mbY + (b >> 1) + 1 + dy;
        return st.lumaPred[by * kLumaPredStride + bx];
    }
    return st.chromaPred[b - 4][(st.mbY + 1 + dy) * kChromaPredStride + st.mbX + 1 + dx];
}

void ResetPredEntry(Mpeg4PredEntry& e) {
    // The neutral predictor is mid-grey: 1024 is 8 times the sample value 128. With the AC values
    // at zero, the stored quantiser has no effect on the prediction.
    e.dc = 1024;
    e.qp = 1;
    std::memset(e.row, 0, sizeof e.row);
    std::memset(e.col, 0, sizeof e.col);
}

// Marks the blocks of the current macroblock as not intra for later DC/AC prediction.
// Most macroblocks of a P-VOP follow inter ones: their entries are left as they are when they hold the
// reset values already, which saves writing six scattered entries.
void ResetIntraPrediction(Mpeg4DecoderState& st) {
    uint8_t& reset = st.predReset[st.mbY * st.mbCols + st.mbX];
    // The flag says that the six entries hold reset values. The intra path has to clear it before
    // storing real ones, or a later inter macroblock would leave them in place for its neighbours.
    if (reset) return;
    for (int b = 0; b < 6; ++b) ResetPredEntry(PredEntry(st, b, 0, 0));
    reset = 1;
}

// The intra DC's size and differential.
bool ReadDcDifferential(Ctx& c, bool luma, int* diff) {
    auto& br = c.br;
    const int size = luma ? Mpeg4ReadVlc12(br, c.vlc.dcLumShort, c.vlc.dcLum)
                          : Mpeg4ReadVlc12(br, c.vlc.dcChromShort, c.vlc.dcChrom);
    // Of the size bits that follow, a leading 1 means the value itself and a leading 0 its
    // negative complement. With size 3, 101 is 5 and 010 is -(2 ^ 7) = -5. Size 0 has no bits and
    // means no difference; sizes above 8 are followed by a marker bit.
    if (size < 0) return false;
    *diff = 0;
    if (size) {
        const int v = int(br.Read(size));
        *diff = (v >> (size - 1)) ? v : -(v ^ ((1 << size) - 1));
        if (size > 8) br.Skip(1);
    }
    return true;
}

// The predicting block's first row (from the top) or column, rescaled to this block's quantiser.
void AddAcPrediction(int16_t* levels, const Mpeg4PredEntry& pred, bool fromTop, int qp) {
    // Stored levels are in units of the neighbour's quantiser. A level of 3 at quantiser 10
    // becomes 3 * 10 / 5 = 6 for a block at quantiser 5; equal quantisers skip the division.
    const int pqp = pred.qp;
    if (fromTop) {
        for (int i = 0; i < 7; ++i) {
            const int v = pqp == qp ? pred.row[i] : DivRound(pred.row[i] * pqp, qp);
            levels[1 + i] = int16_t(levels[1 + i] + v);
        }
    } else {
        for (int i = 0; i < 7; ++i) {
            const int v = pqp == qp ? pred.col[i] : DivRound(pred.col[i] * pqp, qp);
            levels[8 * (1 + i)] = int16_t(levels[8 * (1 + i)] + v);
        }
    }
}

// The AC levels into coefficients, by the intra matrix (`matrix`) or the H.263 rule (null); true when
// any is not zero.
bool DequantizeIntraAc(const int16_t* levels, int16_t* coef, int qp, const uint8_t* matrix) {
    // Position 0 of the levels plays no part here. The caller has already put the finished DC into
    // coef[0], and it has to survive.
    bool acAny = false;
    if (matrix) {
        for (int i = 1; i < 64; ++i) {
            const int l = levels[i];
            if (!l) {
                coef[i] = 0;
                continue;
            }
            acAny = true;
            // Works on the magnitude so that the shift truncates toward zero for both signs: level
            // -3, quantiser 10 and weight 16 give 480 >> 3 = 60, hence -60.
            const int m = (std::abs(l) * qp * matrix[i]) >> 3;
            coef[i] = ClampCoef(l < 0 ? -m : m);
        }
    } else {
        // The offset is odd and 2 * qp * l is even, so a non-zero result is odd before clamping.
        // Quantiser 10 gives an offset of 9, and levels 3 and -3 become 69 and -69.
        const int qadd = (qp & 1) ? qp : qp - 1;
#if defined(__SSE2__)
        // 2 qp l + sign(l) qadd as one multiply-add of (l, sign l) by (2 qp, qadd), saturated, clamped.
        const int16_t dc = coef[0];
        const __m128i zero = _mm_setzero_si128();
        const __m128i k = _mm_set1_epi32(int32_t(uint32_t(uint16_t(2 * qp)) | (uint32_t(uint16_t(qadd)) << 16)));
        const __m128i lo = _mm_set1_epi16(-2048), hi = _mm_set1_epi16(2047);
        __m128i any = zero;
        for (int i = 0; i < 64; i += 8) {
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
            // The compare masks are -1 where true, so the difference is 1 for positive, -1 for
            // negative and 0 for zero lanes. Zero levels therefore get no offset and stay zero.
            const __m128i sign = _mm_sub_epi16(_mm_cmplt_epi16(l, zero), _mm_cmpgt_epi16(l, zero));
            const __m128i a = _mm_madd_epi16(_mm_unpacklo_epi16(l, sign), k);
            const __m128i b = _mm_madd_epi16(_mm_unpackhi_epi16(l, sign), k);
            const __m128i c = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), lo), hi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + i), c);
            // Shifting down and up by one lane blanks the DC level in the first group, so a block
            // with nothing but DC does not count as having AC.
            any = _mm_or_si128(any, i ? l : _mm_slli_si128(_mm_srli_si128(l, 2), 2));
        }
        // The vector loop has overwritten position 0 with a dequantised value, so the saved DC
        // goes back.
        coef[0] = dc;
        acAny = _mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF;
#else
        for (int i = 1; i < 64; ++i) {
            const int l = levels[i];
            if (!l) {
                coef[i] = 0;
                continue;
            }
            acAny = true;
            coef[i] = ClampCoef(l > 0 ? 2 * qp * l + qadd : 2 * qp * l - qadd);
        }
#endif
    }
    return acAny;
}

// Rebuilds one intra block: DC difference plus prediction, AC levels, optional AC prediction,
// dequantising, inverse DCT. The prediction runs on quantised levels, so the predictor entry is
// saved before dequantising. False means an undecodable code, and nothing is stored in the frame
// then.
bool DecodeIntraBlock(Ctx& c, int b, bool coded, int acPred, int dctType, const Mpeg4Frame& f) {
    auto& st = c.st;
    auto& br = c.br;
    const size_t startBits = br.pos;
    int16_t* levels = br.work;
    ZeroBlock(levels);
    const int qp = st.quant;
    const bool luma = b < 4;
    const int scaler = DcScaler(qp, luma);

    int diff = 0;
    if (!ReadDcDifferential(c, luma, &diff)) return false;

    Mpeg4PredEntry& left = PredEntry(st, b, -1, 0);
    Mpeg4PredEntry& above = PredEntry(st, b, 0, -1);
    Mpeg4PredEntry& aboveLeft = PredEntry(st, b, -1, -1);
    // Picks the direction in which DC changes less. With left 1000, above-left 1010 and above
    // 1200, the left column is flat (10 < 190), so the block above predicts. A tie goes to the
    // left block.
    const bool fromTop = std::abs(left.dc - aboveLeft.dc) < std::abs(aboveLeft.dc - above.dc);
    const Mpeg4PredEntry& pred = fromTop ? above : left;
    // Entries hold DC after scaling, so the prediction is divided by this block's own step. With
    // the reset value 1024 and scaler 8 it is 128; a difference of -28 gives level 100, DC 800 and
    // a flat block of samples at 100.
    const int dcLevel = diff + DivRound(pred.dc, scaler);
    levels[0] = int16_t(dcLevel);

    if (coded) {
        // The scan has to match the coder's: alternate vertical when the VOP asks for it or when
        // AC is predicted from the left, alternate horizontal when predicted from above, zigzag
        // otherwise. Reading starts at position 1, since DC has been read separately.
        const uint8_t* scan = st.altVertScan ? c.tb.altVertical
                              : acPred       ? (fromTop ? c.tb.altHorizontal : c.tb.altVertical)
                                             : c.tb.zigzag;
        const bool ok =
            ReadTcoef(br, c.vlc, 1, 1, [&](int i, int level) { levels[scan[i]] = int16_t(level); });
        if (!ok) return false;
    }

    // Applies to blocks without coded AC levels as well; they can take their whole AC content from
    // the neighbour.
    if (acPred) AddAcPrediction(levels, pred, fromTop, qp);

    Mpeg4PredEntry& self = PredEntry(st, b, 0, 0);
    const int dc = dcLevel * scaler;
    self.dc = int16_t(std::clamp(dc, -32768, 32767));
    // Levels are stored with their quantiser so that a neighbour with a different one can rescale
    // them.
    self.qp = int16_t(qp);
    for (int i = 0; i < 7; ++i) {
        self.row[i] = levels[1 + i];
        self.col[i] = levels[8 * (1 + i)];
    }
    if (st.wmOn) std::memcpy(br.saved[b], levels, sizeof br.saved[b]);

    int16_t coef[64];
    coef[0] = ClampCoef(dc);
    const bool acAny = DequantizeIntraAc(levels, coef, qp, st.quantType ? c.tb.intraMatrix : nullptr);
    const BlockTarget t = BlockDst(st, f, b, dctType);
    if (acAny)
        Mpeg4IdctPut(coef, t.dst, t.stride);
    else
        InverseDctPutDc(coef[0], t.dst, t.stride);
    // Coded size in bytes, rounded up and capped at 16 bits: 13 bits count as 2 bytes.
    br.savedSize[b] = uint16_t(std::min<size_t>((br.pos - startBits + 7) / 8, 0xFFFF));
    return true;
}

// Decodes one inter block and adds its residual to the prediction already in place.
bool DecodeInterBlock(Ctx& c, int b, int dctType, const Mpeg4Frame& f) {
    auto& st = c.st;
    auto& br = c.br;
    const size_t startBits = br.pos;
    int16_t* coef = br.work;
    ZeroBlock(coef);
    const int qp = st.quant;
    const uint8_t* scan = c.tb.zigzag;
    int16_t* saved = st.wmOn ? br.saved[b] : nullptr;
    // The callbacks track how many coefficients were set and the position of the last, to pick the
    // cheapest inverse transform below.
    int sum = 0, count = 0, only = -1;
    bool ok;
    if (st.quantType) {
        const uint8_t* w = c.tb.interMatrix;
        ok = ReadTcoef(br, c.vlc, 0, 0, [&](int i, int level) {
            const int p = scan[i];
            if (saved) saved[p] = int16_t(level);
            // The added 1 places the result in the middle of the quantiser interval: level 1,
            // weight 16 and quantiser 5 give (3 * 16 * 5) >> 4 = 15.
            const int m = ((2 * std::abs(level) + 1) * w[p] * qp) >> 4;
            const int16_t v = ClampCoef(level < 0 ? -m : m);
            coef[p] = v;
            sum += v;
            ++count;
            only = p;
        });
        // Mismatch control: an even coefficient sum flips the lowest bit of the last coefficient,
        // which makes the sum odd. A lone DC of 60 thus gains a 1 at position 63, and the count
        // rises to 2 so that the full transform is used.
        if ((sum & 1) == 0) {
            coef[63] ^= 1;
            if (coef[63]) ++count, only = 63;
        }
    } else {
        const int qadd = (qp & 1) ? qp : qp - 1;
        ok = ReadTcoef(br, c.vlc, 0, 0, [&](int i, int level) {
            const int p = scan[i];
            if (saved) saved[p] = int16_t(level);
            coef[p] = ClampCoef(level > 0 ? 2 * qp * level + qadd : 2 * qp * level - qadd);
            ++count;
            only = p;
        });
    }
    if (!ok) return false;
    const BlockTarget t = BlockDst(st, f, b, dctType);
    // A single coefficient at position 0 shifts the whole block by one value, so the passes can be
    // skipped.
    if (count == 1 && only == 0)
        InverseDctAddDc(coef[0], t.dst, t.stride);
    else if (count)
        Mpeg4IdctAdd(coef, t.dst, t.stride);
    br.savedSize[b] = uint16_t(std::min<size_t>((br.pos - startBits + 7) / 8, 0xFFFF));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Motion vectors

inline int Median(int a, int b, int c) {
    // For 2, 9 and 5: max(min(2, 9), min(9, 5)) = max(2, 5) = 5.
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

inline int MbIndex(const Mpeg4DecoderState& st, int dx = 0, int dy = 0) {
    // The grid has a border row above and a border column to the left of the picture. Decoding
    // writes entries for macroblocks inside it, so the border keeps the zero vectors from Init and
    // edge macroblocks read those.
    return (st.mbY + 1 + dy) * kMbStride + st.mbX + 1 + dx;
}

Mpeg4Mv PredictMotionVector(const Mpeg4DecoderState& st, int block) {
    // Takes the median of three neighbouring block vectors, by component. Blocks 1 to 3 also look
    // at earlier blocks of the same macroblock, so their vectors have to be in st.mv before the
    // next prediction. In the top row there is nothing above, and blocks 0 and 1 use the left
    // candidate alone.
    const Mpeg4Mv(*mv)[4] = st.mv;
    const int cur = MbIndex(st), left = MbIndex(st, -1), above = MbIndex(st, 0, -1),
              aboveRight = MbIndex(st, 1, -1);
    Mpeg4Mv a, b, c;
    switch (block) {
        case 0:
            a = mv[left][1], b = mv[above][2], c = mv[aboveRight][2];
            break;
        case 1:
            a = mv[cur][0], b = mv[above][3], c = mv[aboveRight][2];
            break;
        case 2:
            a = mv[left][3], b = mv[cur][0], c = mv[cur][1];
            break;
        default:
            a = mv[cur][2], b = mv[cur][0], c = mv[cur][1];
            break;
    }
    if (st.mbY == 0 && block < 2) return a;
    return {int16_t(Median(a.x, b.x, c.x)), int16_t(Median(a.y, b.y, c.y))};
}

// One component: returns pred + difference, wrapped into the range of f_code.
int DecodeMvComponent(Ctx& c, int fcode, int pred, bool residual = true) {
    auto& br = c.br;
    const int mag = Mpeg4ReadVlc12(br, c.vlc.mvShort, c.vlc.mv);
    if (mag <= 0) return mag < 0 ? 0 : pred;
    const bool neg = br.Read1();
    const int rsize = residual ? fcode - 1 : 0;
    int diff = mag;
    // The code gives the coarse part and rsize extra bits the fine part: f_code 2, magnitude 3 and
    // extra bit 1 give (2 << 1) + 1 + 1 = 6.
    if (rsize > 0) diff = ((mag - 1) << rsize) + int(br.Read(rsize)) + 1;
    if (neg) diff = -diff;
    const int f = 1 << (fcode - 1);
    int v = pred + diff;
    // Wraps into -32f..32f-1. With f_code 2 the range is -64..63, so 60 + 6 = 66 becomes 66 - 128
    // = -62; the coder relies on this to send short differences.
    if (v < -32 * f) v += 64 * f;
    if (v > 32 * f - 1) v -= 64 * f;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Motion compensation

// Luma or chroma block prediction with the source bounds checked against the padded plane.
void PredictFromPlane(const uint8_t* plane, int stride, int planeW, int planeH, int border, uint8_t* dst,
                      int dstStride, int x, int y, int w, int h, int vx, int vy, int rounding, bool avg,
                      int field = -1) {
    // Vectors are in half samples. The shift rounds down and the low bit adds the half: -3 splits
    // into -2 whole samples plus one half, which is -1.5.
    const int sx = x + (vx >> 1);
    const int sy = y + (vy >> 1);
    const int hx = vx & 1, hy = vy & 1;
    if (field < 0) {
        // More than 16 samples left of or above the picture, or outside the padding: nothing predicted.
        if (sx < -16 || sy < -16 || sx + w + 1 > planeW + border || sy + h + 1 > planeH + border) return;
        PredictBlock(plane + sy * stride + sx, stride, dst, dstStride, w, h, hx, hy, rounding, avg);
    } else {
        // Field lines of the reference field: line sy of the field is frame line 2 sy + field.
        const int fieldH = planeH / 2, fieldBorder = border / 2;
        // The same limits in field lines, so the vertical ones are halved. The extra 1 allows for
        // the additional column and line that half-sample interpolation reads.
        if (sx < -16 || sy < -8 || sx + w + 1 > planeW + border || sy + h + 1 > fieldH + fieldBorder) return;
        PredictBlock(plane + (2 * sy + field) * stride + sx, 2 * stride, dst, dstStride, w, h, hx, hy,
                     rounding, avg);
    }
}

inline int ChromaFromLuma(int v) {
    // Halves a luma vector for the half-size chroma planes but keeps any odd remainder as a
    // half-sample position: 4 gives 2, 5 gives 2 | 1 = 3.
    return (v >> 1) | (v & 1);
}

int ChromaFromFour(const Mpeg4Tables& tb, int sum) {
    const int a = std::abs(sum);
    // The sum of four luma vectors counts in sixteenths of a chroma sample. Whole samples become
    // two half-sample units each, and the table rounds the rest: 20 gives 1 * 2 + chromaRound[4] =
    // 3. Rounding the magnitude keeps both signs symmetric.
    const int v = (a >> 4) * 2 + tb.chromaRound[a & 15];
    return sum < 0 ? -v : v;
}

// A default object means one zero vector, and that is how copied and not-coded macroblocks are
// expressed.
struct MbMotion {
    int type = 0;  // 0 one vector, 1 four vectors, 2 field
    Mpeg4Mv v[4];
    Mpeg4Mv fieldV[2];  // vertical in field units
    int fieldSel[2] = {0, 1};
};

void MotionCompensate(Ctx& c, const Mpeg4Frame& ref, const Mpeg4Frame& dst, const MbMotion& m, int rounding,
                      bool avg) {
    auto& st = c.st;
    const int w = st.width, h = st.height, ls = st.lumaStride, cs = st.chromaStride;
    // Chroma planes have half the size, rounded up, and half the border: 16 samples against 32 for
    // luma.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    const int x = 16 * st.mbX, y = 16 * st.mbY;
    uint8_t* dy = dst.y + y * ls + x;
    uint8_t* dcb = dst.cb + (y / 2) * cs + x / 2;
    uint8_t* dcr = dst.cr + (y / 2) * cs + x / 2;
    if (m.type == 0) {
        PredictFromPlane(ref.y, ls, w, h, 32, dy, ls, x, y, 16, 16, m.v[0].x, m.v[0].y, rounding, avg);
        const int cx = ChromaFromLuma(m.v[0].x), cy = ChromaFromLuma(m.v[0].y);
        PredictFromPlane(ref.cb, cs, cw, ch, 16, dcb, cs, x / 2, y / 2, 8, 8, cx, cy, rounding, avg);
        PredictFromPlane(ref.cr, cs, cw, ch, 16, dcr, cs, x / 2, y / 2, 8, 8, cx, cy, rounding, avg);
    } else if (m.type == 1) {
        int sx = 0, sy = 0;
        for (int b = 0; b < 4; ++b) {
            const int bx = x + 8 * (b & 1), by = y + 8 * (b >> 1);
            PredictFromPlane(ref.y, ls, w, h, 32, dst.y + by * ls + bx, ls, bx, by, 8, 8, m.v[b].x, m.v[b].y,
                             rounding, avg);
            sx += m.v[b].x;
            sy += m.v[b].y;
        }
        const int cx = ChromaFromFour(c.tb, sx), cy = ChromaFromFour(c.tb, sy);
        PredictFromPlane(ref.cb, cs, cw, ch, 16, dcb, cs, x / 2, y / 2, 8, 8, cx, cy, rounding, avg);
        PredictFromPlane(ref.cr, cs, cw, ch, 16, dcr, cs, x / 2, y / 2, 8, 8, cx, cy, rounding, avg);
    } else {
        // Each field is predicted as a 16 x 8 luma and two 8 x 4 chroma blocks, written to
        // alternate lines by doubling the stride. Line positions are halved because they count
        // within a field, and sel picks the reference field to read.
        for (int f = 0; f < 2; ++f) {
            const int vx = m.fieldV[f].x, vy = m.fieldV[f].y, sel = m.fieldSel[f];
            PredictFromPlane(ref.y, ls, w, h, 32, dy + f * ls, 2 * ls, x, y / 2, 16, 8, vx, vy, rounding, avg,
                             sel);
            const int cx = ChromaFromLuma(vx), cy = ChromaFromLuma(vy);
            PredictFromPlane(ref.cb, cs, cw, ch, 16, dcb + f * cs, 2 * cs, x / 2, y / 4, 8, 4, cx, cy,
                             rounding, avg, sel);
            PredictFromPlane(ref.cr, cs, cw, ch, 16, dcr + f * cs, 2 * cs, x / 2, y / 4, 8, 4, cx, cy,
                             rounding, avg, sel);
        }
    }
}

void CopyMacroblock(Ctx& c, const Mpeg4Frame& ref, const Mpeg4Frame& dst) {
    MbMotion m;
    MotionCompensate(c, ref, dst, m, 0, false);
}

// ---------------------------------------------------------------------------------------------
// Macroblocks

void AdvanceMacroblock(Mpeg4DecoderState& st) {
    // Decoding runs in raster order. After the last macroblock mbY equals the number of rows, so
    // the position must not be used for addressing then.
    if (++st.mbX >= st.mbCols) {
        st.mbX = 0;
        ++st.mbY;
    }
}

void StoreVectors(Mpeg4DecoderState& st, const MbMotion& m) {
    Mpeg4Mv* v = st.mv[MbIndex(st)];
    // One-vector macroblocks fill the four slots too, because a neighbour picks a particular
    // block's vector without knowing the type.
    for (int b = 0; b < 4; ++b) v[b] = m.v[b];
}

// Watermark step of an I-, P- or S-macroblock, after the column and row have advanced.
void WatermarkMacroblock(Mpeg4DecoderState& st, Mpeg4BitReader& br, int column) {
    // The column comes in from before the advance, and mbNum still counts this macroblock, as
    // DecodeVop raises it afterwards.
    CheckWatermarkMacroblock(st.wm, st.wmDensity, st.wmKey, st.wmEarly, st.mbNum, column, br.saved,
                             br.savedSize, &st.wmResult.failure, &st.wmResult.macroblockNumber);
    st.wmResult.frameNumber = st.frameNumber;
}

// The forward vectors of a P-macroblock: four (4V), two fields', or one, each against its predictor.
void ReadInterVectors(Ctx& c, bool fourVectors, int fieldPrediction, int mbi, int mbn, MbMotion& m) {
    auto& st = c.st;
    const int fc = st.fcodeForward;
    if (fourVectors) {
        m.type = 1;
        Mpeg4Mv* cur = st.mv[mbi];
        for (int b = 0; b < 4; ++b) {
            const Mpeg4Mv p = PredictMotionVector(st, b);
            // Written straight into the shared grid, since the prediction for the next block reads
            // it there.
            cur[b].x = int16_t(DecodeMvComponent(c, fc, p.x));
            cur[b].y = int16_t(DecodeMvComponent(c, fc, p.y));
            m.v[b] = cur[b];
        }
    } else if (fieldPrediction) {
        m.type = 2;
        const Mpeg4Mv p = PredictMotionVector(st, 0);
        for (int f = 0; f < 2; ++f) {
            m.fieldV[f].x = int16_t(DecodeMvComponent(c, fc, p.x));
            // The grid holds vertical components in frame units, while field vectors count field
            // lines. The predictor is halved on the way in and the result doubled when stored.
            // Both fields start from the same predictor.
            m.fieldV[f].y = int16_t(DecodeMvComponent(c, fc, p.y / 2));
            st.fieldMv[mbn][f] = {m.fieldV[f].x, int16_t(2 * m.fieldV[f].y)};
        }
        const int sx = m.fieldV[0].x + m.fieldV[1].x;
        const int sy = 2 * m.fieldV[0].y + 2 * m.fieldV[1].y;
        // Neighbours see the mean of the two field vectors, with an odd sum kept odd: x components
        // 3 and 4 add up to 7 and give 3 | 1 = 3.
        const Mpeg4Mv avg{int16_t((sx >> 1) | (sx & 1)), int16_t((sy >> 1) | (sy & 1))};
        for (auto& v : m.v) v = avg;
        StoreVectors(st, m);
    } else {
        const Mpeg4Mv p = PredictMotionVector(st, 0);
        const Mpeg4Mv v{int16_t(DecodeMvComponent(c, fc, p.x)), int16_t(DecodeMvComponent(c, fc, p.y))};
        for (auto& mv : m.v) mv = v;
        StoreVectors(st, m);
    }
}

bool DecodeMacroblockIP(Ctx& c, const Mpeg4Frame& target, const Mpeg4Frame& ref) {
    // Decodes one macroblock of an I-, P- or S-VOP. The bits are read in a fixed order: not-coded
    // flag, type and chroma pattern, AC prediction flag, luma pattern, quantiser change, interlace
    // flags, vectors, blocks. On failure it returns false, and the caller ends the picture.
    auto& st = c.st;
    auto& br = c.br;
    const int column = st.mbX;
    if (st.wmOn) {
        // Blocks without coded data are not written below, so the levels and sizes of the
        // macroblock before have to be cleared first.
        std::memset(br.saved, 0, sizeof br.saved);
        std::memset(br.savedSize, 0, sizeof br.savedSize);
        if (st.mbX == 0 && st.mbY == 0) st.wmResult.failure = 0;
    }
    const int mbn = st.mbY * st.mbCols + st.mbX;
    const int mbi = MbIndex(st);
    int dctType = 0, fieldPrediction = 0;
    const bool intraVop = st.codingType == kI;
    const bool notCoded = intraVop ? false : br.Read1();
    bool ok = true;
    uint8_t& copied = st.copiedLast[mbn];
    if (notCoded) {
        MbMotion m;
        StoreVectors(st, m);
        st.mbMode[mbi] = kModeNotCoded;
        ResetIntraPrediction(st);
        // If the previous picture copied this macroblock and the two frames have since swapped
        // roles, target and reference already hold the same samples here, and the copy can be
        // skipped.
        if (!(st.copyReuse && copied)) CopyMacroblock(c, ref, target);
        copied = 1;
    } else {
        copied = 0;
        int mcbpc;
        // Stuffing codes may stand before the real one; the error test stops the loop when the
        // data ends.
        do {
            mcbpc = Mpeg4ReadVlc<9>(br, intraVop ? c.vlc.mcbpcIntra : c.vlc.mcbpcInter);
        } while (mcbpc == kMpeg4McbpcStuffing && !br.error);
        if (mcbpc < 0) return false;
        const int type = mcbpc & 7, cbpc = (mcbpc >> 4) & 3;
        st.mbMode[mbi] = int8_t(type);
        const bool intra = type == kModeIntra || type == kModeIntraQ;
        const int acPred = intra ? int(br.Read1()) : 0;
        int cbpy = Mpeg4ReadVlc<6>(br, c.vlc.cbpy);
        if (cbpy < 0) return false;
        // Inter macroblocks code the luma pattern inverted.
        if (!intra) cbpy = 15 - cbpy;
        // Bit 5 stands for block 0 and bit 0 for block 5. A luma pattern of 8 and a chroma pattern
        // of 1 give 33, so blocks 0 and 5 are coded.
        const int cbp = cbpc | (cbpy << 2);
        if (type == kModeInterQ || type == kModeIntraQ) {
            static const int kDquant[4] = {-1, -2, 1, 2};
            // The change lasts for the following macroblocks as well. The clamp keeps the
            // quantiser within 1..31, so 31 + 2 stays 31.
            st.quant = std::clamp(st.quant + kDquant[br.Read(2)], 1, 31);
        }
        MbMotion m;
        if (st.interlaced) {
            if (intra || cbp) dctType = int(br.Read1());
            if (!intra && type != kModeInter4v) {
                fieldPrediction = int(br.Read1());
                if (fieldPrediction) {
                    m.fieldSel[0] = int(br.Read1());
                    m.fieldSel[1] = int(br.Read1());
                }
            }
        }
        if (intra) {
            // Intra macroblocks count as zero vectors when their neighbours predict.
            StoreVectors(st, m);
            st.predReset[mbn] = 0;
            for (int b = 0; b < 6 && ok; ++b)
                ok = DecodeIntraBlock(c, b, (cbp >> (5 - b)) & 1, acPred, dctType, target);
        } else {
            ReadInterVectors(c, type == kModeInter4v, fieldPrediction, mbi, mbn, m);
            ResetIntraPrediction(st);
            if (br.error) return false;
            // The prediction has to be in the frame before the residuals, because DecodeInterBlock
            // adds to the pixels it finds there. The error test above keeps vectors from a
            // truncated stream from being used.
            MotionCompensate(c, ref, target, m, st.rounding, false);
            for (int b = 0; b < 6 && ok; ++b)
                if ((cbp >> (5 - b)) & 1) ok = DecodeInterBlock(c, b, dctType, target);
        }
    }
    st.quantTable[st.mbY * kQuantStride + st.mbX] = int8_t(st.quant);
    // Kept after the picture: DecodeMacroblockB looks up the same position to see whether the
    // anchor skipped it.
    st.notCoded[mbn] = notCoded ? 1 : 0;
    st.fieldPred[mbn] = uint8_t(fieldPrediction);
    AdvanceMacroblock(st);
    if (!ok || br.error) return false;
    if (st.wmOn) WatermarkMacroblock(st, br, column);
    return true;
}

struct BPredictors {
    Mpeg4Mv v[2][2];  // [forward, backward][top or frame, bottom]
};

Mpeg4Mv DecodeBVector(Ctx& c, int fcode, BPredictors& p, int dir) {
    Mpeg4Mv v{int16_t(DecodeMvComponent(c, fcode, p.v[dir][0].x)),
              int16_t(DecodeMvComponent(c, fcode, p.v[dir][0].y))};
    // A frame vector fills both slots, so a field-predicted macroblock that follows starts both
    // fields from it.
    p.v[dir][0] = p.v[dir][1] = v;
    return v;
}

void DecodeBField(Ctx& c, int fcode, BPredictors& p, int dir, MbMotion& m) {
    m.type = 2;
    for (int f = 0; f < 2; ++f) {
        m.fieldV[f].x = int16_t(DecodeMvComponent(c, fcode, p.v[dir][f].x));
        // The predictors are held in frame units, so the vertical one is halved for reading and
        // the result doubled for storing, as for P-macroblocks.
        m.fieldV[f].y = int16_t(DecodeMvComponent(c, fcode, p.v[dir][f].y / 2));
        p.v[dir][f] = {m.fieldV[f].x, int16_t(2 * m.fieldV[f].y)};
    }
}

bool DecodeMacroblockB(Ctx& c, BPredictors& pred, const Mpeg4Frame& target, const Mpeg4Frame& fwd,
                       const Mpeg4Frame& bwd) {
    auto& st = c.st;
    auto& br = c.br;
    // Vector predictors restart from zero at each macroblock row.
    if (st.mbX == 0) pred = BPredictors{};
    const int mbn = st.mbY * st.mbCols + st.mbX;
    bool ok = true;
    // A macroblock the last I- or P-picture did not code has no bits in the B-picture either, so
    // it is copied from the forward reference without touching the reader.
    if (st.notCoded[mbn]) {
        CopyMacroblock(c, fwd, target);
        AdvanceMacroblock(st);
        return !br.error;
    }
    constexpr int kDirect = 0, kInterpolated = 1, kBackward = 2, kForward = 3;
    int cbp = 0, type = kDirect, dctType = 0;
    bool typeCoded = false;
    // A 1 here means that nothing else is coded: the macroblock stays direct with zero vectors and
    // no residual, which averages the two references.
    if (!br.Read1()) {
        typeCoded = true;
        const bool hasCbp = !br.Read1();
        int n = 0;
        while (n < 4 && !br.Read1()) ++n;
        // The type is the number of zeros before a 1: 1 is direct, 01 interpolated, 001 backward
        // and 0001 forward. Four zeros are no valid type.
        if (n == 4) return false;
        type = n;
        if (hasCbp) cbp = int(br.Read(6));
        if (type != kDirect && cbp) {
            // A 0 leaves the quantiser alone, 10 lowers it by 2 and 11 raises it by 2.
            if (br.Read1()) st.quant = std::clamp(st.quant + (br.Read1() ? 2 : -2), 1, 31);
        }
    }
    MbMotion fm, bm;
    int fieldPrediction = 0;
    if (st.interlaced) {
        if (cbp) dctType = int(br.Read1());
        if (type != kDirect) {
            fieldPrediction = int(br.Read1());
            if (fieldPrediction) {
                if (type != kBackward) fm.fieldSel[0] = int(br.Read1()), fm.fieldSel[1] = int(br.Read1());
                if (type != kForward) bm.fieldSel[0] = int(br.Read1()), bm.fieldSel[1] = int(br.Read1());
            }
        }
    }
    if (type == kForward || type == kInterpolated) {
        if (fieldPrediction)
            DecodeBField(c, st.fcodeForward, pred, 0, fm);
        else
            for (auto& v = fm.v[0] = DecodeBVector(c, st.fcodeForward, pred, 0); auto& o : fm.v) o = v;
    }
    if (type == kBackward || type == kInterpolated) {
        if (fieldPrediction)
            DecodeBField(c, st.fcodeBackward, pred, 1, bm);
        else
            for (auto& v = bm.v[0] = DecodeBVector(c, st.fcodeBackward, pred, 1); auto& o : bm.v) o = v;
    }
    if (type == kDirect && typeCoded) {
        // The vector difference of a direct macroblock is read and not applied.
        DecodeMvComponent(c, 1, 0, false);
        DecodeMvComponent(c, 1, 0, false);
    }
    if (br.error) return false;
    // The forward prediction is written first. The backward one then replaces it, or is averaged
    // into it when the type uses both references. Rounding is 0, as B-pictures carry no rounding
    // bit.
    if (type != kBackward) MotionCompensate(c, fwd, target, fm, 0, false);
    if (type != kForward) MotionCompensate(c, bwd, target, bm, 0, type == kDirect || type == kInterpolated);
    for (int b = 0; b < 6 && ok; ++b)
        if ((cbp >> (5 - b)) & 1) ok = DecodeInterBlock(c, b, dctType, target);
    AdvanceMacroblock(st);
    return ok && !br.error;
}

// True when a start code follows: the bits up to the byte boundary are stuffing (a 0, then 1s; or
// a whole 0x7F byte when aligned) and the 23 bits after them are zero. Checking the stuffing keeps a
// short last macroblock that shares the final byte with it from being taken for the end.
bool StartCodeAhead(const Mpeg4BitReader& br) {
    // On the position alone: a copy of the reader would copy its blocks too.
    size_t pos = br.pos;
    auto peek32 = [&] { return uint32_t(Mpeg4BitReader::Peek64At(br.data, br.length, pos) >> 32); };
    auto skip = [&](int n) { pos = std::min(pos + size_t(n), br.limit); };
    if (pos & 7) {
        const int n = 8 - int(pos & 7);
        // Stuffing up to the boundary is a 0 followed by 1s: with three bits left it must read
        // 011, which is (1 << 2) - 1 = 3.
        if ((peek32() >> (32 - n)) != (1u << (n - 1)) - 1) return false;
        skip(n);
    } else if ((peek32() >> 24) == 0x7F) {
        skip(8);
    }
    // Past the end of the data the peek yields zeros, so running out of data at a boundary ends
    // the picture just as a start code does.
    return (peek32() >> 9) == 0;
}

void CopyFrame(const Mpeg4DecoderState& st, const Mpeg4Frame& from, const Mpeg4Frame& to) {
    const int lh = st.paddedHeight, ch = st.paddedChromaHeight;
    // The plane pointers address the first visible pixel, so the copy steps back over the border
    // and takes the whole padded plane.
    std::memcpy(to.y - 32 * st.lumaStride - 32, from.y - 32 * st.lumaStride - 32, size_t(st.lumaStride) * lh);
    std::memcpy(to.cb - 16 * st.chromaStride - 16, from.cb - 16 * st.chromaStride - 16,
                size_t(st.chromaStride) * ch);
    std::memcpy(to.cr - 16 * st.chromaStride - 16, from.cr - 16 * st.chromaStride - 16,
                size_t(st.chromaStride) * ch);
}

void DecodeVop(Ctx& c, uint8_t* output, int32_t outputStride, int32_t render) {
    auto& st = c.st;
    auto& br = c.br;
    st.mbNum = st.mbX = st.mbY = 0;
    st.frameError = 0;
    const Mpeg4Frame& target = st.frames[st.target];
    const Mpeg4Frame& fwd = st.frames[st.forwardRef];
    const Mpeg4Frame& bwd = st.frames[st.backwardRef];
    const bool bVop = st.codingType == kB;
    // Only a VOP decoded whole that swaps target and reference with the one before keeps its copies.
    const bool tracked = !bVop && st.vopCoded && !st.keyFrameRefMode && st.codingType != kS;
    // Three things must hold: the previous picture was decoded whole, its target is the present
    // reference, and its reference is the present target. Then a macroblock it copied is identical
    // in both frames.
    st.copyReuse = tracked && st.copyValid && st.copyTarget == st.forwardRef && st.copyRef == st.target;
    if (!st.vopCoded) {
        // A not-coded VOP repeats its reference.
        if (!bVop && st.target != st.forwardRef) CopyFrame(st, fwd, target);
    } else if (bVop) {
        BPredictors pred;
        for (;;) {
            if (!DecodeMacroblockB(c, pred, target, fwd, bwd)) {
                st.frameError = 1;
                break;
            }
            ++st.mbNum;
            // A picture may end early at a start code; the macroblocks not reached keep what the
            // target buffer held.
            if (st.mbNum >= st.mbCount || StartCodeAhead(br)) break;
        }
    } else {
        for (;;) {
            if (!DecodeMacroblockIP(c, target, fwd)) {
                st.frameError = 1;
                st.wmResult.failure = 1;
                st.wmResult.macroblockNumber = st.mbNum;
                st.wmResult.frameNumber = st.frameNumber;
                break;
            }
            ++st.mbNum;
            if (st.mbNum >= st.mbCount || StartCodeAhead(br)) break;
        }
    }
    // Decided after the loop, because a failed or short picture leaves copy flags that do not
    // describe the whole frame.
    st.copyValid = tracked && !st.frameError && st.mbNum >= st.mbCount;
    st.copyTarget = st.target;
    st.copyRef = st.forwardRef;
    st.copyReuse = 0;
    // B-pictures go to frame 0, which ChooseRoles never hands out as a reference, so their borders
    // need no padding.
    if (!bVop) {
        PadPlaneBorders(target.y, st.lumaStride, st.width, st.height, 32);
        PadPlaneBorders(target.cb, st.chromaStride, (st.width + 1) / 2, (st.height + 1) / 2, 16);
        PadPlaneBorders(target.cr, st.chromaStride, (st.width + 1) / 2, (st.height + 1) / 2, 16);
    }
    Mpeg4EmitPicture(st, output, outputStride, render);
}

// ---------------------------------------------------------------------------------------------
// Entry

void SetupFrame(Mpeg4Frame& f, uint8_t* base, int w, int h) {
    // Lays out three padded planes one after another and points at the first visible pixel of
    // each. For 352 x 288 the luma stride is 416 and its plane 416 * 352 = 146432 bytes; each
    // chroma plane adds 208 * 176 = 36608.
    const int ls = w + 64, cs = (w + 64) / 2;
    f.y = base + 32 * ls + 32;
    uint8_t* cbBase = base + size_t(ls) * (h + 64);
    f.cb = cbBase + 16 * cs + 16;
    f.cr = cbBase + size_t(cs) * ((h + 64) / 2) + 16 * cs + 16;
}

uint32_t Sat32(uint64_t v) {
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v);
}

int QueryMemory(const Mpeg4DecoderParams* p, Mpeg4MemoryNeeds* out) {
    if (!p || !out) return MP4D_BAD_ARGUMENT;
    const uint64_t w = uint64_t(std::max(p->width, 0)), h = uint64_t(std::max(p->height, 0));
    // Negative sizes count as 0, and the products are formed in 64 bits and saturated, so an
    // oversized picture reports a huge need instead of a wrapped small one. For 352 x 288 a frame
    // buffer comes to 246272 bytes, more than the 219648 that SetupFrame lays out.
    const uint32_t frame = Sat32((w + 64) * (h + 64) + 2 * (w / 2 + 64) * (h / 2 + 64));
    out->frameBufferA = out->frameBufferB = out->frameBufferC = frame;
    out->displayBuffer = Sat32(w * h + 2 * (w * h / 4));
    out->stateBlock = kMpeg4StateBlockSize;
    out->tablesBlock = kMpeg4TablesBlockSize;
    out->readerBlock = kMpeg4ReaderBlockSize;
    return MP4D_OK;
}

bool MakeCurrent(const Mpeg4DecoderParams* p) {
    // If a block is missing, the instance that was current before stays current.
    if (!p || !p->stateBlock || !p->tablesBlock || !p->readerBlock) return false;
    g_state = static_cast<Mpeg4DecoderState*>(p->stateBlock);
    g_tables = static_cast<Mpeg4Tables*>(p->tablesBlock);
    g_reader = static_cast<Mpeg4BitReader*>(p->readerBlock);
    return true;
}

bool Aligned8(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & 7) == 0;
}

int Init(const Mpeg4DecoderParams* p, const int32_t* keyMode) {
    if (!p || !p->stateBlock || !p->tablesBlock || !p->readerBlock) return MP4D_BAD_ARGUMENT;
    if (!Aligned8(p->stateBlock) || !Aligned8(p->tablesBlock) || !Aligned8(p->readerBlock))
        return MP4D_BAD_ARGUMENT;
    MakeCurrent(p);
    // The objects are constructed in the caller's memory, so nothing is allocated here and release
    // has nothing to free. A repeated Init starts from a new state: watermark settings and the
    // post-processing level have to be set again after it.
    auto* st = new (p->stateBlock) Mpeg4DecoderState();
    auto* tb = new (p->tablesBlock) Mpeg4Tables();
    new (p->readerBlock) Mpeg4BitReader();
    const int w = p->width, h = p->height;
    st->width = st->volWidth = w;
    st->height = st->volHeight = h;
    st->mbCols = (w + 15) / 16;
    st->mbRows = (h + 15) / 16;
    st->mbCount = st->mbCols * st->mbRows;
    st->lumaStride = w + 64;
    st->paddedHeight = h + 64;
    st->chromaStride = (w + 64) / 2;
    st->paddedChromaHeight = (h + 64) / 2;
    // A bad size or a missing frame buffer does not fail Init; it makes a later MPEG-4 decode
    // return an error. Watermark checks of the other codecs need no frames and work regardless.
    st->geometryValid = w > 0 && h > 0 && st->mbCols <= kMpeg4MaxMbCols && st->mbRows <= kMpeg4MaxMbRows &&
                        p->frameBufferA && p->frameBufferB && p->frameBufferC;

    std::memcpy(tb->zigzag, kMpeg4Zigzag, 64);
    std::memcpy(tb->altHorizontal, kMpeg4AltHorizontal, 64);
    std::memcpy(tb->altVertical, kMpeg4AltVertical, 64);
    std::memcpy(tb->intraMatrix, kMpeg4DefaultIntraMatrix, 64);
    std::memcpy(tb->interMatrix, kMpeg4DefaultInterMatrix, 64);
    static const uint8_t kRound[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    std::memcpy(tb->chromaRound, kRound, 16);
    for (int i = 0; i < 1024; ++i) {
        tb->clip[i] = uint8_t(std::clamp(i - 384, 0, 255));
        tb->clip2[i] = int16_t(std::clamp(i - 512, -256, 255));
    }
    for (auto& e : st->lumaPred) ResetPredEntry(e);
    for (auto& plane : st->chromaPred)
        for (auto& e : plane) ResetPredEntry(e);
    // Goes with the loops above: the entries hold reset values, so the flags must say so.
    std::memset(st->predReset, 1, sizeof st->predReset);
    for (auto& m : st->mbMode) m = kModeIntra;
    std::memset(st->mv, 0, sizeof st->mv);
    std::memset(st->notCoded, 0, sizeof st->notCoded);
    std::memset(st->fieldPred, 0, sizeof st->fieldPred);
    std::memset(st->quantTable, 1, sizeof st->quantTable);
    if (st->geometryValid) {
        SetupFrame(st->frames[0], p->frameBufferA, w, h);
        SetupFrame(st->frames[1], p->frameBufferB, w, h);
        SetupFrame(st->frames[2], p->frameBufferC, w, h);
        if (p->displayBuffer) {
            st->display.y = p->displayBuffer;
            st->display.cb = p->displayBuffer + size_t(w) * h;
            // The display planes have no padding: Cb starts after w * h bytes and Cr a quarter of
            // that later, at 101376 and 126720 for 352 x 288.
            st->display.cr = p->displayBuffer + size_t(w) * h * 5 / 4;
        }
    }
    st->bufferToggle = 1;
    Mpeg4SetOutputFormat(*st, p->outputFormat);
    st->keyFrameRefMode = keyMode ? (*keyMode != 0) : 0;
    st->codecKind = p->codecKind;
    return MP4D_OK;
}

void ChooseRoles(Mpeg4DecoderState& st) {
    const bool bVop = st.codingType == kB;
    // In this mode an I-picture goes to frame 1 and other pictures to frame 0, predicted from
    // frame 1. P-pictures thus refer to the last I-picture and not to each other, so one can be
    // dropped without harm to the next.
    if (st.keyFrameRefMode) {
        st.forwardRef = 1;
        st.backwardRef = 2;
        st.target = st.codingType == kI ? 1 : 0;
        return;
    }
    if (bVop) {
        // Forward: the older anchor, backward: the newer one.
        st.target = 0;
        if (st.bufferToggle == 0) {
            st.forwardRef = 2, st.backwardRef = 1;
        } else {
            st.forwardRef = 1, st.backwardRef = 2;
        }
        return;
    }
    // Anchors alternate between frames 1 and 2, each predicting from the other. From the initial
    // toggle 1, the first goes to frame 1 and the second to frame 2, with the toggle back at 1. A
    // B-picture then takes frame 1 as the older and frame 2 as the newer anchor.
    if (st.bufferToggle == 1) {
        st.forwardRef = 2, st.target = 1, st.bufferToggle = 0;
    } else {
        st.forwardRef = 1, st.target = 2, st.bufferToggle = 1;
    }
}

int Decode(Mpeg4FrameRecord* rec, const Mpeg4DecoderParams* p) {
    if (!rec) return MP4D_BAD_ARGUMENT;
    // The magic value tells whether Init has prepared this block; without it the stored pointers
    // and sizes cannot be used.
    if (!MakeCurrent(p) || g_state->magic != kMpeg4StateMagic) {
        rec->errorFlag = 1;
        return MP4D_NOT_DECODED;
    }
    auto& st = *g_state;
    auto& br = *g_reader;
    br.Reset(rec->data, rec->data ? rec->length : 0);
    Ctx c{st, *g_tables, br, Mpeg4GetVlcTables()};
    // For the other codecs no picture is produced; the data is walked to check the watermark, if
    // that is switched on.
    if (st.codecKind != MP4D_CODEC_MPEG4) {
        int walked = 0;
        if (st.wmOn && rec->data) {
            if (st.codecKind == MP4D_CODEC_MPEG2)
                walked = CheckWatermarkMpeg2(st, br, rec->data, rec->length);
            else if (st.codecKind == MP4D_CODEC_JPEG)
                walked = CheckWatermarkJpeg(st, br, rec->data, rec->length);
        }
        rec->errorFlag = br.error;
        return walked ? MP4D_OK : MP4D_NOT_DECODED;
    }
    if (!st.geometryValid) {
        rec->errorFlag = 1;
        return MP4D_NOT_DECODED;
    }
    // Start-code search, bounded by the data.
    size_t i = 0;
    const uint8_t* d = rec->data;
    const size_t n = br.length;
    // Stops at a video object start code with id 0 or at a VOP start code, so a picture without
    // its own VOL is found too.
    for (; i + 4 <= n; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (d[i + 3] == 0x00 || d[i + 3] == 0xB6)) break;
    if (i + 4 > n) {
        rec->errorFlag = 0;
        return MP4D_NOT_DECODED;
    }
    br.pos = i * 8;
    int r = ParseVolHeader(c);
    if (r == MP4D_OK) {
        ParseGovHeader(c);
        r = ParseVopHeader(st, br);
    }
    // The frame buffers are laid out for the size given to Init, so a stream of another size is
    // refused until Init is called for it. The error flag stays 0, which sets a refusal apart from
    // damaged macroblock data.
    if (r != MP4D_OK || (st.shape == kShapeRect && (st.volWidth != st.width || st.volHeight != st.height))) {
        rec->errorFlag = 0;
        return MP4D_NOT_DECODED;
    }
    // Comes after the header checks because it flips the buffer toggle: a refused record must not
    // disturb the order of the anchors.
    ChooseRoles(st);
    DecodeVop(c, rec->output, rec->outputStride, rec->render);
    ++st.frameNumber;
    rec->errorFlag = st.frameError;
    return MP4D_OK;
}

}  // namespace

// Size of a VO + VOL header: width << 12 | height, or MP4D_NOT_DECODED.
int Mpeg4ParseVolSize(const uint8_t* data, size_t length, uint32_t* sizeWord) {
    // Walks the same fields as ParseVolHeader but with a reader of its own and without touching a
    // decoder state, so it can run before Init to learn the size. The two have to be kept in step.
    if (!data || !sizeWord) return MP4D_BAD_ARGUMENT;
    Mpeg4BitReader br;
    br.Reset(data, std::min<size_t>(length, 256));
    if ((br.Peek32() >> 5) != 0x8) return MP4D_NOT_DECODED;
    br.Skip(32);
    if (br.Show(28) != 0x0000012) return MP4D_NOT_DECODED;
    // Start code, id, random access flag and object type are passed over in one go.
    br.Skip(28 + 4 + 1 + 8);
    if (br.Read1()) br.Skip(7);
    if (br.Read(4) == 15) br.Skip(16);
    if (br.Read1()) {
        br.Skip(3);
        if (br.Read1()) br.Skip(79);
    }
    const int shape = int(br.Read(2));
    br.Skip(1);
    const int res = int(br.Read(16));
    br.Skip(1);
    if (br.Read1()) br.Skip(CeilLog2(res));
    if (shape != kShapeRect) return MP4D_NOT_DECODED;
    br.Skip(1);
    const uint32_t w = br.Read(13);
    br.Skip(1);
    const uint32_t h = br.Read(13);
    if (br.error) return MP4D_NOT_DECODED;
    *sizeWord = (w << 12) | (h & 0xFFF);
    return MP4D_OK;
}

int32_t Mpeg4Decode(int32_t handle, uint32_t option, void* p1, void* p2) {
    // The handle is tested for zero and not used further; the memory blocks in the parameters
    // select the instance.
    if (handle == 0) return MP4D_BAD_ARGUMENT;
    switch (option) {
        case MP4D_QUERY_MEMORY:
            return QueryMemory(static_cast<const Mpeg4DecoderParams*>(p1),
                               static_cast<Mpeg4MemoryNeeds*>(p2));
        case MP4D_INIT:
            return Init(static_cast<const Mpeg4DecoderParams*>(p1), static_cast<const int32_t*>(p2));
        case MP4D_RELEASE:
            return MP4D_OK;
        case MP4D_SET_POSTPROC: {
            if (!p1) return MP4D_BAD_ARGUMENT;
            const int32_t level = *static_cast<const int32_t*>(p1);
            if (level < 0 || level > 100) return MP4D_BAD_ARGUMENT;
            // Without a current instance on this thread the level is checked, then dropped, and
            // the call still reports success.
            if (g_state) Mpeg4SetPostProcLevel(*g_state, level);
            return MP4D_OK;
        }
        case MP4D_SET_OUTPUT:
            if (!p1) return MP4D_BAD_ARGUMENT;
            if (g_state)
                Mpeg4SetOutputFormat(*g_state, static_cast<const Mpeg4DecoderParams*>(p1)->outputFormat);
            return MP4D_OK;
        case MP4D_PARSE_VOL_SIZE: {
            // *p2 holds, on entry, the number of bytes readable at p1 (at most 256 are read).
            if (!p1 || !p2) return MP4D_BAD_ARGUMENT;
            // The word serves both ways: byte count on entry, packed size on return. It is
            // overwritten on success alone.
            auto* word = static_cast<uint32_t*>(p2);
            uint32_t size;
            const int r = Mpeg4ParseVolSize(static_cast<const uint8_t*>(p1), *word, &size);
            if (r == MP4D_OK) *word = size;
            return r;
        }
        case MP4D_QUERY_WATERMARK: {
            if (!p1 || !p2 || !g_state) return MP4D_WM_FAILED;
            const Mpeg4WatermarkResult& r = g_state->wmResult;
            *static_cast<int32_t*>(p1) = r.frameNumber;
            *static_cast<int32_t*>(p2) = r.macroblockNumber;
            const bool passed = r.failure == 0 || (r.frameNumber == 0 && r.macroblockNumber == 5);
            return passed ? MP4D_WM_PASSED : MP4D_WM_FAILED;
        }
        case MP4D_SET_WATERMARK: {
            const auto* params = static_cast<const Mpeg4DecoderParams*>(p1);
            const auto* wm = static_cast<const Mpeg4WatermarkParams*>(p2);
            // Needs an instance that Init has prepared, and makes it current on this thread.
            if (!wm || !MakeCurrent(params) || g_state->magic != kMpeg4StateMagic) return MP4D_BAD_ARGUMENT;
            // Bit 0 of the first word is the switch and the remaining bits go to wmEarly; the
            // second word is the density and the next 16 are the key.
            g_state->wmOn = int(wm->words[0] & 1);
            g_state->wmEarly = int(wm->words[0] >> 1);
            g_state->wmDensity = int(wm->words[1]);
            for (int i = 0; i < 16; ++i) g_state->wmKey[i] = wm->words[2 + i];
            return MP4D_OK;
        }
        // Any option value without a case of its own is treated as a decode request.
        default:
            return Decode(static_cast<Mpeg4FrameRecord*>(p1), static_cast<const Mpeg4DecoderParams*>(p2));
    }
}
