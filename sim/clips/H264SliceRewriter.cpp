/*
 * Splits an access unit into NAL units, learns the encoder's settings from its SPS and PPS, and
 * puts new headers in front of otherwise unchanged slice data. RewriteAccessUnit drives the work:
 * SplitAnnexB, then Unescape, then one of the two parsers or RewriteSlice, which reads with
 * BitReader, writes with BitWriter and escapes the result again. Parameter sets and the two
 * picture counters last from call to call, so units must come in coding order, with an SPS and a
 * PPS ahead of the first slice.
 */
#include "sim/clips/H264SliceRewriter.h"

namespace {

// Reads from the most significant bit down and keeps a reference, so the vector must outlive the
// reader. Past the end it returns zeros and latches the overrun, which lets a parser read a whole
// header and test once.
class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& d) : m_d(d) {}
    bool Overrun() const { return m_overrun; }
    size_t Pos() const { return m_pos; }
    int Bit() {
        if (m_pos >= m_d.size() * 8) {
            m_overrun = true;
            return 0;
        }
        const int b = (m_d[m_pos >> 3] >> (7 - (m_pos & 7))) & 1;
        ++m_pos;
        return b;
    }
    std::uint32_t Bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | static_cast<std::uint32_t>(Bit());
        return v;
    }
    std::uint32_t Ue() {
        int zeros = 0;
        // Exp-Golomb: 00101 has two leading zeros and gives (4 - 1) + 1 = 4. The overrun test ends
        // the loop on exhausted data, where Bit would return 0 for ever; the limit keeps the shift
        // below within 32 bits.
        while (!Bit()) {
            if (++zeros > 31 || m_overrun) {
                m_overrun = true;
                return 0;
            }
        }
        return ((1u << zeros) - 1) + Bits(zeros);
    }
    std::int32_t Se() {
        const std::uint32_t k = Ue();
        // Odd codes are positive, even ones zero or negative: 3 gives 2, 4 gives -2.
        return (k & 1) ? static_cast<std::int32_t>((k + 1) / 2) : -static_cast<std::int32_t>(k / 2);
    }

private:
    const std::vector<std::uint8_t>& m_d;
    size_t m_pos = 0;
    bool m_overrun = false;
};

class BitWriter {
public:
    void Bit(int b) {
        if ((m_n & 7) == 0) m_out.push_back(0);
        if (b) m_out.back() |= static_cast<std::uint8_t>(0x80 >> (m_n & 7));
        ++m_n;
    }
    void Bits(int n, std::uint32_t v) {
        for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1);
    }
    void Ue(std::uint32_t v) {
        // The inverse of BitReader::Ue: 4 becomes code 5 with len 2, written as 00 and then 101.
        const std::uint32_t code = v + 1;
        int len = 0;
        while ((code >> len) > 1) ++len;
        Bits(len, 0);
        Bits(len + 1, code);
    }
    void Se(std::int32_t v) {
        Ue(v > 0 ? static_cast<std::uint32_t>(2 * v - 1) : static_cast<std::uint32_t>(-2 * v));
    }
    // The stop bit is written even when the data ends on a byte boundary, so the last byte is
    // never zero.
    void Trailing() {
        Bit(1);
        while (m_n & 7) Bit(0);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_out; }

private:
    std::vector<std::uint8_t> m_out;
    size_t m_n = 0;
};

std::vector<std::uint8_t> Unescape(const std::uint8_t* d, size_t n) {
    std::vector<std::uint8_t> out;
    out.reserve(n);
    int zeros = 0;
    for (size_t i = 0; i < n; ++i) {
        // 00 00 03 01 becomes 00 00 01; the zero count restarts at the dropped byte, as it does
        // where AppendEscaped inserts one.
        if (zeros >= 2 && d[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(d[i]);
        zeros = d[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

void AppendEscaped(const std::vector<std::uint8_t>& rbsp, std::vector<std::uint8_t>& out) {
    int zeros = 0;
    for (std::uint8_t b : rbsp) {
        // Shifting the slice data makes new byte patterns, so escapes are worked out afresh: 00 00
        // 01 goes out as 00 00 03 01 and cannot pass for a start code.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

// Bit index of the rbsp stop bit (the last 1 bit), or -1.
long StopBit(const std::vector<std::uint8_t>& rbsp) {
    // Zero bytes at the end are skipped. The index counts as BitReader::Pos does: a last byte 0x80
    // at index 4 gives 32.
    for (size_t i = rbsp.size(); i-- > 0;)
        if (rbsp[i])
            for (int b = 0; b < 8; ++b)
                if (rbsp[i] & (1 << b)) return static_cast<long>(i * 8 + 7 - b);
    return -1;
}

constexpr int kNalSlice = 1, kNalIdr = 5, kNalSps = 7, kNalPps = 8;

}  // namespace

// The spans point into the caller's buffer and are valid only as long as it is. Bytes ahead of the
// first start code are ignored.
std::vector<NalSpan> SplitAnnexB(const std::uint8_t* data, size_t size) {
    std::vector<NalSpan> nals;
    size_t i = 0, start = 0;
    bool in = false;
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (in) {
                // A NAL unit never ends in a zero byte, so zeros here are padding or the first
                // byte of a 4-byte start code.
                size_t end = i;
                while (end > start && data[end - 1] == 0) --end;
                nals.push_back({data + start, end - start});
            }
            i += 3;
            start = i;
            in = true;
        } else {
            ++i;
        }
    }
    if (in) {
        size_t end = size;
        while (end > start && data[end - 1] == 0) --end;
        nals.push_back({data + start, end - start});
    }
    return nals;
}

bool CH264SliceRewriter::Fail(const std::string& why) {
    m_error = why;
    return false;
}

bool CH264SliceRewriter::ParseSps(const std::vector<std::uint8_t>& rbsp) {
    BitReader r(rbsp);
    const int profile = static_cast<int>(r.Bits(8));
    r.Bits(16);  // constraint flags, level
    r.Ue();      // seq_parameter_set_id
    // Other profiles such as High (100) put chroma and bit depth fields at this point, which would
    // shift every later read.
    if (profile != 66 && profile != 77 && profile != 88)
        return Fail("encoder SPS is not of a 4:2:0 8-bit profile");
    Sps s;
    s.log2MaxFrameNum = static_cast<int>(r.Ue()) + 4;
    s.pocType = static_cast<int>(r.Ue());
    if (s.pocType == 0) {
        s.log2MaxPocLsb = static_cast<int>(r.Ue()) + 4;
    } else if (s.pocType == 1) {
        s.deltaPicOrderAlwaysZero = r.Bit();
        r.Se();
        r.Se();
        const std::uint32_t n = r.Ue();
        // The count comes from the stream, so the overrun test keeps a damaged value from looping
        // for long.
        for (std::uint32_t i = 0; i < n && !r.Overrun(); ++i) r.Se();
    }
    r.Ue();  // max_num_ref_frames
    r.Bit();
    r.Ue();
    r.Ue();
    // With frames only, slice headers have no field flags, and RewriteSlice relies on that when it
    // reads on after frame_num.
    if (!r.Bit()) return Fail("encoder codes fields");
    if (r.Overrun()) return Fail("short SPS");
    s.valid = true;
    // Stored only once everything has passed, so a refused SPS leaves the previous one in force.
    m_sps = s;
    return true;
}

bool CH264SliceRewriter::ParsePps(const std::vector<std::uint8_t>& rbsp) {
    BitReader r(rbsp);
    Pps p;
    r.Ue();
    r.Ue();
    // CABAC slice data starts on a byte boundary and could not be moved by an arbitrary number of
    // bits.
    if (r.Bit()) return Fail("encoder uses CABAC");
    p.bottomFieldPicOrder = r.Bit();
    if (r.Ue() != 0) return Fail("encoder uses slice groups");
    p.numRefIdxL0DefaultMinus1 = static_cast<int>(r.Ue());
    r.Ue();
    if (r.Bit() || r.Bits(2)) return Fail("encoder uses weighted prediction");
    p.picInitQpMinus26 = r.Se();
    r.Se();
    if (r.Se() != kChromaQpOffset) return Fail("encoder chroma QP offset is not 2");
    p.deblockingControl = r.Bit();
    if (!r.Bit()) return Fail("encoder does not constrain intra prediction");
    if (r.Bit()) return Fail("encoder sends redundant pictures");
    if (r.Overrun()) return Fail("short PPS");
    // The stop bit must come right here; a later one means that the optional fields at the end of
    // the PPS are present.
    if (StopBit(rbsp) != static_cast<long>(r.Pos())) return Fail("encoder PPS has 8x8 transform fields");
    p.valid = true;
    m_pps = p;
    return true;
}

bool CH264SliceRewriter::RewriteSlice(int nalHeader, const std::vector<std::uint8_t>& rbsp,
                                      std::vector<std::uint8_t>& out) {
    if (!m_sps.valid || !m_pps.valid) return Fail("slice before the encoder's parameter sets");
    const int nalType = nalHeader & 0x1F;
    const bool idr = nalType == kNalIdr;
    const bool ref = (nalHeader & 0x60) != 0;
    BitReader r(rbsp);
    BitWriter w;
    w.Bits(8, static_cast<std::uint32_t>(nalHeader));

    const std::uint32_t firstMb = r.Ue();
    const std::uint32_t sliceType = r.Ue();
    const int kind = static_cast<int>(sliceType % 5);
    if (kind != 0 && kind != 2) return Fail("slice is neither P nor I");
    r.Ue();  // pic_parameter_set_id
    // Read only to get past it: m_frameNum takes its place in the new header.
    r.Bits(m_sps.log2MaxFrameNum);
    if (idr) {
        m_frameNum = 0;
        m_picSinceIdr = 0;
    }
    w.Ue(firstMb);
    w.Ue(sliceType);
    w.Ue(0);
    w.Bits(kLog2MaxFrameNum, static_cast<std::uint32_t>(m_frameNum));
    if (idr) w.Ue(r.Ue());
    if (m_sps.pocType == 0) {
        r.Bits(m_sps.log2MaxPocLsb);
        if (m_pps.bottomFieldPicOrder) r.Se();
    } else if (m_sps.pocType == 1 && !m_sps.deltaPicOrderAlwaysZero) {
        r.Se();
        if (m_pps.bottomFieldPicOrder) r.Se();
    }
    // Order counts advance by 2 per picture and wrap at 1024: picture 600 after the IDR gets 1200
    // % 1024 = 176.
    w.Bits(kLog2MaxPocLsb, static_cast<std::uint32_t>((2 * m_picSinceIdr) % (1 << kLog2MaxPocLsb)));
    if (kind == 0) {
        // The value is the number of references minus 1. It is resolved against the encoder's
        // default and written as an override unless it is 0, so the encoder's default need not
        // travel along.
        std::uint32_t refIdx = static_cast<std::uint32_t>(m_pps.numRefIdxL0DefaultMinus1);
        if (r.Bit()) refIdx = r.Ue();
        if (refIdx != 0) {
            w.Bit(1);
            w.Ue(refIdx);
        } else {
            w.Bit(0);
        }
        // ref_pic_list_modification: copied; its differences count pictures, not frame_num values.
        const int modify = r.Bit();
        w.Bit(modify);
        if (modify) {
            for (;;) {
                const std::uint32_t idc = r.Ue();
                w.Ue(idc);
                if (idc == 3 || r.Overrun()) break;
                w.Ue(r.Ue());
            }
        }
    }
    if (ref) {
        if (idr) {
            w.Bits(2, r.Bits(2));
        } else {
            const int adaptive = r.Bit();
            w.Bit(adaptive);
            if (adaptive) {
                for (;;) {
                    const std::uint32_t op = r.Ue();
                    w.Ue(op);
                    if (op == 0 || r.Overrun()) break;
                    // Operation 3 has two operands, 1, 2, 4 and 6 have one, and 5 has none; a
                    // wrong count would misplace all that follows.
                    if (op == 1 || op == 3 || op == 2 || op == 6 || op == 4) w.Ue(r.Ue());
                    if (op == 3) w.Ue(r.Ue());
                }
            }
        }
    }
    // The real QP is kept while its base changes: an encoder base of 23 with a delta of 4 gives
    // 27, written as a delta of 1.
    const int qp = 26 + m_pps.picInitQpMinus26 + r.Se();
    w.Se(qp - kPicInitQp);
    if (m_pps.deblockingControl) {
        const std::uint32_t idc = r.Ue();
        // The new header has no deblocking fields, so they may be dropped only where they hold the
        // defaults.
        if (idc != 0) return Fail("slice changes the deblocking filter");
        if (r.Se() != 0 || r.Se() != 0) return Fail("slice has deblocking offsets");
    }
    if (r.Overrun()) return Fail("short slice header");
    const long stop = StopBit(rbsp);
    // A unit of zeros only has stop -1 and is refused here too.
    if (stop < static_cast<long>(r.Pos())) return Fail("slice without data");
    for (long i = static_cast<long>(r.Pos()); i < stop; ++i) w.Bit(r.Bit());
    w.Trailing();

    static const std::uint8_t kStart[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStart, kStart + 4);
    AppendEscaped(w.Bytes(), out);
    return true;
}

bool CH264SliceRewriter::RewriteAccessUnit(const std::uint8_t* data, size_t size,
                                           std::vector<std::uint8_t>& out) {
    bool sawSlice = false, sawRef = false;
    for (const NalSpan& nal : SplitAnnexB(data, size)) {
        if (nal.size < 2) continue;
        const int header = nal.data[0];
        const int type = header & 0x1F;
        if (type != kNalSlice && type != kNalIdr && type != kNalSps && type != kNalPps) continue;
        const std::vector<std::uint8_t> rbsp = Unescape(nal.data + 1, nal.size - 1);
        if (type == kNalSps) {
            if (!ParseSps(rbsp)) return false;
        } else if (type == kNalPps) {
            if (!ParsePps(rbsp)) return false;
        } else {
            if (!RewriteSlice(header, rbsp, out)) return false;
            sawSlice = true;
            sawRef = sawRef || (header & 0x60) != 0;
        }
    }
    if (!sawSlice) return Fail("access unit without a slice");
    // Runs once per picture, after its last slice, so all its slices carry the same counters. A
    // picture without reference slices leaves frame_num as it is for the next one; 511 wraps to 0.
    if (sawRef) m_frameNum = (m_frameNum + 1) % (1 << kLog2MaxFrameNum);
    ++m_picSinceIdr;
    return true;
}
