/*
 * Decodes raw frame headers into frame descriptions, and turns the integers of file, index, frame
 * and packet records between network and host order in place. Two decoders share ParseCommon, the
 * P6000 one needs FillFrameInfo_P6000 as a second step to reach a FrameInfo, and the P7000 one
 * returns which kind of header it met. The record converters pass byte offsets and a direction
 * function to Words or WordRun. No lengths are taken, so a buffer must cover the offsets used.
 */
#include "records/StreamHeaders.h"

#include <cstring>
#include <initializer_list>

#include "platform/base/ByteOrder.h"

namespace {

void ParseCommon(const BYTE* h, FrameInfo* out) {
    out->channel = h[36] & 15;
    out->frameKind = h[2] >> 6;
    out->frameFlag = (h[3] >> 6) & 1;
    out->timeSeconds = bo::ReadLE32(h + 20);
    out->timeFraction = bo::ReadLE32(h + 24);
    // Twenty bits: bytes 0-1 little-endian, then the low four bits of byte 2, whose top two bits
    // are frameKind. Bytes 16, 0, 1 give 65552 and so a dataLength of 65560.
    const DWORD size = bo::ReadLE16(h) + (h[2] & 15u) * 65536u;
    // Rounded down to a multiple of 8, plus 8: an exact multiple still gains 8.
    out->dataLength = (size & ~7u) + 8;
    out->width = static_cast<WORD>(h[5] * 16);
    out->height = static_cast<WORD>(h[4] * 16);
    out->size20 = size;
}

// Network order to host order and back are the same swap of each word's bytes.
void NetToHost32(BYTE* p) {
    const DWORD v = bo::ReadBE32(p);
    std::memcpy(p, &v, 4);
}
void HostToNet32(BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    bo::WriteBE32(p, v);
}

void Words(BYTE* record, std::initializer_list<int> offsets, void (*conv)(BYTE*)) {
    for (int off : offsets) conv(record + off);
}
void WordRun(BYTE* record, int from, int count, void (*conv)(BYTE*)) {
    for (int i = 0; i < count; ++i) conv(record + from + 4 * i);
}

void FileHeader(BYTE* r, void (*conv)(BYTE*)) {
    Words(r, {16, 20, 32, 36}, conv);
    // The eight bytes at 24 are turned as one value, hence no 24 or 28 in the list. Reversal
    // undoes itself, so it serves both directions whatever conv is.
    Swap64(r + 24);
}
void IdxSummary(BYTE* r, void (*conv)(BYTE*)) {
    Words(r, {16, 20, 24, 28, 32}, conv);
}
void IdxSegment(BYTE* r, void (*conv)(BYTE*)) {
    WordRun(r, 16, 8, conv);
    WordRun(r, 80, 32, conv);  // the two tables of 16 words at 80 and 144
}
void IdxEntry(BYTE* r, void (*conv)(BYTE*)) {
    Words(r, {0, 4}, conv);
}

}  // namespace

void ParseFrameHeader(const BYTE* header, FrameInfo* out) {
    ParseCommon(header, out);
}

void ParseFrameHeader_K7000(const BYTE* header, FrameInfo* out) {
    ParseCommon(header, out);
    // Replaces only size20, with a second 20-bit size at bytes 40-42; dataLength still comes from
    // bytes 0-2.
    out->size20 = bo::ReadLE16(header + 40) + (header[42] & 15u) * 65536u;
}

void ParseFrameHeader_P6000(const BYTE* h, P6000FrameFields* out) {
    const DWORD w8 = bo::ReadLE32(h + 8), w12 = bo::ReadLE32(h + 12), w16 = bo::ReadLE32(h + 16),
                w20 = bo::ReadLE32(h + 20), w24 = bo::ReadLE32(h + 24), w28 = bo::ReadLE32(h + 28);
    out->channel = w8 & 15;
    const bool pal = (w16 >> 23) & 1;
    out->pal = pal ? 1 : 0;
    // The code picks the frame size, the PAL bit the line count: code 5 with PAL gives 704x288,
    // code 0 without it 352x240.
    switch ((w8 >> 8) & 15) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 8:
            out->width = 704;
            out->height = pal ? 576 : 480;
            break;
        case 5:
        case 9:
            out->width = 704;
            out->height = pal ? 288 : 240;
            break;
        default:
            out->width = 352;
            out->height = pal ? 288 : 240;
            break;
    }
    out->severalChannelAudio = ((w28 >> 18) & 15) == 1 ? 1 : 0;
    const WORD audioWord = static_cast<WORD>(w24 & 0xFFFF);
    // A zero word gives -1 whatever the other fields say, so it is tested first.
    // FillFrameInfo_P6000 passes it on as 0xFFFF.
    if (audioWord == 0)
        out->audioSelector = static_cast<std::int16_t>(0xFFFF);
    else if (out->severalChannelAudio)
        out->audioSelector = static_cast<std::int16_t>(audioWord);
    else
        out->audioSelector = static_cast<std::int16_t>((w8 >> 4) & 15);
    // One word holds both lengths: 0x0A000400 splits into videoSize 1024 and audioLength 160.
    out->videoSize = w20 & 0xFFFFF;
    out->audioLength = w20 >> 20;
    out->frameType = w28 & 3;
    out->timeSeconds = w12;
    out->timeFraction = w24 >> 16;
}

void FillFrameInfo_P6000(P6000FrameFields f, FrameInfo* out) {
    out->channel = f.channel;
    out->frameKind = f.frameType;
    out->audioSelector = static_cast<WORD>(f.audioSelector);
    out->timeSeconds = f.timeSeconds;
    out->timeFraction = f.timeFraction;
    out->width = f.width;
    out->height = f.height;
    out->videoSize = f.videoSize;
    out->audioLength = f.audioLength;
    out->severalChannelAudio = f.severalChannelAudio;
    out->dataLength = f.videoSize + kP6000FrameHeaderSize;
}

// Returns 1 when the first word is 1, 2 when it is all ones, otherwise 0 with out untouched. Each
// kind fills only its own fields; the rest of out keeps its earlier contents.
int ParseFrameHeader_P7000(const BYTE* header, P7000FrameInfo* out) {
    DWORD w[5];
    for (int i = 0; i < 5; ++i) w[i] = bo::ReadBE32(header + 4 * i);
    if (w[0] == 1) {
        DWORD n = (w[1] >> 8) & 0xFFFF;
        // Rounds the count of 4-byte words up to a multiple of 4, so dataSize is a multiple of 16:
        // 5 becomes 8, giving 32.
        n = (n + 3) & ~3u;
        out->dataSize = n * 4;
        out->channel = (w[2] >> 5) & 31;
        out->frameWord = w[2] >> 16;
        out->keyFrame = (w[2] & (1u << 11)) ? 0 : 1;
        out->frameFlag = (w[2] >> 4) & 1;
        // Bit 0 weighs 2 and bit 3 weighs 1; the values 0 and 3 both take the default size below.
        out->resolution = static_cast<BYTE>((w[2] & 1) * 2 + ((w[2] >> 3) & 1));
        const bool pal = (w[1] >> 6) & 1;
        out->pal = pal ? 1 : 0;
        switch (out->resolution) {
            case 1:
                out->width = 352;
                out->height = pal ? 288 : 240;
                break;
            case 2:
                out->width = 704;
                out->height = pal ? 576 : 480;
                break;
            default:
                out->width = 704;
                out->height = pal ? 288 : 240;
                break;
        }
        return 1;
    }
    if (w[0] == 0xFFFFFFFFu) {
        out->channel = w[2] & 0x7F;
        out->dataSize = (w[3] & 0xFFFF) * 16;
        out->frameWord = (w[2] >> 16) & 0x7FFF;
        out->audioWordA = static_cast<WORD>((w[2] >> 8) & 0x7F);
        out->audioWordC = static_cast<WORD>(w[3] >> 16);
        return 2;
    }
    return 0;
}

bool IsValidVideoSize(int width, int height) {
    auto in = [height](std::initializer_list<int> heights) {
        for (int h : heights)
            if (h == height) return true;
        return false;
    };
    switch (width) {
        case 176:
        case 180:
            return in({120, 144});
        case 352:
        case 360:
            return in({240, 288});
        case 704:
        case 720:
            return in({240, 288, 480, 576});
        case 944:
        case 960:
            return in({480, 576});
        case 1280:
            return height == 720;
        case 1920:
            // 1080 is refused: ParseCommon yields heights in steps of 16, and these two are the
            // steps on either side of it.
            return in({1072, 1088});
        default:
            return false;
    }
}

void Swap64(BYTE* p) {
    for (int i = 0; i < 4; ++i) {
        const BYTE t = p[i];
        p[i] = p[7 - i];
        p[7 - i] = t;
    }
}

// Both directions of a record share one layout function, so an offset changed there changes both.
// On a little-endian host, converting twice restores the old order.
void NtohFileHeader(BYTE* r) {
    FileHeader(r, NetToHost32);
}
void HtonFileHeader(BYTE* r) {
    FileHeader(r, HostToNet32);
}
void NtohIdxSummary(BYTE* r) {
    IdxSummary(r, NetToHost32);
}
void HtonIdxSummary(BYTE* r) {
    IdxSummary(r, HostToNet32);
}
void NtohIdxSegment(BYTE* r) {
    IdxSegment(r, NetToHost32);
}
void HtonIdxSegment(BYTE* r) {
    IdxSegment(r, HostToNet32);
}
void NtohIdxEntry(BYTE* r) {
    IdxEntry(r, NetToHost32);
}
void HtonIdxEntry(BYTE* r) {
    IdxEntry(r, HostToNet32);
}

void NtohFrameHeader_K7000(BYTE* r) {
    Words(r, {16, 20, 24, 28, 32, 36, 40, 44, 80, 84}, NetToHost32);
}
// Unlike the K7000 list, this one leaves the word at 44 as received.
void NtohFrameHeader_S7000(BYTE* r) {
    Words(r, {16, 20, 24, 28, 32, 36, 40, 80, 84}, NetToHost32);
}
void NtohPacketHeader_K7000(BYTE* r) {
    WordRun(r, 16, 9, NetToHost32);
}
void NtohPacketHeader_P7000(BYTE* r) {
    WordRun(r, 16, 10, NetToHost32);
}
void NtohPacketHeader_S7000(BYTE* r) {
    WordRun(r, 16, 10, NetToHost32);
}
