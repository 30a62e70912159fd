// What a simulated recorder pushes to its logged-in clients, as wire payloads, and how it answers the
// small device commands (configuration reset, reboot, audio on/off, clock).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The configuration summary (596 bytes).
struct SimDbChange {
    std::uint32_t word0 = 0;
    std::array<std::uint8_t, 16> covert{};  // 1 = covert channel
    std::array<std::string, 16> titles;     // at most 32 bytes each
    std::string loginPassword;              // 8-byte field at 532
    std::string archivePassword;            // 8 bytes at 540 (family 3: at 541)
    int audioChannel = 0;                   // family 3: byte 540
};
std::vector<std::uint8_t> SimDbChangePayload(int family, const SimDbChange& d);

// One account of a rights record.
struct SimUser {
    std::string id;
    std::string password;
    std::array<std::uint8_t, 9> rights{1, 1, 1, 1, 1, 1, 1, 1, 1};
};
// RIGHT_CHANGE: 8 users in 584 bytes; family 6 25 entries in 1,900 bytes. Users past the record's room
// are left out.
std::vector<std::uint8_t> SimRightsPayload(int family, const std::vector<SimUser>& users);
// RIGHT_CHANGE2: 50 users in 3,650 bytes.
std::vector<std::uint8_t> SimRightsExPayload(const std::vector<SimUser>& users);
// SYS_ETC_INFO_EX: two lists of 64 names of 16 bytes at 1,024 and 2,112 ("" = an empty entry).
std::vector<std::uint8_t> SimSysEtcInfoExPayload(const std::vector<std::string>& listA,
                                                 const std::vector<std::string>& listB);

// How the recorder answers device commands. A non-zero NACK result refuses with that code.
struct SimDeviceConfig {
    int dbInitNack = 0;
    int rebootNack = 0;
    std::uint32_t dvrTime = 0;  // the recorder's clock, seconds
};
