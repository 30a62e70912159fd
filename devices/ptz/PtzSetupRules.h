// What the PTZ and serial setup pages show and store, apart from their windows: the ID, baud and role
// lists, the camera and keyboard protocol tables as the recorder's SYS_ETC_INFO (built-in names by code)
// or SYS_ETC_INFO_EX (its own names) gives them, and the rules a choice follows (ID steps, the baud
// index kept below the protocol's rate count, limit values 1 to 10).
#pragma once

#include <array>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "setup/SetupHost.h"

inline constexpr int kPtzProtocols = 64;
inline constexpr int kPtzBauds = 6;
inline constexpr int kPtzIdChoices = 8;

enum class PtzProtoKind { Camera, Keyboard };

// One protocol table entry: its name (empty: not offered) and its number of baud rates (0 to 6).
struct PtzProtocolEntry {
    CString name;
    int rates = 0;
};
// The 64 entries of a kind, read from the connection's tables; all empty without a connection. A rate
// count past the baud list counts as the whole list.
struct PtzProtocolTable {
    bool connected = false;
    bool extended = false;  // from SYS_ETC_INFO_EX
    std::array<PtzProtocolEntry, kPtzProtocols> entries{};
    std::array<BYTE, kPtzProtocols> positions{};  // SYS_ETC_INFO_EX: the connection's place map
};
PtzProtocolTable PtzProtocolTableOf(const SetupFacts& facts, PtzProtoKind kind);
// The built-in names by name code (0 and unknown codes: empty).
CString PtzBuiltInProtocolName(PtzProtoKind kind, int code);
// For each of 64 names, its 1-based place among the non-empty ones (0 for an empty one), as the
// connection numbers them.
std::array<BYTE, kPtzProtocols> PtzNamePositions(const std::array<CString, kPtzProtocols>& names);

// The protocol list shown, in table order, and the table index a list position stands for (-1: none).
std::vector<CString> PtzProtocolChoices(const PtzProtocolTable& t);
int PtzProtocolOfChoice(const PtzProtocolTable& t, int position);
// What a stored protocol index shows and how many baud rates it offers; outside the table: empty, 0.
CString PtzProtocolText(const PtzProtocolTable& t, int index);
int PtzProtocolRates(const PtzProtocolTable& t, int index);

// "2400 bps" .. "76800 bps" by index; outside the list empty.
CString PtzBaudText(int index);
// The first `rates` entries of the baud list.
std::vector<CString> PtzBaudChoices(int rates);
// A baud index kept below a rate count: the last offered one past it, 0 when none is offered.
int PtzBaudWithin(int baud, int rates);

// The ID list ("Off", "1" .. "5", "-1", "+1"), the ID after a choice from it, and an ID's text.
std::vector<CString> PtzIdChoices();
int PtzIdAfterChoice(int id, int choice);
CString PtzIdText(int id);

// The limit page: the slider position a stored value shows (1 to 10), and the value a position stores.
int PtzLimitSliderPos(int stored);
int PtzLimitStored(int sliderPos);

// The RS485 roles: 0 "Keyboard Input", 1 "Telemetry Output"; others empty.
std::vector<CString> PtzRoleChoices();
CString PtzRoleText(int role);
