// The audio a simulated channel sends: its own tone (300 Hz + 100 Hz per channel) coded in its
// family's codec, as the blocks the family's listen loop takes. A whole number of tone periods is
// coded once and looped; the ADPCM blocks carry their decoder state, so the loop is seamless, and the
// G.726 loop is taken from the third pass of the coder, where its state has settled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class AudioBlockKind {
    G726,        // families 1, 4, 5, 6: 48 bytes of 3-bit G.726 codes (128 samples), FFmpeg g726le; families
                 // 1, 4 and 5 play 16,000 samples a second (two channels of 8 kHz), family 6 8,000
    MuLaw512,    // families 3, 9: 512 bytes of G.711 mu-law
    MuLaw80,     // families 7, 8: 80 bytes of G.711 mu-law
    ImaUnit,     // family 2: 4,000 bytes of IMA codes (8,000 samples at 16 kHz), high nibble first;
                 // the unit's decoder starts at unit byte 16, so the block begins there
    VoiceFrame,  // family 10: one 168-byte voice frame (its header, then 320 IMA samples)
    OlderBlock,  // older generation: one 4,160-byte IMA block (64-byte header, 4,096 code bytes,
                 // low nibble first), mono
};

AudioBlockKind AudioBlockKindOf(int generation, int family);

struct AudioBlock {
    const std::uint8_t* data = nullptr;
    size_t size = 0;
    std::int16_t predictor = 0;  // ImaUnit: decoder state at the block's start, for the unit header
    std::uint8_t stepIndex = 0;
};

class CAudioTone {
public:
    CAudioTone(int generation, int family, int channel);
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    AudioBlockKind Kind() const { return m_kind; }
    double FrequencyHz() const { return m_frequency; }
    int SampleRate() const;
    int SamplesPerBlock() const;
    size_t BlockBytes() const;
    size_t LoopBlocks() const { return m_states.size(); }

    // The next block of the endless tone.
    const AudioBlock& Next();

private:
    bool EncodeG726(const std::vector<std::int16_t>& pcm, int loops);
    void EncodeIma(const std::vector<std::int16_t>& pcm);
    void EncodeMuLaw(const std::vector<std::int16_t>& pcm);

    AudioBlockKind m_kind;
    double m_frequency;
    int m_generation, m_family;
    std::vector<std::uint8_t> m_coded;  // LoopBlocks() blocks of BlockBytes()
    std::vector<std::pair<std::int16_t, std::uint8_t>> m_states;
    size_t m_next = 0;
    AudioBlock m_block;
    std::string m_error;
};

// ITU-T G.711 mu-law compression of one 16-bit sample.
std::uint8_t MuLawEncode(std::int16_t sample);

// What the recorder hears of a talker: 3-bit G.726 codes (24 kbit/s, 8 kHz) decoded by FFmpeg's
// g726le, state kept from one call to the next. Empty output when FFmpeg has no such decoder.
class CG726LeDecoder {
public:
    CG726LeDecoder();
    ~CG726LeDecoder();
    CG726LeDecoder(const CG726LeDecoder&) = delete;
    CG726LeDecoder& operator=(const CG726LeDecoder&) = delete;
    std::vector<std::int16_t> Decode(const std::uint8_t* codes, size_t size);

private:
    struct AVCodecContext* m_ctx = nullptr;
    struct AVPacket* m_pkt = nullptr;
    struct AVFrame* m_frame = nullptr;
};
