// The coded video a simulated recorder streams, per family, and its loop.
//
// A clip is about 2 s (2 x fps pictures, a key frame every fps pictures) of the channel's moving test
// picture with its label, coded once in the form the family's decoders take:
//   older generation   MPEG-4 Part 2 elementary data (VO + VOL + VOP on key frames), sent in PES
//                      packets that the stream builds: PTS/DTS, picture type in byte 27
//   K7000              bare VOPs for the decode loops' VOL template (MPEG quantisation, resolution
//                      30,000, interlaced at 480/576 lines: the frame flag is set on those)
//   M7000 S7000 N2150  H.264 slices only, rewritten for the decode loops' own SPS/PPS
//   P6000 VX3020(N) TW7000 S5030   H.264 with SPS/PPS in band; P6000 480/576-line pictures hold
//                      the two fields stacked (top field in the upper half) unless func2 bit 2 is set
//   P7000              H.264 with SPS/PPS in band; 352-wide pictures as one stream, 704 x 480/576 as
//                      two half-height field streams, top field first, each padded to 16 bytes
// The loop restarts at the clip's first key frame; what must change from one round to the next (the
// PES time stamps, the VOP time of that key frame) is prepared once, so a round costs no coding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ClipCoding { Pes, K7000Vop, H264Slices, H264InBand, P7000Fields };

ClipCoding ClipCodingOf(int generation, int family);

struct ClipParams {
    int generation = 1;  // 0 older, 1 newer
    int family = 3;      // ModelFamily
    int channel = 0;     // 0-based; the label reads channel + 1
    std::string name;    // camera name on the label
    int width = 704, height = 480, fps = 25;
    bool func2Bit2 = false;  // P6000: pictures sent whole, not as stacked fields

    // Identifies the clip in the caches: every field that changes the coded bytes.
    std::string Key() const;
};

struct ClipFrame {
    std::vector<std::uint8_t> data;  // Pes: the elementary data; otherwise the payload as sent
    bool key = false;
    std::uint32_t firstFieldSize = 0;  // P7000 two-field pictures: bytes of the top field; else the size
};

struct CClip {
    ClipParams params;
    ClipCoding coding = ClipCoding::H264InBand;
    std::vector<ClipFrame> frames;
    // Frame 0 as sent when the loop comes round again (MPEG-4: its VOP time one second on, which keeps
    // the VOP clock running forward); empty when frame 0 repeats unchanged.
    std::vector<std::uint8_t> loopKey;
    size_t Bytes() const;
};

// Paints and encodes a clip (a few tenths of a second of processor time for 2 s of 704 x 480). Null with the
// reason for parameters that no family streams or an encoder that is missing or refuses.
std::shared_ptr<const CClip> BuildClip(const ClipParams& params, std::string* error = nullptr);

// One picture of a stream, valid until the next call of Next on its stream.
struct StreamFrame {
    const std::uint8_t* data = nullptr;
    size_t size = 0;
    bool key = false;
    bool frameFlag = false;            // K7000: set on 480/576-line pictures
    std::uint32_t firstFieldSize = 0;  // P7000 two-field pictures: bytes of the top field
    int width = 0, height = 0;
    std::uint64_t number = 0;       // pictures since the stream started
    std::uint32_t timeSeconds = 0;  // wall time of the picture
    std::uint32_t timeMilliseconds = 0;
};

// The endless picture sequence of one channel: the clip looped from its first key frame with the
// times running on. Cheap: no coding, one copy only for PES packets.
class CClipStream {
public:
    // startMs: wall time of the first picture, milliseconds since 1970.
    CClipStream(std::shared_ptr<const CClip> clip, std::uint64_t startMs);
    const StreamFrame& Next();
    // Moves on so that the next picture is a key frame (a receiver that starts now sees one first).
    void SkipToKey();
    const CClip& Clip() const { return *m_clip; }

    // PES packet layout of the older generation.
    static constexpr int kPesHeaderSize = 36;
    static constexpr int kPesPictureTypeOffset = 27;

private:
    std::shared_ptr<const CClip> m_clip;
    std::uint64_t m_startMs;
    std::uint64_t m_number = 0;
    size_t m_index = 0;
    StreamFrame m_frame;
    std::vector<std::uint8_t> m_pes;
};

// Writes the PES header of the older generation for `esSize` bytes of elementary data into out
// (kPesHeaderSize bytes): stream 0xE0, PTS and DTS (90 kHz), a private-data extension whose byte 27
// holds the picture type (1 intra, 2 predicted).
void WritePesHeader(std::uint8_t* out, size_t esSize, std::uint64_t pts90k, bool intra);
