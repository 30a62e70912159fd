// The units a simulated recorder streams, laid out per family from its own writer (records/
// Live.h), never from the program's parsers: live video and audio units, play-data units, and their
// cutting into fragments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/ProtocolHeader.h"
#include "sim/clips/AudioTones.h"
#include "sim/clips/FamilyStreams.h"

// One audio block of one channel, as its tone coder made it.
struct SimAudioBlock {
    int channel = 0;
    std::span<const std::uint8_t> bytes;
    std::int16_t predictor = 0;  // family 2: decoder state at the block's start
    std::uint8_t stepIndex = 0;
};

// Frames of the families 1 and 4 are never shorter: their size check rejects anything below.
constexpr std::size_t kMinK7000FrameBytes = 64;

struct SimUnitLayout {
    std::size_t dataAt = 0;      // where the frame data the program queues begins
    std::size_t dataLength = 0;  // its bytes
};

// A live video unit of the newer generation (families 1-10) or the older generation's PES packet.
// P6000: `audio` (optional) rides in the frame's audio part. The data region is laid out in `layout`.
std::vector<std::uint8_t> BuildLiveVideoUnit(int generation, int family, int channel, const StreamFrame& f,
                                             const SimAudioBlock* audio, SimUnitLayout* layout = nullptr);
// A live audio unit of the families with audio units: one block per channel, ascending; family 2 takes
// exactly one block. Empty for families without audio units.
std::vector<std::uint8_t> BuildLiveAudioUnit(int family, std::span<const SimAudioBlock> blocks);

// What a play-data video frame carries besides its picture.
struct SimPlayFrame {
    std::string cameraName;  // at most 32 bytes
    std::uint32_t playClock = 0;
    bool decodeOnly = false;  // families 5-7
    bool fileStyle = false;   // family 3: behind a 192-byte file-style header
};
std::vector<std::uint8_t> BuildPlayVideoUnit(int family, int channel, const StreamFrame& f,
                                             const SimPlayFrame& p, const SimAudioBlock* audio,
                                             SimUnitLayout* layout = nullptr);
std::vector<std::uint8_t> BuildPlayAudioUnit(int family, std::span<const SimAudioBlock> blocks);

// The headers of the fragments of a unit of `unitSize` bytes, each at most `maxFragment` bytes (at
// least one, also for an empty unit); the last has LastFragment. CamID carries the channel, word 3
// the picture time, the audio flag the recorder's audio state for the connection.
struct SimFragment {
    ProtocolHeader header;
    std::size_t offset = 0;
    std::size_t size = 0;
};
std::vector<SimFragment> FragmentUnit(int code, std::size_t unitSize, std::size_t maxFragment, int channel,
                                      std::uint32_t word3, bool audioFlag);

// Play speed codes (ProtocolHeader word 1 bits 16-21) of a speed level; family 2 has its own table.
int PlaySpeedCode(int family, int level);
