// What a simulated recorder pushes to its logged-in clients, as wire payloads, and how it answers the
// small device commands (configuration reset, reboot, audio on/off, clock).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The configuration summary (DbChangeRecord).
struct SimDbChange {
    std::uint32_t word0 = 0;
    std::array<std::uint8_t, 16> covert{};  // 1 = covert channel
    std::array<std::string, 16> titles;     // at most 32 bytes each
    std::string loginPassword;              // at most 8 bytes
    std::string archivePassword;            // at most 8 bytes, where the family keeps it
    int audioChannel = 0;                   // families that carry the audio channel byte
};
std::vector<std::uint8_t> SimDbChangePayload(int family, const SimDbChange& d);

// One account of a rights record.
struct SimUser {
    std::string id;
    std::string password;
    std::array<std::uint8_t, 9> rights{1, 1, 1, 1, 1, 1, 1, 1, 1};
};
// RIGHT_CHANGE: RightsRecord, or RightsRecordN2150 for the family that sends that form. Users past the
// record's room are left out.
std::vector<std::uint8_t> SimRightsPayload(int family, const std::vector<SimUser>& users);
// RIGHT_CHANGE2: RightsRecordEx.
std::vector<std::uint8_t> SimRightsExPayload(const std::vector<SimUser>& users);
// SYS_ETC_INFO_EX: SysEtcInfoExRecord's two lists ("" = an empty entry).
std::vector<std::uint8_t> SimSysEtcInfoExPayload(const std::vector<std::string>& listA,
                                                 const std::vector<std::string>& listB);

// One serial PTZ protocol the recorder offers: its built-in name code (SYS_ETC_INFO), its own name
// (SYS_ETC_INFO_EX) and its number of baud rates.
struct SimPtzProtocol {
    std::uint8_t code = 0;
    std::uint8_t rates = 0;
    std::string name;
};
// The protocol tables of both messages, camera and keyboard protocols in table order (at most 64
// each); SYS_ETC_INFO carries English (code 1) first in its language list, SYS_ETC_INFO_EX by name.
std::vector<std::uint8_t> SimPtzEtcInfoPayload(const std::vector<SimPtzProtocol>& camera,
                                               const std::vector<SimPtzProtocol>& keyboard);
std::vector<std::uint8_t> SimPtzEtcInfoExPayload(const std::vector<SimPtzProtocol>& camera,
                                                 const std::vector<SimPtzProtocol>& keyboard);
// The language parts of both messages, in place: SYS_ETC_INFO bytes 0-63 take the codes, SYS_ETC_INFO_EX
// bytes 0-1023 the names (16 bytes each, NUL-padded; a 16-byte name has no NUL); at most 64 each.
void SimSetEtcLanguages(std::vector<std::uint8_t>& info, const std::vector<int>& codes);
void SimSetEtcLanguageNames(std::vector<std::uint8_t>& ex, const std::vector<std::string>& names);
// The built-in name of a language code 1-13; empty for any other code.
std::string SimLanguageName(int code);
// What a recorder offers when a test gives no tables.
std::vector<SimPtzProtocol> SimDefaultCameraProtocols();
std::vector<SimPtzProtocol> SimDefaultKeyboardProtocols();

// How the recorder answers device commands. A non-zero NACK result refuses with that code.
struct SimDeviceConfig {
    int dbInitNack = 0;
    int rebootNack = 0;
    // An accepted reboot: -1 only answers it; else the recorder restarts and takes no connection for
    // this many milliseconds.
    int rebootDownMs = -1;
    std::uint32_t dvrTime = 0;  // the recorder's clock, seconds
    // With clockRuns the clock goes on from dvrTime at the moment the config is set (--clock).
    bool clockRuns = false;
};

// The recorder's daylight-saving presets as DST_INFO carries them (1,204 bytes): the count of presets
// in a 32-bit word, most significant byte first, then 100 presets of 12 bytes (start month 0-11, week
// 0-3 or 4 last, weekday 0 Sunday, hour, minute, the same of the end, two unused bytes), one per country
// of the mode list from "Austria" on; the rest zero.
std::vector<std::uint8_t> SimDstPresetPayload();
