/*
 * Walks one JPEG or MPEG-2 picture just far enough to recover the quantised levels of its
 * macroblocks and hands them to the watermark check; no pixels are rebuilt. Both entry points
 * reset the caller's bit reader, look for a picture start in the first 128 bytes, read the
 * headers, then decode six blocks at a time into br.saved and br.savedSize. CheckMacroblock passes
 * these on and advances the position in the decoder state. Data that cannot be decoded ends up in
 * st.wmResult just as a mismatch does. The MPEG-2 header values stay in g_m2 from one call to the
 * next.
 */
#include "media/WatermarkReaders.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/Mpeg4DecoderState.h"
#include "media/Mpeg4Vlc.h"

namespace {

// ---------------------------------------------------------------------------------------------
// JPEG: the typical Huffman tables of ITU-T T.81 Annex K.

const uint8_t kDcLumBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Sixteen counts, one for each code length from 1 to 16; here they add up to the twelve values of
// the table below.
const uint8_t kDcChromBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcLumBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
// Values in order of rising code. The high four bits are the run of zeros and the low four the
// size of the level that follows: 0x11 is one zero, then a one-bit level.
const uint8_t kAcLumValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t kAcChromBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t kAcChromValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
    0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Canonical Huffman decoding by code length.
struct Huffman {
    // Largest code of each length, or -1 for a length without codes, which makes the comparison in
    // Decode fail there.
    int maxCode[17];
    // Index in values of the first code of each length.
    int valPtr[17];
    int minCode[17];
    const uint8_t* values;
    // Codes of one length are consecutive, and the next length starts at the following code
    // shifted left by one. With kDcLumBits, length 2 has the single code 00, length 3 then runs
    // from 2 (010) to 6 (110), and length 4 starts at 14 (1110).
    Huffman(const uint8_t bits[16], const uint8_t* vals) : values(vals) {
        int code = 0, k = 0;
        for (int l = 1; l <= 16; ++l) {
            valPtr[l] = k;
            minCode[l] = code;
            code += bits[l - 1];
            k += bits[l - 1];
            maxCode[l] = bits[l - 1] ? code - 1 : -1;
            code <<= 1;
        }
    }
    // -1 for an undecodable code.
    int Decode(Mpeg4BitReader& br) const {
        // Lengthens the prefix until it is no larger than the last code of its length. For input
        // 100 with kDcLumBits, 1 and 10 are too large, but 100 is 4, at most 6, so the value index
        // is 1 + 4 - 2 = 3.
        const uint32_t bits = br.Show(16);
        for (int l = 1; l <= 16; ++l) {
            const int code = int(bits >> (16 - l));
            if (code <= maxCode[l]) {
                br.Skip(l);
                return values[valPtr[l] + code - minCode[l]];
            }
        }
        // Nothing has been skipped at this point; the reader still stands on the bad code.
        return -1;
    }
};

// The four tables are built on first use; the language guarantees that a function's static is
// initialised once even when threads arrive together.
const Huffman& DcLum() {
    static const Huffman h(kDcLumBits, kDcValues);
    return h;
}
const Huffman& DcChrom() {
    static const Huffman h(kDcChromBits, kDcValues);
    return h;
}
const Huffman& AcLum() {
    static const Huffman h(kAcLumBits, kAcLumValues);
    return h;
}
const Huffman& AcChrom() {
    static const Huffman h(kAcChromBits, kAcChromValues);
    return h;
}

// Turns the size-bit value of a JPEG difference or level into a signed number: the lower half of
// the range is negative. With size 3, 4 to 7 stay as they are and 0 to 3 become -7 to -4, so 2
// gives -5.
int Extend(uint32_t v, int size) {
    return size == 0 ? 0 : (v < (1u << (size - 1)) ? int(v) - (1 << size) + 1 : int(v));
}

constexpr size_t kMaxPesPackets = 4;

// Copies the compressed bytes to the start of data, dropping the 0x00 of every 0xFF 0x00 pair once
// the start of scan has passed. Returns the gathered length.
size_t GatherJpeg(uint8_t* data, size_t length) {
    // The write position never overtakes the read position, because headers and stuffing only make
    // the output shorter. That is what lets the copy run in place.
    size_t out = 0;
    bool scan = false;
    // Kept outside the copy helper so that a 0xFF at the end of one packet and the 0x00 at the
    // start of the next are still seen as a pair.
    int prev = -1;
    auto copy = [&](size_t from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b = data[from + i];
            if (scan && prev == 0xFF && b == 0x00) {
                // Forgets the 0xFF, so in 0xFF 0x00 0x00 just the first zero is dropped.
                prev = -1;
                continue;
            }
            // Before the scan, 0xFF 0x00 can be ordinary table data and must be kept, since
            // segment lengths count it.
            if (prev == 0xFF && b == 0xDA) scan = true;
            data[out++] = b;
            prev = b;
        }
    };
    // A frame that starts with 00 00 01 Dx is treated as a chain of stream packets; other frames
    // are copied whole.
    const bool pes = length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && (data[3] & 0xF0) == 0xD0;
    if (!pes) {
        copy(0, length);
        return out;
    }
    size_t pos = 0, packets = 0;
    // Nine bytes must remain because the header length is read from the ninth.
    while (pos + 9 <= length && packets < kMaxPesPackets) {
        const uint8_t* p = data + pos;
        if (!(p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] & 0xF0) == 0xD0)) {
            ++pos;  // not a packet: step over one byte
            continue;
        }
        // The packet length counts what follows the first six bytes: three fixed bytes, the
        // optional header and the payload. With length 100 and header length 5 the payload starts
        // at pos + 14, has 92 bytes, and the next packet is at pos + 106.
        const size_t pesLength = (size_t(p[4]) << 8) | p[5];
        const size_t headerLength = p[8];
        const size_t payload = pos + 9 + headerLength;
        // Without the first test the unsigned subtraction below would wrap. What was gathered so
        // far is still returned.
        if (pesLength < headerLength + 3 || payload > length) break;
        // A packet cut off by the end of the buffer gives the bytes that are there.
        const size_t count = std::min(pesLength - headerLength - 3, length - payload);
        const size_t next = pos + 6 + pesLength;
        copy(payload, count);
        ++packets;
        pos = next;
    }
    return out;
}

// Reports undecodable data in the same fields as a watermark mismatch and overwrites a mismatch
// found earlier in the picture.
void RecordFailure(Mpeg4DecoderState& st) {
    st.wmResult.failure = 1;
    st.wmResult.macroblockNumber = st.mbNum;
    st.wmResult.frameNumber = st.frameNumber;
}

// Feeds the six saved blocks of one macroblock or MCU to the check.
void CheckMacroblock(Mpeg4DecoderState& st, Mpeg4BitReader& br) {
    // Taken before the position moves on, because the check decides from the macroblock's own
    // column whether a group starts here.
    const int column = st.mbX;
    if (++st.mbX >= st.mbCols) {
        st.mbX = 0;
        ++st.mbY;
    }
    // The number is passed before it is increased: the check relies on 0 for the first macroblock
    // of a picture to allow a new failure report.
    CheckWatermarkMacroblock(st.wm, st.wmDensity, st.wmKey, st.wmEarly, st.mbNum, column, br.saved,
                             br.savedSize, &st.wmResult.failure, &st.wmResult.macroblockNumber);
    st.wmResult.frameNumber = st.frameNumber;
    ++st.mbNum;
}

// Decodes one block into br.saved[b] at raster positions. Blocks 0 to 3 use the luma tables, 4 and
// 5 the chroma ones; dcPred carries the DC level on to the next block of the same component. False
// means a bad code, a run past the end of the block, or a reader error.
bool JpegBlock(Mpeg4BitReader& br, int b, int& dcPred) {
    const bool luma = b < 4;
    const size_t start = br.pos;
    int16_t* out = br.saved[b];
    // The code stream names just the non-zero levels, so the rest must already be zero.
    std::memset(out, 0, 64 * sizeof(int16_t));
    const int cat = (luma ? DcLum() : DcChrom()).Decode(br);
    if (cat < 0 || cat > 11) return false;
    // The category is the bit count of the difference that follows; category 0 has no bits and
    // leaves the prediction unchanged.
    dcPred += Extend(br.Read(cat), cat);
    out[0] = int16_t(dcPred);
    const Huffman& ac = luma ? AcLum() : AcChrom();
    for (int pos = 1; pos <= 63;) {
        const int rs = ac.Decode(br);
        if (rs < 0) return false;
        // End of block: the remaining levels stay zero. A block whose last level is coded has no
        // such mark and leaves the loop at position 64.
        if (rs == 0x00) break;
        // Sixteen zeros and no level, for runs longer than the 15 that the four run bits can
        // express.
        if (rs == 0xF0) {
            pos += 16;
            continue;
        }
        pos += rs >> 4;
        // Checked before the zigzag table is indexed. For example, 0x23 at position 1 moves to
        // position 3 and reads a three-bit level there; the same code at position 62 would move to
        // 64 and is refused.
        if (pos > 63) return false;
        const int size = rs & 15;
        out[kMpeg4Zigzag[pos]] = int16_t(Extend(br.Read(size), size));
        ++pos;
    }
    // Coded length rounded up to whole bytes, 13 bits giving 2. The check compares it with its
    // limits to tell busy macroblocks.
    br.savedSize[b] = uint16_t(std::min<size_t>((br.pos - start + 7) / 8, 0xFFFF));
    return !br.error;
}

// Decodes st.mbCount units of four luma and two chroma blocks, each treated as one macroblock. It
// stops at the first error, since variable-length codes give no way to find the next unit.
void JpegScan(Mpeg4DecoderState& st, Mpeg4BitReader& br) {
    st.mbNum = st.mbX = st.mbY = 0;
    st.wmResult.failure = 0;
    int dc[3] = {0, 0, 0};
    for (int mcu = 0; mcu < st.mbCount; ++mcu) {
        // Restart markers sit between units, so none is expected before the first. GatherJpeg
        // leaves them in the data because it drops the zero after 0xFF and nothing else; the 16
        // bits skipped here are the marker, and DC prediction starts again from zero after it.
        if (st.jpegRestartsOn && st.jpegRestartInterval && mcu && mcu % st.jpegRestartInterval == 0) {
            br.Align();
            br.Skip(16);
            dc[0] = dc[1] = dc[2] = 0;
        }
        // Blocks not reached after an error then count as zero bytes long.
        std::memset(br.savedSize, 0, sizeof br.savedSize);
        bool ok = true;
        // The four luma blocks share predictor 0; block 4 uses 1 and block 5 uses 2.
        for (int b = 0; b < 6 && ok; ++b) ok = JpegBlock(br, b, dc[b < 4 ? 0 : b - 3]);
        if (!ok) br.error = 1;
        // The unit is passed on even when a block failed, so it is still counted; the scan ends
        // right after.
        CheckMacroblock(st, br);
        if (br.error) {
            RecordFailure(st);
            return;
        }
    }
}

uint32_t Read16(Mpeg4BitReader& br) {
    return br.Read(16);
}

}  // namespace

// Returns 1 once a scan was walked, with the verdict in st.wmResult, and 0 when no scan was
// reached; st.frameNumber advances just in the first case. st.mbCols and st.mbCount must be set
// beforehand, because the size in the header is skipped.
int CheckWatermarkJpeg(Mpeg4DecoderState& st, Mpeg4BitReader& br, const uint8_t* frame, size_t length) {
    // Gathering rewrites the bytes: it works on a copy of its own, the frame is the caller's.
    thread_local std::vector<uint8_t> own;
    // The buffer belongs to the thread and keeps its capacity, so later frames seldom need a new
    // allocation.
    own.assign(frame, frame + length);
    uint8_t* const data = own.data();
    const size_t gathered = GatherJpeg(data, length);
    br.Reset(data, gathered);
    size_t start = 0;
    for (; start < 128 && start + 3 <= gathered; ++start)
        if (data[start] == 0xFF && data[start + 1] == 0xD8 && data[start + 2] == 0xFF) break;
    // The search can end by reaching 128 or by running out of data; both mean that no picture
    // start was found.
    if (start >= 128 || start + 3 > gathered) return 0;
    br.pos = start * 8;
    br.error = 0;
    for (;;) {
        while (br.BytePos() < gathered && data[br.BytePos()] != 0xFF) br.Skip(8);
        // Bytes up to the next 0xFF were skipped above; a marker needs that byte and one more.
        if (br.BytePos() + 2 > gathered) return 0;
        const uint32_t marker = Read16(br);
        switch (marker) {
            case 0xFF00:
                break;
            // Restarts set up by an earlier picture do not carry over to this one.
            case 0xFFD8:
                st.jpegRestartsOn = false;
                break;
            case 0xFFC0: {
                Read16(br);
                // The scan decoder handles 8-bit samples in three components. Other values set the
                // error flag without leaving the header loop, and the scan then fails in its first
                // block.
                if (br.Read(8) != 8) br.error = 1;
                br.Skip(32);  // height, width
                const uint32_t comps = br.Read(8);
                if (comps != 3) br.error = 1;
                br.Skip(int(comps) * 24);
                break;
            }
            // The tables in the frame are passed over. The scan is decoded with the typical
            // Huffman tables above, and quantisation tables are not needed because the check works
            // on quantised levels.
            case 0xFFC4:
            case 0xFFE0:
            case 0xFFDB: {
                const uint32_t len = Read16(br);
                // The length includes its own two bytes, so a smaller one would wrap in the
                // subtraction below.
                if (len < 2) return 0;
                const size_t skip = (len - 2) * 8;
                // Tested first because the position is moved directly here.
                if (skip > br.BitsLeft()) return 0;
                br.pos += skip;
                break;
            }
            // An interval of 0 turns restarts off.
            case 0xFFDD:
                Read16(br);
                st.jpegRestartInterval = int(Read16(br));
                st.jpegRestartsOn = st.jpegRestartInterval != 0;
                break;
            case 0xFFDA: {
                Read16(br);
                const uint32_t comps = br.Read(8);
                if (comps != 3) br.error = 1;
                // Two bytes for each component and three closing bytes: 72 bits with three
                // components. The reader then stands on the first coded bit of the scan.
                br.Skip(int(comps) * 16 + 24);
                JpegScan(st, br);
                ++st.frameNumber;
                return 1;
            }
            // Other markers end the attempt, among them 0xFFC2, the start of a progressive frame.
            default:
                return 0;
        }
        if (br.error && br.BitsLeft() == 0) return 0;
    }
}

namespace {

// ---------------------------------------------------------------------------------------------
// MPEG-2: the VLC tables of ISO/IEC 13818-2 annex B.

struct Mpeg2Code {
    // The code as text, without the sign bit that follows it in the stream.
    const char* bits;
    uint8_t run;
    uint8_t level;
};

// Used for non-intra blocks, and for intra blocks while intraVlcFormat is 0. The entry 11 is the
// form for later coefficients; Mpeg2Block handles the shorter form of the first one itself.
const Mpeg2Code kDctZero[111] = {
    {"11", 0, 1},
    {"0100", 0, 2},
    {"00101", 0, 3},
    {"0000110", 0, 4},
    {"00100110", 0, 5},
    {"00100001", 0, 6},
    {"0000001010", 0, 7},
    {"000000011101", 0, 8},
    {"000000011000", 0, 9},
    {"000000010011", 0, 10},
    {"000000010000", 0, 11},
    {"0000000011010", 0, 12},
    {"0000000011001", 0, 13},
    {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"011", 1, 1},
    {"000110", 1, 2},
    {"00100101", 1, 3},
    {"0000001100", 1, 4},
    {"000000011011", 1, 5},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"0101", 2, 1},
    {"0000100", 2, 2},
    {"0000001011", 2, 3},
    {"000000010100", 2, 4},
    {"0000000010100", 2, 5},
    {"00111", 3, 1},
    {"00100100", 3, 2},
    {"000000011100", 3, 3},
    {"0000000010011", 3, 4},
    {"00110", 4, 1},
    {"0000001111", 4, 2},
    {"000000010010", 4, 3},
    {"000111", 5, 1},
    {"0000001001", 5, 2},
    {"0000000010010", 5, 3},
    {"000101", 6, 1},
    {"000000011110", 6, 2},
    {"0000000000010100", 6, 3},
    {"000100", 7, 1},
    {"000000010101", 7, 2},
    {"0000111", 8, 1},
    {"000000010001", 8, 2},
    {"0000101", 9, 1},
    {"0000000010001", 9, 2},
    {"00100111", 10, 1},
    {"0000000010000", 10, 2},
    {"00100011", 11, 1},
    {"0000000000011010", 11, 2},
    {"00100010", 12, 1},
    {"0000000000011001", 12, 2},
    {"00100000", 13, 1},
    {"0000000000011000", 13, 2},
    {"0000001110", 14, 1},
    {"0000000000010111", 14, 2},
    {"0000001101", 15, 1},
    {"0000000000010110", 15, 2},
    {"0000001000", 16, 1},
    {"0000000000010101", 16, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};
// Used for intra blocks when intraVlcFormat is 1.
const Mpeg2Code kDctOne[111] = {
    {"10", 0, 1},
    {"110", 0, 2},
    {"0111", 0, 3},
    {"11100", 0, 4},
    {"11101", 0, 5},
    {"000101", 0, 6},
    {"000100", 0, 7},
    {"1111011", 0, 8},
    {"1111100", 0, 9},
    {"00100011", 0, 10},
    {"00100010", 0, 11},
    {"11111010", 0, 12},
    {"11111011", 0, 13},
    {"11111110", 0, 14},
    {"11111111", 0, 15},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"010", 1, 1},
    {"00110", 1, 2},
    {"1111001", 1, 3},
    {"00100111", 1, 4},
    {"00100000", 1, 5},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"00101", 2, 1},
    {"0000111", 2, 2},
    {"11111100", 2, 3},
    {"0000001100", 2, 4},
    {"0000000010100", 2, 5},
    {"00111", 3, 1},
    {"00100110", 3, 2},
    {"000000011100", 3, 3},
    {"0000000010011", 3, 4},
    {"000110", 4, 1},
    {"11111101", 4, 2},
    {"000000010010", 4, 3},
    {"000111", 5, 1},
    {"000000100", 5, 2},
    {"0000000010010", 5, 3},
    {"0000110", 6, 1},
    {"000000011110", 6, 2},
    {"0000000000010100", 6, 3},
    {"0000100", 7, 1},
    {"000000010101", 7, 2},
    {"0000101", 8, 1},
    {"000000010001", 8, 2},
    {"1111000", 9, 1},
    {"0000000010001", 9, 2},
    {"1111010", 10, 1},
    {"0000000010000", 10, 2},
    {"00100001", 11, 1},
    {"0000000000011010", 11, 2},
    {"00100101", 12, 1},
    {"0000000000011001", 12, 2},
    {"00100100", 13, 1},
    {"0000000000011000", 13, 2},
    {"000000101", 14, 1},
    {"0000000000010111", 14, 2},
    {"000000111", 15, 1},
    {"0000000000010110", 15, 2},
    {"0000001101", 16, 1},
    {"0000000000010101", 16, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};
// Entry i is the code for an address increment of i + 1.
const char* const kMba[33] = {
    "1",           "011",         "010",         "0011",        "0010",        "00011",       "00010",
    "0000111",     "0000110",     "00001011",    "00001010",    "00001001",    "00001000",    "00000111",
    "00000110",    "0000010111",  "0000010110",  "0000010101",  "0000010100",  "0000010011",  "0000010010",
    "00000100011", "00000100010", "00000100001", "00000100000", "00000011111", "00000011110", "00000011101",
    "00000011100", "00000011011", "00000011010", "00000011001", "00000011000"};
// The index is the block pattern, with block 0 in the highest of six bits: entry 60, binary
// 111100, means the four luma blocks are coded and both chroma blocks are not.
const char* const kCbp[64] = {
    "000000001", "01011",    "01001",    "001101",    "1101",   "0010111",  "0010011",  "00011111",
    "1100",      "0010110",  "0010010",  "00011110",  "10011",  "00011011", "00010111", "00010011",
    "1011",      "0010101",  "0010001",  "00011101",  "10001",  "00011001", "00010101", "00010001",
    "001111",    "00001111", "00001101", "000000011", "01111",  "00001011", "00000111", "000000111",
    "1010",      "0010100",  "0010000",  "00011100",  "001110", "00001110", "00001100", "000000010",
    "10000",     "00011000", "00010100", "00010000",  "01110",  "00001010", "00000110", "000000110",
    "10010",     "00011010", "00010110", "00010010",  "01101",  "00001001", "00000101", "000000101",
    "01100",     "00001000", "00000100", "000000100", "111",    "01010",    "01000",    "001100"};
// The index is the size of the motion code without its sign, which MotionVector reads as a
// separate bit.
const char* const kMotion[17] = {"1",          "01",         "001",        "0001",       "000011",
                                 "0000101",    "0000100",    "0000011",    "000001011",  "000001010",
                                 "000001001",  "0000010001", "0000010000", "0000001111", "0000001110",
                                 "0000001101", "0000001100"};
// The index is the number of difference bits that follow the code.
const char* const kDcSizeLum[12] = {"100",   "00",     "01",      "101",      "110",       "1110",
                                    "11110", "111110", "1111110", "11111110", "111111110", "111111111"};
const char* const kDcSizeChrom[12] = {"00",       "01",        "10",         "110",
                                      "1110",     "11110",     "111110",     "1111110",
                                      "11111110", "111111110", "1111111110", "1111111111"};

// Direct look-up over N bits: value and code length (0 for a code absent from the table).
template <int N>
struct Lookup {
    int16_t value[1 << N];
    uint8_t len[1 << N];
    Lookup() {
        std::memset(value, 0, sizeof value);
        std::memset(len, 0, sizeof len);
    }
    // Fills each slot whose leading bits are the code, so one look-up finds it whatever bits come
    // after. With N = 11, 011 takes the 256 slots from 768 on. No code may be the start of
    // another, or the later one would overwrite slots of the first.
    void Add(const char* bits, int v) {
        unsigned code = 0;
        int l = 0;
        for (; bits[l]; ++l) code = (code << 1) | unsigned(bits[l] == '1');
        for (unsigned i = 0; i < (1u << (N - l)); ++i) {
            value[(code << (N - l)) + i] = int16_t(v);
            len[(code << (N - l)) + i] = uint8_t(l);
        }
    }
    // Looks at N bits but consumes just the length of the code found. An unknown code consumes
    // nothing, sets the error flag and gives -1.
    int Read(Mpeg4BitReader& br) const {
        const uint32_t i = br.Show(N);
        if (!len[i]) {
            br.error = 1;
            return -1;
        }
        br.Skip(len[i]);
        return value[i];
    }
};

// Both lie outside the real increments 1 to 33.
constexpr int kMbaEscape = 100, kMbaStuffing = 101;
// Negative, so they cannot be mistaken for a run and level pair, and different from the -1 of an
// unknown code.
constexpr int kDctEob = -2, kDctEscape = -3;

struct Mpeg2Tables {
    Lookup<11> mba;
    Lookup<9> cbp;
    Lookup<10> motion;
    Lookup<10> dcLum, dcChrom;
    Lookup<16> dct[2];  // value run << 8 | level
    Mpeg2Tables() {
        for (int i = 0; i < 33; ++i) mba.Add(kMba[i], i + 1);
        mba.Add("00000001000", kMbaEscape);
        mba.Add("00000001111", kMbaStuffing);
        for (int i = 0; i < 64; ++i) cbp.Add(kCbp[i], i);
        for (int i = 0; i < 17; ++i) motion.Add(kMotion[i], i);
        for (int i = 0; i < 12; ++i) dcLum.Add(kDcSizeLum[i], i), dcChrom.Add(kDcSizeChrom[i], i);
        const Mpeg2Code* src[2] = {kDctZero, kDctOne};
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 111; ++i) dct[k].Add(src[k][i].bits, (src[k][i].run << 8) | src[k][i].level);
            dct[k].Add("000001", kDctEscape);
            // The end-of-block code differs between the two tables, while the escape code is the
            // same.
            dct[k].Add(k ? "0110" : "10", kDctEob);
        }
    }
};

const Mpeg2Tables& M2() {
    static const Mpeg2Tables t;
    return t;
}

// Header values kept between pictures.
struct Mpeg2Headers {
    // A pictureStructure of 3 is a whole frame; other values are treated as single fields.
    int codingType = 1, intraDcPrecision = 0, pictureStructure = 3, framePredFrameDct = 1;
    int concealmentVectors = 0, intraVlcFormat = 0, alternateScan = 0;
    // First index is the direction, 0 being forward; second is the horizontal or vertical
    // component.
    int fcode[2][2] = {{1, 1}, {1, 1}};
    int width = 0, height = 0;
};
// A picture that comes without its own coding extension is read with the values left by an earlier
// one.
Mpeg2Headers g_m2;

// Moves to the byte after the next start code prefix 0x000001; false at the end of the data.
bool NextStartCode(Mpeg4BitReader& br) {
    // Start codes begin on byte boundaries, so the search can go in steps of eight bits.
    br.Align();
    while (br.BitsLeft() >= 32) {
        // The reader is left on the prefix itself, which lets callers peek at the full 32-bit code
        // and leave it for someone else.
        if ((br.Peek32() >> 8) == 0x000001) return true;
        br.Skip(8);
    }
    return false;
}

// Takes the extension and user data sections that follow a header and stops before the first other
// start code. Of their contents it keeps what is needed to parse macroblocks.
void Extensions(Mpeg4BitReader& br) {
    while (NextStartCode(br)) {
        const uint32_t code = br.Peek32();
        if (code == 0x000001B5) {
            br.Skip(32);
            const uint32_t id = br.Read(4);
            if (id == 1) {
                // Sequence extension: 44 bits, none of which the walk uses.
                br.Skip(8 + 1 + 2 + 2 + 2 + 12 + 1 + 8 + 1 + 2 + 5);
            } else if (id == 8) {
                // Picture coding extension. The four values come forward before backward,
                // horizontal before vertical.
                for (auto& d : g_m2.fcode)
                    for (int& f : d) f = int(br.Read(4));
                g_m2.intraDcPrecision = int(br.Read(2));
                g_m2.pictureStructure = int(br.Read(2));
                // The skipped flags in this section concern display order and the quantiser scale,
                // neither of which changes how the levels are parsed.
                br.Skip(1);
                g_m2.framePredFrameDct = int(br.Read1());
                g_m2.concealmentVectors = int(br.Read1());
                br.Skip(1);
                g_m2.intraVlcFormat = int(br.Read1());
                g_m2.alternateScan = int(br.Read1());
                br.Skip(2);
                br.Skip(1);
                // The optional composite display fields take 20 bits.
                if (br.Read1()) br.Skip(1 + 3 + 1 + 7 + 8);
            } else {
                // Other extensions set the error flag, and a picture walked afterwards fails at
                // its first macroblock.
                br.error = 1;
            }
        } else if (code == 0x000001B2) {
            // User data has no length field; the next start code search steps over it.
            br.Skip(32);
        } else {
            return;
        }
    }
}

// Parses both components of one vector for their length in bits; the values are not needed, but a
// wrong length would put all later codes out of step.
bool MotionVector(Mpeg4BitReader& br, const int fcode[2], bool dualPrime) {
    for (int c = 0; c < 2; ++c) {
        const int code = M2().motion.Read(br);
        if (code < 0) return false;
        // A zero code has neither sign nor residual. Otherwise fcode - 1 residual bits follow the
        // sign, so an fcode of 3 gives two.
        if (code) {
            br.Skip(1);  // sign
            const int r = fcode[c] - 1;
            if (r > 0) br.Skip(r);
        }
        // Dual prime adds a small correction coded as 0, 10 or 11: the second bit is there when
        // the first is set.
        if (dualPrime && br.Read1()) br.Skip(1);
    }
    return !br.error;
}

// Vectors of one direction, read and discarded.
bool MotionVectors(Mpeg4BitReader& br, int motionType, const int fcode[2]) {
    // How many vectors follow, and whether a field select bit stands before each, depends on the
    // picture structure and the motion type. In a frame, type 1 has two vectors with select bits
    // and type 2 has one without. In a field, type 1 has one and type 2 has two, with select bits.
    // Type 3 is dual prime: one vector, no select bit.
    const bool frame = g_m2.pictureStructure == 3;
    int count = 1;
    bool select = !frame;
    if (frame && motionType == 1) count = 2, select = true;
    if (!frame && motionType == 2) count = 2;
    const bool dual = motionType == 3;
    if (dual) select = false;
    for (int i = 0; i < count; ++i) {
        if (select) br.Skip(1);
        if (!MotionVector(br, fcode, dual)) return false;
    }
    return true;
}

// Decodes one block into br.saved[b] at raster positions, still quantised. Intra blocks start with
// a DC difference against dcPred; others start directly with run and level codes. False means an
// unknown code, a forbidden level, a run past position 63 or a reader error.
bool Mpeg2Block(Mpeg4BitReader& br, int b, bool intra, int dcPred[3]) {
    const size_t start = br.pos;
    int16_t* out = br.saved[b];
    std::memset(out, 0, 64 * sizeof(int16_t));
    const uint8_t* scan = g_m2.alternateScan ? kMpeg4AltVertical : kMpeg4Zigzag;
    int pos = 0;
    int table = 0;
    if (intra) {
        const int size = (b < 4 ? M2().dcLum : M2().dcChrom).Read(br);
        if (size < 0) return false;
        int diff = 0;
        if (size) {
            diff = int(br.Read(size));
            // The lower half of the range is negative: with size 3, a read value of 2 becomes 2 -
            // 7 = -5.
            if (diff < (1 << (size - 1))) diff -= (1 << size) - 1;
        }
        int& pred = dcPred[b < 4 ? 0 : b - 3];
        pred += diff;
        out[0] = int16_t(pred);
        pos = 1;
        table = g_m2.intraVlcFormat;
    } else if (br.Show(1)) {  // first coefficient: 1s is run 0, level +-1
        // A coded non-intra block has at least one level, so end of block cannot come first and a
        // single 1 is enough here. From the second coefficient on, 10 ends the block and 11 is the
        // same level of 1.
        br.Skip(1);
        out[scan[0]] = int16_t(br.Read1() ? -1 : 1);
        pos = 1;
    }
    for (;;) {
        const int v = M2().dct[table].Read(br);
        if (v == -1) return false;
        if (v == kDctEob) break;
        int run, level;
        if (v == kDctEscape) {
            // Six bits of run and a 12-bit two's complement level: 0xFFB is 4091 - 4096 = -5.
            // Levels 0 and -2048 are not allowed in this form.
            run = int(br.Read(6));
            level = int(br.Read(12));
            if (level & 0x800) level -= 0x1000;
            if (level == 0 || level == -2048) return false;
        } else {
            // The table value holds both numbers: 0x0201 is two zeros, then a level of 1, with its
            // sign in the next bit.
            run = v >> 8;
            level = br.Read1() ? -(v & 0xFF) : (v & 0xFF);
        }
        pos += run;
        // Keeps the write below inside the block. Unlike JPEG, a block filled to position 63 must
        // still be closed by an end-of-block code.
        if (pos > 63) return false;
        out[scan[pos]] = int16_t(level);
        ++pos;
        if (br.error) return false;
    }
    br.savedSize[b] = uint16_t(std::min<size_t>((br.pos - start + 7) / 8, 0xFFFF));
    return !br.error;
}

// Reads one macroblock in stream order: type, motion type, DCT type, quantiser, vectors, block
// pattern, blocks. The fields present depend on the type bits, so the order of the steps below
// must not change.
bool Mpeg2Macroblock(Mpeg4BitReader& br, int dcPred[3]) {
    int type = 0;  // bits: 1 quant, 2 forward, 4 pattern, 8 intra
    // Intra pictures know two types, 1 and 01. Other pictures use the P codes; B pictures do not
    // get here because CheckWatermarkMpeg2 does not walk them.
    if (g_m2.codingType == 1) {
        if (br.Read1())
            type = 8;
        else if (br.Read1())
            type = 8 | 1;
        else
            return false;
    } else {
        static const struct {
            const char* bits;
            int type;
        } kP[] = {{"1", 2 | 4},         {"01", 4},        {"001", 2},       {"00011", 8},
                  {"00010", 1 | 2 | 4}, {"00001", 1 | 4}, {"000001", 1 | 8}};
        bool found = false;
        for (const auto& c : kP) {
            const int l = int(std::strlen(c.bits));
            uint32_t code = 0;
            for (int i = 0; i < l; ++i) code = (code << 1) | uint32_t(c.bits[i] == '1');
            // No code in the list is the start of another, so at most one can match.
            if (br.Show(l) == code) {
                br.Skip(l);
                type = c.type;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    const bool intra = type & 8, forward = type & 2, pattern = type & 4;
    const bool frame = g_m2.pictureStructure == 3;
    // Type 2 is plain frame prediction, implied when a frame picture has framePredFrameDct set and
    // the stream carries no motion type.
    int motionType = 2;
    if (forward && (!frame || !g_m2.framePredFrameDct)) motionType = int(br.Read(2));
    if (frame && !g_m2.framePredFrameDct && (intra || pattern)) br.Skip(1);  // dct_type
    // The new quantiser scale is skipped because the levels are checked as coded.
    if (type & 1) br.Skip(5);
    if (forward && !MotionVectors(br, motionType, g_m2.fcode[0])) return false;
    // Intra macroblocks can carry a vector for error concealment. It has the plain form of its
    // picture structure and is followed by a marker bit.
    if (intra && g_m2.concealmentVectors) {
        if (!MotionVectors(br, frame ? 2 : 1, g_m2.fcode[0])) return false;
        br.Skip(1);
    }
    // Intra macroblocks have no pattern in the stream; all six blocks are coded.
    int cbp = intra ? 0x3F : 0;
    if (pattern) cbp = M2().cbp.Read(br);
    if (cbp < 0) return false;
    // A non-intra macroblock breaks the DC prediction, so the next intra one starts from the
    // middle value: 128 at precision 0, 512 at precision 2.
    if (!intra) dcPred[0] = dcPred[1] = dcPred[2] = 128 << g_m2.intraDcPrecision;
    for (int b = 0; b < 6; ++b) {
        if ((cbp >> (5 - b)) & 1) {
            if (!Mpeg2Block(br, b, intra, dcPred)) return false;
        } else {
            // br.saved still holds the macroblock before, and the check reads all six blocks.
            std::memset(br.saved[b], 0, sizeof br.saved[b]);
            br.savedSize[b] = 0;
        }
    }
    return !br.error;
}

// Adds 33 for each escape and ignores stuffing: one escape followed by the code for 5 gives 38.
// Returns -1 for an unknown code.
int ReadIncrement(Mpeg4BitReader& br) {
    int inc = 0;
    for (;;) {
        const int v = M2().mba.Read(br);
        if (v < 0) return -1;
        if (v == kMbaStuffing) continue;
        if (v == kMbaEscape) {
            inc += 33;
            continue;
        }
        return inc + v;
    }
}

// Walks the slices of one picture; true when its last macroblock was reached or its slices ended.
void Mpeg2Picture(Mpeg4DecoderState& st, Mpeg4BitReader& br) {
    st.mbNum = st.mbX = st.mbY = 0;
    st.wmResult.failure = 0;
    int dcPred[3];
    auto resetDc = [&] { dcPred[0] = dcPred[1] = dcPred[2] = 128 << g_m2.intraDcPrecision; };
    auto emptyMb = [&] {
        std::memset(br.saved, 0, sizeof br.saved);
        std::memset(br.savedSize, 0, sizeof br.savedSize);
    };
    // Each pass takes one slice. A start code outside the slice range belongs to what follows the
    // picture and ends the walk.
    while (NextStartCode(br)) {
        const uint32_t code = br.Peek32();
        if (code < 0x00000101 || code > 0x000001AF) return;
        br.Skip(32);
        // Slice codes count rows from 1. With 45 columns, the slice of row 2 with a first
        // increment of 1 starts at address 45.
        const int row = int(code & 0xFF);
        br.Skip(5);
        if (br.Read1()) br.error = 1;
        int inc = ReadIncrement(br);
        if (inc < 0) {
            RecordFailure(st);
            continue;
        }
        int address = (row - 1) * st.mbCols + inc - 1;
        resetDc();
        for (;;) {
            const bool ok = address >= 0 && Mpeg2Macroblock(br, dcPred);
            if (!ok) br.error = 1;
            // A macroblock that failed to decode is passed on and counted too, before the failure
            // is recorded and the slice is left.
            CheckMacroblock(st, br);
            if (br.error) {
                RecordFailure(st);
                break;
            }
            if (++address >= st.mbCount) return;
            // No increment code starts with nine zero bits, but the padding and prefix of the next
            // start code do.
            if (br.Show(9) == 0) break;  // end of slice
            inc = ReadIncrement(br);
            if (inc < 0) {
                RecordFailure(st);
                break;
            }
            // An increment of 3 means two macroblocks were left out. They go to the check with
            // zero levels so that group boundaries and numbering keep pace with the picture, and
            // they reset the DC prediction.
            for (int k = 1; k < inc; ++k) {  // skipped macroblocks
                emptyMb();
                resetDc();
                CheckMacroblock(st, br);
                if (++address >= st.mbCount) return;
            }
        }
    }
}

}  // namespace

// Returns 1 after the first picture in the data, even one that failed, and 0 when none is found.
// st.mbCols and st.mbCount must be set beforehand; the size in the sequence header does not set
// them.
int CheckWatermarkMpeg2(Mpeg4DecoderState& st, Mpeg4BitReader& br, const uint8_t* data, size_t length) {
    br.Reset(data, length);
    size_t start = 0;
    // The data may begin with a sequence header or directly with a picture header.
    for (; start < 128 && start + 4 <= length; ++start)
        if (data[start] == 0 && data[start + 1] == 0 && data[start + 2] == 1 &&
            (data[start + 3] == 0xB3 || data[start + 3] == 0x00))
            break;
    if (start >= 128 || start + 4 > length) return 0;
    br.pos = start * 8;
    br.error = 0;
    while (NextStartCode(br)) {
        const uint32_t code = br.Read(32);
        if (code == 0x000001B3) {
            g_m2.width = int(br.Read(12));
            g_m2.height = int(br.Read(12));
            // The remaining fixed fields take 38 bits; two optional quantiser matrices of 64 bytes
            // follow, each announced by a flag.
            br.Skip(4 + 4 + 18 + 1 + 10 + 1);
            if (br.Read1()) br.Skip(64 * 8);
            if (br.Read1()) br.Skip(64 * 8);
            Extensions(br);
        } else if (code == 0x000001B8) {
            // Group header: 27 bits of time code and flags.
            br.Skip(1 + 5 + 6 + 1 + 6 + 6 + 1 + 1);
            Extensions(br);
        } else if (code == 0x000001B7) {
            return 0;
        } else if (code == 0x00000100) {
            br.Skip(10);
            g_m2.codingType = int(br.Read(3));
            br.Skip(16);
            // P and B headers carry four bits for the forward vectors, and B headers four more for
            // the backward ones.
            if (g_m2.codingType == 2 || g_m2.codingType == 3) br.Skip(4);
            if (g_m2.codingType == 3) br.Skip(4);
            // Must run before the picture is walked, since it sets the scan, the table choice and
            // the vector sizes.
            Extensions(br);
            // A B picture is counted but not walked, so st.wmResult keeps what it held before the
            // call.
            if (g_m2.codingType != 3) Mpeg2Picture(st, br);
            ++st.frameNumber;
            return 1;
        } else {
            // Other start codes are not expected here, for example a slice without a picture
            // header before it.
            br.error = 1;
            return 0;
        }
    }
    return 0;
}
