#include "media/WatermarkReaders.h"

#include <cstring>

#include "media/Mpeg4DecoderState.h"
#include "media/Mpeg4Vlc.h"

namespace {

// ---------------------------------------------------------------------------------------------
// JPEG: the typical Huffman tables of ITU-T T.81 Annex K.

const uint8_t kDcLumBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kDcChromBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kAcLumBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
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
    int maxCode[17];
    int valPtr[17];
    int minCode[17];
    const uint8_t* values;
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
        const uint32_t bits = br.Show(16);
        for (int l = 1; l <= 16; ++l) {
            const int code = int(bits >> (16 - l));
            if (code <= maxCode[l]) {
                br.Skip(l);
                return values[valPtr[l] + code - minCode[l]];
            }
        }
        return -1;
    }
};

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

int Extend(uint32_t v, int size) {
    return size == 0 ? 0 : (v < (1u << (size - 1)) ? int(v) - (1 << size) + 1 : int(v));
}

// The restart settings persist between pictures.
int g_jpegRestartInterval = 0;
bool g_jpegRestartsOn = false;

constexpr size_t kMaxPesPackets = 4;

// Copies the compressed bytes to the start of data, dropping the 0x00 of every 0xFF 0x00 pair once
// the start of scan has passed. Returns the gathered length.
size_t GatherJpeg(uint8_t* data, size_t length) {
    size_t out = 0;
    bool scan = false;
    int prev = -1;
    auto copy = [&](size_t from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b = data[from + i];
            if (scan && prev == 0xFF && b == 0x00) {
                prev = -1;
                continue;
            }
            if (prev == 0xFF && b == 0xDA) scan = true;
            data[out++] = b;
            prev = b;
        }
    };
    const bool pes = length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && (data[3] & 0xF0) == 0xD0;
    if (!pes) {
        copy(0, length);
        return out;
    }
    size_t pos = 0, packets = 0;
    while (pos + 9 <= length && packets < kMaxPesPackets) {
        const uint8_t* p = data + pos;
        if (!(p[0] == 0 && p[1] == 0 && p[2] == 1 && (p[3] & 0xF0) == 0xD0)) {
            ++pos;  // not a packet: step over one byte
            continue;
        }
        const size_t pesLength = (size_t(p[4]) << 8) | p[5];
        const size_t headerLength = p[8];
        const size_t payload = pos + 9 + headerLength;
        if (pesLength < headerLength + 3 || payload > length) break;
        const size_t count = std::min(pesLength - headerLength - 3, length - payload);
        const size_t next = pos + 6 + pesLength;
        copy(payload, count);
        ++packets;
        pos = next;
    }
    return out;
}

void RecordFailure(Mpeg4DecoderState& st) {
    st.wmResult.failure = 1;
    st.wmResult.macroblockNumber = st.mbNum;
    st.wmResult.frameNumber = st.frameNumber;
}

// Feeds the six saved blocks of one macroblock or MCU to the check.
void CheckMacroblock(Mpeg4DecoderState& st, Mpeg4BitReader& br) {
    const int column = st.mbX;
    if (++st.mbX >= st.mbCols) {
        st.mbX = 0;
        ++st.mbY;
    }
    CheckWatermarkMacroblock(st.wm, st.wmDensity, st.wmKey, st.wmEarly, st.mbNum, column, br.saved,
                             br.savedSize, &st.wmResult.failure, &st.wmResult.macroblockNumber);
    st.wmResult.frameNumber = st.frameNumber;
    ++st.mbNum;
}

bool JpegBlock(Mpeg4BitReader& br, int b, int& dcPred) {
    const bool luma = b < 4;
    const size_t start = br.pos;
    int16_t* out = br.saved[b];
    std::memset(out, 0, 64 * sizeof(int16_t));
    const int cat = (luma ? DcLum() : DcChrom()).Decode(br);
    if (cat < 0 || cat > 11) return false;
    dcPred += Extend(br.Read(cat), cat);
    out[0] = int16_t(dcPred);
    const Huffman& ac = luma ? AcLum() : AcChrom();
    for (int pos = 1; pos <= 63;) {
        const int rs = ac.Decode(br);
        if (rs < 0) return false;
        if (rs == 0x00) break;
        if (rs == 0xF0) {
            pos += 16;
            continue;
        }
        pos += rs >> 4;
        if (pos > 63) return false;
        const int size = rs & 15;
        out[kMpeg4Zigzag[pos]] = int16_t(Extend(br.Read(size), size));
        ++pos;
    }
    br.savedSize[b] = uint16_t(std::min<size_t>((br.pos - start + 7) / 8, 0xFFFF));
    return !br.error;
}

void JpegScan(Mpeg4DecoderState& st, Mpeg4BitReader& br) {
    st.mbNum = st.mbX = st.mbY = 0;
    st.wmResult.failure = 0;
    int dc[3] = {0, 0, 0};
    for (int mcu = 0; mcu < st.mbCount; ++mcu) {
        if (g_jpegRestartsOn && g_jpegRestartInterval && mcu && mcu % g_jpegRestartInterval == 0) {
            br.Align();
            br.Skip(16);
            dc[0] = dc[1] = dc[2] = 0;
        }
        std::memset(br.savedSize, 0, sizeof br.savedSize);
        bool ok = true;
        for (int b = 0; b < 6 && ok; ++b) ok = JpegBlock(br, b, dc[b < 4 ? 0 : b - 3]);
        if (!ok) br.error = 1;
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

int CheckWatermarkJpeg(Mpeg4DecoderState& st, Mpeg4BitReader& br, uint8_t* data, size_t length) {
    const size_t gathered = GatherJpeg(data, length);
    br.Reset(data, gathered);
    size_t start = 0;
    for (; start < 128 && start + 3 <= gathered; ++start)
        if (data[start] == 0xFF && data[start + 1] == 0xD8 && data[start + 2] == 0xFF) break;
    if (start >= 128 || start + 3 > gathered) return 0;
    br.pos = start * 8;
    br.error = 0;
    for (;;) {
        while (br.BytePos() < gathered && data[br.BytePos()] != 0xFF) br.Skip(8);
        if (br.BytePos() + 2 > gathered) return 0;
        const uint32_t marker = Read16(br);
        switch (marker) {
            case 0xFF00:
                break;
            case 0xFFD8:
                g_jpegRestartsOn = false;
                break;
            case 0xFFC0: {
                Read16(br);
                if (br.Read(8) != 8) br.error = 1;
                br.Skip(32);  // height, width
                const uint32_t comps = br.Read(8);
                if (comps != 3) br.error = 1;
                br.Skip(int(comps) * 24);
                break;
            }
            case 0xFFC4:
            case 0xFFE0:
            case 0xFFDB: {
                const uint32_t len = Read16(br);
                if (len < 2) return 0;
                const size_t skip = (len - 2) * 8;
                if (skip > br.BitsLeft()) return 0;
                br.pos += skip;
                break;
            }
            case 0xFFDD:
                Read16(br);
                g_jpegRestartInterval = int(Read16(br));
                g_jpegRestartsOn = g_jpegRestartInterval != 0;
                break;
            case 0xFFDA: {
                Read16(br);
                const uint32_t comps = br.Read(8);
                if (comps != 3) br.error = 1;
                br.Skip(int(comps) * 16 + 24);
                JpegScan(st, br);
                ++st.frameNumber;
                return 1;
            }
            default:
                return 0;
        }
        if (br.error && br.BitsLeft() == 0) return 0;
    }
}

int CheckWatermarkMpeg2(Mpeg4DecoderState&, Mpeg4BitReader&, const uint8_t*, size_t) {
    // Not walked yet: MPEG-2 pictures report "not decoded".
    return 0;
}
