// The 16-byte message header: four 32-bit words, in host order in memory and big-endian on the wire.
//
//   word 0: bits 0-2 sub-type, bit 3 audio flag, bits 7-15 command, bits 16-31 parameter
//           (bits 0-15 together are the "code word": command x 128 plus the low bits)
//   word 1: bits 0-15 PayloadSize, 16-21 speed code, 22-25 CamID, bit 30 LastFragment, bit 31 HiddenMark
//   word 2, word 3: command-specific
#pragma once

#include <cstddef>
#include <cstdint>

struct ProtocolHeader {
    static constexpr std::size_t kSize = 16;
    static constexpr int kMaxCommand = 511;
    static constexpr int kMaxPayload = 0xFFFF;

    std::uint32_t w[4] = {0, 0, 0, 0};

    // A zeroed header with the code word command x 128 and the given payload size.
    static ProtocolHeader Make(int command, int payloadSize = 0);

    int SubType() const { return static_cast<int>(w[0] & 0x7); }
    void SetSubType(int v) { w[0] = (w[0] & ~0x7u) | (static_cast<std::uint32_t>(v) & 0x7); }
    bool AudioFlag() const { return (w[0] >> 3) & 1; }
    void SetAudioFlag(bool on) { w[0] = on ? (w[0] | 0x8u) : (w[0] & ~0x8u); }
    int Command() const { return static_cast<int>((w[0] >> 7) & 0x1FF); }
    // Writes the code word as senders do: (previous low bits & 0x7F) | (command << 7).
    void SetCommand(int command) {
        const std::uint32_t low = (w[0] & 0x7F) | ((static_cast<std::uint32_t>(command) & 0x1FF) << 7);
        w[0] = (w[0] & 0xFFFF0000u) | low;
    }
    std::uint16_t CodeWord() const { return static_cast<std::uint16_t>(w[0] & 0xFFFF); }
    void SetCodeWord(std::uint16_t v) { w[0] = (w[0] & 0xFFFF0000u) | v; }
    std::uint16_t Parameter() const { return static_cast<std::uint16_t>(w[0] >> 16); }
    void SetParameter(std::uint16_t v) { w[0] = (w[0] & 0xFFFFu) | (static_cast<std::uint32_t>(v) << 16); }

    int PayloadSize() const { return static_cast<int>(w[1] & 0xFFFF); }
    void SetPayloadSize(int n) { w[1] = (w[1] & 0xFFFF0000u) | (static_cast<std::uint32_t>(n) & 0xFFFF); }
    int SpeedCode() const { return static_cast<int>((w[1] >> 16) & 0x3F); }
    void SetSpeedCode(int v) {
        w[1] = (w[1] & ~(0x3Fu << 16)) | ((static_cast<std::uint32_t>(v) & 0x3F) << 16);
    }
    int CamID() const { return static_cast<int>((w[1] >> 22) & 0xF); }
    void SetCamID(int ch) { w[1] = (w[1] & ~(0xFu << 22)) | ((static_cast<std::uint32_t>(ch) & 0xF) << 22); }
    bool LastFragment() const { return (w[1] >> 30) & 1; }
    void SetLastFragment(bool on) { w[1] = on ? (w[1] | (1u << 30)) : (w[1] & ~(1u << 30)); }
    bool HiddenMark() const { return (w[1] >> 31) & 1; }
    void SetHiddenMark(bool on) { w[1] = on ? (w[1] | (1u << 31)) : (w[1] & ~(1u << 31)); }

    std::uint32_t Word2() const { return w[2]; }
    void SetWord2(std::uint32_t v) { w[2] = v; }
    std::uint32_t Word3() const { return w[3]; }
    void SetWord3(std::uint32_t v) { w[3] = v; }

    // Wire form: each word big-endian, word 0 first.
    void ToWire(std::uint8_t out[kSize]) const;
    static ProtocolHeader FromWire(const std::uint8_t in[kSize]);

    // Swaps the four words between host and network order in place (what SendPacket leaves behind).
    void SwapNetworkOrder();
};
