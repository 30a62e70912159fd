/*
 * Turns one coded picture or a set of audio blocks into the bytes a recorder of a given family
 * sends, for live streams and for remote play. The four Build functions choose the wrapping by
 * family, and share the frame builders, header writers and StreamHeaderOf above them, so a picture
 * keeps the same inner frame in live and in play. The video builders also report in a
 * SimUnitLayout where the frame data lies in the unit. FragmentUnit then describes how a finished
 * unit is cut into messages, and PlaySpeedCode maps a signed speed level to its code. Nothing here
 * keeps state between calls.
 */
#include "sim/SimLiveUnits.h"

#include <algorithm>
#include <cstring>

#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/Live.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace live_unit;

// Families 7, 8 and 10 send their packet and download headers in their own (host) order.
bool HostOrder(int family) {
    return family == MF_VX3020 || family == MF_VX3020N || family == MF_TW7000;
}

// The standard is taken from the height alone, so both a whole picture (576) and a single field
// (288) count as PAL, and any other height does not.
bool IsPal(int height) {
    return height == 576 || height == 288;
}

bool IsFullHeight(int height) {
    return height == 480 || height == 576;
}

// Copies the whole record over the unit and does not grow it, so the unit must already hold at
// least `at` + R::kSize bytes.
template <class R>
void Put(Bytes& unit, std::size_t at, const R& r) {
    std::memcpy(unit.data() + at, r.Data(), R::kSize);
}

void PutBE32(Bytes& unit, std::size_t at, std::uint32_t v) {
    unit[at] = static_cast<std::uint8_t>(v >> 24);
    unit[at + 1] = static_cast<std::uint8_t>(v >> 16);
    unit[at + 2] = static_cast<std::uint8_t>(v >> 8);
    unit[at + 3] = static_cast<std::uint8_t>(v);
}

// The word of the packet header that takes the audio channel mask; exactly one of the three is set
// per header, chosen by the caller.
enum class MaskAt { At36, At40, At52 };

// R is the same header in one of two byte orders. Only the magic and the chosen mask word are set;
// every other field keeps what a default-constructed record holds.
template <class R>
void WritePacketHeaderAs(Bytes& unit, std::size_t at, std::uint32_t magic, MaskAt maskAt,
                         std::uint32_t mask) {
    R r;
    r.Set(R::magic, magic);
    r.Set(maskAt == MaskAt::At36   ? R::audio_mask
          : maskAt == MaskAt::At40 ? R::audio_mask_40
                                   : R::audio_mask_52,
          mask);
    Put(unit, at, r);
}

void WritePacketHeader(int family, Bytes& unit, std::size_t at, std::uint32_t magic, MaskAt maskAt,
                       std::uint32_t mask) {
    if (HostOrder(family))
        WritePacketHeaderAs<StreamPacketHeaderHostRecord>(unit, at, magic, maskAt, mask);
    else
        WritePacketHeaderAs<StreamPacketHeaderRecord>(unit, at, magic, maskAt, mask);
}

// The coded picture as the family's frames carry it: families 1 and 4 never below their minimum.
std::size_t FrameDataBytes(int family, const StreamFrame& f) {
    if (family == MF_K7000 || family == MF_M7000) return std::max(f.size, kMinK7000FrameBytes);
    return f.size;
}

// `size` is the length of the data as sent, with any padding, so it can be larger than f.size.
// Width and height go out in units of 16 pixels in one byte each: 704x480 gives 44 and 30.
StreamFrameHeaderRecord StreamHeaderOf(int family, int channel, const StreamFrame& f, std::uint32_t size) {
    StreamFrameHeaderRecord h;
    h.SetSize(size);
    if (family == MF_K7000 || family == MF_M7000) h.SetSize2(size);
    h.SetKind(f.key ? 0 : 1);
    h.Set(StreamFrameHeaderRecord::flags, f.frameFlag ? 0x40 : 0);
    h.Set(StreamFrameHeaderRecord::height16, static_cast<std::uint8_t>(f.height / 16));
    h.Set(StreamFrameHeaderRecord::width16, static_cast<std::uint8_t>(f.width / 16));
    h.Set(StreamFrameHeaderRecord::time_seconds, f.timeSeconds);
    // Milliseconds are scaled by 1024 here, not 1000: 500 ms is stored as 512000. The download
    // header uses true microseconds instead.
    h.Set(StreamFrameHeaderRecord::time_fraction, f.timeMilliseconds << 10);
    h.Set(StreamFrameHeaderRecord::channel, static_cast<std::uint8_t>(channel & 0xF));
    return h;
}

// The P7000 frame (header, first field or whole picture, second field). The first part is padded so
// that the header's size word, kept in multiples of 16 bytes, ends exactly where the second field starts.
Bytes P7000Frame(int channel, const StreamFrame& f) {
    // The first field is capped at the picture size, so a firstFieldSize at or above f.size puts
    // the whole picture in the first part and leaves the second one empty.
    const std::size_t first = kP7000FrameHeaderSize + std::min<std::size_t>(f.firstFieldSize, f.size);
    // Rounds up to 16: 1000 bytes become 1008, and the 8 bytes between stay zero.
    const std::size_t firstPart = (first + 15) / 16 * 16;
    Bytes out(firstPart + (f.size - std::min<std::size_t>(f.firstFieldSize, f.size)), 0);
    std::memcpy(out.data() + kP7000FrameHeaderSize, f.data, std::min<std::size_t>(f.firstFieldSize, f.size));
    if (f.firstFieldSize < f.size)
        std::memcpy(out.data() + firstPart, f.data + f.firstFieldSize, f.size - f.firstFieldSize);
    using P = P7000FrameHeaderRecord;
    P h;
    h.Set(P::word, 0, P::kVideo);
    // The size counts 4-byte words from bit 8 on: a first part of 1008 bytes is 252, stored as
    // 0xFC00. It has 16 bits, so the first part must stay below 262,144 bytes to be stored whole.
    h.Set(P::word, 1,
          (IsPal(f.height) ? P::kPalBit : 0) | ((static_cast<std::uint32_t>(firstPart / 4) & 0xFFFF) << 8));
    // Channel in bits 5 to 9, picture number in the upper half, where it wraps at 65536. Width 352
    // is tested first, so it gets its code at any height; other widths below full height get no
    // resolution bit.
    std::uint32_t w2 = (static_cast<std::uint32_t>(channel) & 0x1F) << 5;
    if (f.width == 352)
        w2 |= P::kResolutionBit3;  // code 1
    else if (IsFullHeight(f.height))
        w2 |= P::kResolutionBit0;  // code 2: two fields
    if (!f.key) w2 |= P::kNotKeyBit;
    w2 |= static_cast<std::uint32_t>(f.number & 0xFFFF) << 16;
    h.Set(P::word, 2, w2);
    std::memcpy(out.data(), h.Data(), P::kSize);
    return out;
}

// The P7000 audio frame: 16 header bytes, then the IMA codes (which start inside header word 4).
Bytes P7000AudioFrame(const SimAudioBlock& b) {
    // Header and codes together, rounded up to 16: 256 code bytes give 272, sent as 17 in word 3.
    // The buffer may be made longer than this to hold a full frame header, but the length word
    // keeps the smaller value.
    const std::size_t length = (16 + b.bytes.size() + 15) / 16 * 16;
    Bytes out(std::max<std::size_t>(length, kP7000FrameHeaderSize), 0);
    using P = P7000FrameHeaderRecord;
    P h;
    h.Set(P::word, 0, P::kAudio);
    h.Set(P::word, 2, (static_cast<std::uint32_t>(b.channel) & 0x7F) | ((b.stepIndex & 0x7Fu) << 8));
    // The predictor is kept as its 16-bit pattern, so -2 appears as 0xFFFE in the upper half.
    h.Set(P::word, 3,
          (static_cast<std::uint32_t>(length / 16) & 0xFFFF) |
              (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b.predictor)) << 16));
    // Only the first 16 header bytes are copied, because the codes take the place of word 4
    // onwards.
    std::memcpy(out.data(), h.Data(), 16);
    std::memcpy(out.data() + 16, b.bytes.data(), b.bytes.size());
    return out;
}

// 704 wide gives 1 at full height and 5 otherwise; every other width gives 0, whatever its height.
int P6000StandardCode(int width, int height) {
    if (width != 704) return 0;
    return IsFullHeight(height) ? 1 : 5;
}

// The P6000 frame: header, video, and with audio the four 512-byte slots of which the last holds the
// one channel's block.
Bytes P6000Frame(int channel, const StreamFrame& f, const SimAudioBlock* audio) {
    const std::size_t vs = f.size;
    const std::size_t audioLength = audio ? 4 * kP6000AudioSlot : 0;
    Bytes out(kP6000FrameHeaderSize + vs + audioLength, 0);
    using P = P6000FrameHeaderRecord;
    P h;
    h.Set(P::marker, kP6000FrameMarker);
    const int audioChannel = audio ? audio->channel : 0;
    h.Set(P::channel_word, static_cast<std::uint32_t>((channel & 0xF) | ((audioChannel & 0xF) << 4) |
                                                      (P6000StandardCode(f.width, f.height) << 8)));
    h.Set(P::time, f.timeSeconds);
    h.Set(P::pal_word, IsPal(f.height) ? P::kPalBit : 0);
    // Video size in the low 20 bits, audio length above them: 1000 video bytes with audio (2048
    // bytes of slots) give 0x800003E8. A picture must stay below 1,048,576 bytes, or its size
    // loses its upper bits.
    h.Set(P::size_word, static_cast<std::uint32_t>((vs & 0xFFFFF) | (audioLength << 20)));
    h.Set(P::audio_word, (audio ? 1u : 0u) | (f.timeMilliseconds << 16));
    // Here 1 means a key picture, the reverse of the stream frame header, where a key picture has
    // kind 0.
    h.Set(P::type_word, f.key ? 1 : 0);
    std::memcpy(out.data(), h.Data(), P::kSize);
    std::memcpy(out.data() + kP6000VideoAt, f.data, vs);
    if (audio) {
        const std::size_t at = static_cast<std::size_t>(P6000AudioBlockAt(static_cast<int>(vs), 0));
        // A block longer than a slot is cut to it; a shorter one is followed by zeros, and so are
        // the unused slots.
        std::memcpy(out.data() + at, audio->bytes.data(),
                    std::min<std::size_t>(audio->bytes.size(), kP6000AudioSlot));
    }
    return out;
}

// Leaves `headBytes` of zeros in front of the frame, so the caller can write its headers in place
// afterwards.
Bytes Concat(std::size_t headBytes, const Bytes& tail) {
    Bytes u(headBytes + tail.size(), 0);
    std::memcpy(u.data() + headBytes, tail.data(), tail.size());
    return u;
}

// Fills the header at the start of a play unit whose frame is already in place. frameLength counts
// the frame with its padding. Except for P7000, whose frame brings its own header, the live stream
// frame header is embedded too, with that same length.
template <class D>
void WriteDownloadHeader(Bytes& unit, int family, int channel, const StreamFrame& f, const SimPlayFrame& p,
                         std::uint32_t frameLength, std::uint32_t magic) {
    D d;
    d.Set(D::magic, magic);
    d.Set(D::name_present, 1);
    d.Set(D::play_clock, p.playClock);
    d.Set(D::frame_length, frameLength);
    d.Set(D::decode_only, p.decodeOnly ? 1 : 0);
    d.Set(D::time_seconds, f.timeSeconds);
    d.Set(D::time_microseconds, f.timeMilliseconds * 1000);
    d.SetCameraName(p.cameraName.c_str());
    if (family != MF_P7000) {
        const StreamFrameHeaderRecord s = StreamHeaderOf(family, channel, f, frameLength);
        std::memcpy(d.Span(D::stream_header).data(), s.Data(), StreamFrameHeaderRecord::kSize);
    }
    Put(unit, 0, d);
}

}  // namespace

// Generation 0 sends the bare coded picture without any header, whatever the family. `audio` is
// used only by the P6000 and S5030 frames, which carry sound inside the video unit; elsewhere it
// is ignored. `layout` may be null.
std::vector<std::uint8_t> BuildLiveVideoUnit(int generation, int family, int channel, const StreamFrame& f,
                                             const SimAudioBlock* audio, SimUnitLayout* layout) {
    SimUnitLayout l;
    Bytes unit;
    if (generation == 0) {
        unit.assign(f.data, f.data + f.size);
        l = {0, unit.size()};
    } else if (family == MF_P7000) {
        const Bytes frame = P7000Frame(channel, f);
        unit = Concat(kP7000VideoAt, frame);
        // The leading length word does not count itself: a unit of 1012 bytes stores 1008, high
        // byte first.
        PutBE32(unit, 0, static_cast<std::uint32_t>(unit.size() - 4));
        WritePacketHeader(family, unit, kP7000PacketHeaderAt, P7000VideoMagic, MaskAt::At40, 0);
        l = {kP7000VideoAt, frame.size()};
    } else if (family == MF_P6000 || family == MF_S5030) {
        unit = P6000Frame(channel, f, audio);
        // The frame data starts at the frame header and stops before the audio slots, so the unit
        // is longer than the layout says when it has audio.
        l = {0, kP6000FrameHeaderSize + f.size};
    } else {
        const std::size_t size = FrameDataBytes(family, f);
        unit.assign(kFrameDataAt + size, 0);
        WritePacketHeader(family, unit, 0, 0, MaskAt::At36, 0);
        Put(unit, kFrameHeaderAt, StreamHeaderOf(family, channel, f, static_cast<std::uint32_t>(size)));
        // Only f.size bytes are copied; when `size` was raised to the family's minimum, the rest
        // stays zero and still counts as data in the header and the layout.
        std::memcpy(unit.data() + kFrameDataAt, f.data, f.size);
        l = {kFrameDataAt, size};
    }
    if (layout) *layout = l;
    return unit;
}

// Returns an empty unit when there are no blocks or the family has no audio block size. A P7000
// unit carries one channel, so only the first block is sent there.
std::vector<std::uint8_t> BuildLiveAudioUnit(int family, std::span<const SimAudioBlock> blocks) {
    if (blocks.empty()) return {};
    if (family == MF_P7000) {
        const Bytes frame = P7000AudioFrame(blocks[0]);
        Bytes unit = Concat(kP7000AudioAt, frame);
        PutBE32(unit, 0, static_cast<std::uint32_t>(unit.size() - 4));
        WritePacketHeader(family, unit, kP7000PacketHeaderAt, 0, MaskAt::At40, 1u << blocks[0].channel);
        return unit;
    }
    const int blockSize = AudioBlockSize(family);
    if (blockSize == 0) return {};
    std::vector<SimAudioBlock> sorted(blocks.begin(), blocks.end());
    // The blocks carry no channel number of their own; only the mask names them, so they must
    // stand in the order of its bits. Channels 5 and 2 are sent as 2, 5 with mask 0x24. Each
    // channel should come once, since a repeated one adds a block but no bit.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.channel < b.channel; });
    Bytes unit(kAudioBlocksAt + sorted.size() * static_cast<std::size_t>(blockSize), 0);
    std::uint32_t mask = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        mask |= 1u << sorted[k].channel;
        std::memcpy(unit.data() + kAudioBlocksAt + k * blockSize, sorted[k].bytes.data(),
                    std::min<std::size_t>(sorted[k].bytes.size(), blockSize));
    }
    const bool s7000 = family == MF_S7000 || family == MF_N2150 || family == MF_VX3020;
    WritePacketHeader(family, unit, 0, AudioBlockMagic, s7000 ? MaskAt::At40 : MaskAt::At36, mask);
    return unit;
}

// Play time, decode-only mark and camera name travel in the download header. P6000 and S5030 have
// that header only in file style, and then it carries just the tag and the name; otherwise their
// unit equals the live frame.
std::vector<std::uint8_t> BuildPlayVideoUnit(int family, int channel, const StreamFrame& f,
                                             const SimPlayFrame& p, const SimAudioBlock* audio,
                                             SimUnitLayout* layout) {
    SimUnitLayout l;
    Bytes unit;
    if (family == MF_P6000 || family == MF_S5030) {
        const Bytes frame = P6000Frame(channel, f, audio);
        if (p.fileStyle) {
            unit = Concat(kP6000FileHeaderSize, frame);
            DownloadFrameHeaderHostRecord d;
            std::memcpy(d.Data(), family == MF_S5030 ? kS5030FileTag : kP6000FileTag, 8);
            d.Set(DownloadFrameHeaderHostRecord::name_present, 1);
            d.SetCameraName(p.cameraName.c_str());
            Put(unit, 0, d);
            // The file-style header is left out of the layout, so the frame data is the same in
            // both styles.
            l = {kP6000FileHeaderSize, kP6000FrameHeaderSize + f.size};
        } else {
            unit = frame;
            l = {0, kP6000FrameHeaderSize + f.size};
        }
    } else {
        Bytes frame;
        std::uint32_t magic = 0;
        if (family == MF_P7000) {
            frame = P7000Frame(channel, f);
            magic = P7000VideoMagic;
        } else {
            frame.assign(FrameDataBytes(family, f), 0);
            std::memcpy(frame.data(), f.data, f.size);
        }
        unit = Concat(kPlayFrameAt, frame);
        const auto length = static_cast<std::uint32_t>(frame.size());
        if (HostOrder(family))
            WriteDownloadHeader<DownloadFrameHeaderHostRecord>(unit, family, channel, f, p, length, magic);
        else
            WriteDownloadHeader<DownloadFrameHeaderRecord>(unit, family, channel, f, p, length, magic);
        l = {kPlayFrameAt, frame.size()};
    }
    if (layout) *layout = l;
    return unit;
}

// P7000 play audio differs from live: no length word in front, and a play-audio field set in place
// of a magic. The other families reuse the live unit.
std::vector<std::uint8_t> BuildPlayAudioUnit(int family, std::span<const SimAudioBlock> blocks) {
    if (blocks.empty()) return {};
    if (family == MF_P7000) {
        const Bytes frame = P7000AudioFrame(blocks[0]);
        Bytes unit = Concat(kP7000PlayAudioAt, frame);
        StreamPacketHeaderRecord r;
        r.Set(StreamPacketHeaderRecord::p7000_play_audio, 1);
        r.Set(StreamPacketHeaderRecord::audio_mask_40, 1u << blocks[0].channel);
        Put(unit, 0, r);
        return unit;
    }
    Bytes unit = BuildLiveAudioUnit(family, blocks);
    if (unit.empty()) return unit;
    // Only family 6 moves the mask: to 52 in play data.
    if (family == MF_N2150) {
        std::uint32_t mask = 0;
        for (const SimAudioBlock& b : blocks) mask |= 1u << b.channel;
        // Writes a complete new header over the live one, so the mask that was put at 40 does not
        // stay behind.
        WritePacketHeader(family, unit, 0, AudioBlockMagic, MaskAt::At52, mask);
    }
    return unit;
}

// The fragments hold offsets and sizes, not bytes, so the caller needs the unit itself to send
// them. A unit of 40000 bytes at 16384 per fragment gives 16384, 16384 and 7232, with only the
// third marked last.
std::vector<SimFragment> FragmentUnit(int code, std::size_t unitSize, std::size_t maxFragment, int channel,
                                      std::uint32_t word3, bool audioFlag) {
    // The lower bound of 1 makes each pass advance, so the loop ends even for a maximum of 0.
    maxFragment = std::clamp<std::size_t>(maxFragment, 1, ProtocolHeader::kMaxPayload);
    std::vector<SimFragment> out;
    std::size_t at = 0;
    // Runs at least once: an empty unit still gives one fragment, of size 0 and marked last.
    do {
        const std::size_t n = std::min(maxFragment, unitSize - at);
        SimFragment f;
        f.header = ProtocolHeader::Make(code, static_cast<int>(n));
        f.header.SetCamID(channel);
        f.header.SetAudioFlag(audioFlag);
        f.header.SetWord3(word3);
        f.offset = at;
        f.size = n;
        at += n;
        f.header.SetLastFragment(at >= unitSize);
        out.push_back(f);
    } while (at < unitSize);
    return out;
}

// Codes lie around 10, negative levels below it: level 1 gives 11 and -3 gives 7. Level 0 and
// levels beyond the family's limit give 10, so level 5 is 15 in general but 10 for P7000.
int PlaySpeedCode(int family, int level) {
    const int limit = family == MF_P7000 ? 4 : 6;
    if (level == 0 || level > limit || level < -limit) return 10;
    return 10 + level;
}
