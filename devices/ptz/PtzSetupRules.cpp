/*
 * Turns the recorder's protocol, baud rate, id, limit and role values into the texts and choices
 * of the serial setup pages, and turns a chosen position back into an index or value.
 * PtzProtocolTableOf comes first and builds a table from the setup facts; the functions that list,
 * find and name protocols then read only that table.
 */
#include "devices/ptz/PtzSetupRules.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "records/SysEtcInfo.h"
#include "resources/ResourceIds.h"

namespace {

constexpr const char* kPtzCameraBuiltIn[] = {"Pelco-P",  "Pelco-D",  "Vista PD",
                                             "Dongyang", "MSC-6000", "Vitek"};
constexpr const char* kPtzKeyboardBuiltIn[] = {"MSC-6000", "Vista KBD"};
constexpr int kPtzBaudRates[kPtzBauds] = {2400, 4800, 9600, 19200, 38400, 76800};

int PtzRatesWithin(int n) {
    return std::clamp(n, 0, kPtzBauds);
}

}  // namespace

// Codes count from 1: camera code 3 gives Vista PD. Code 0 or one past the list gives an empty
// name, which keeps the entry out of PtzProtocolChoices.
CString PtzBuiltInProtocolName(PtzProtoKind kind, int code) {
    if (kind == PtzProtoKind::Camera)
        return code >= 1 && code <= static_cast<int>(std::size(kPtzCameraBuiltIn))
                   ? kPtzCameraBuiltIn[code - 1]
                   : "";
    return code >= 1 && code <= static_cast<int>(std::size(kPtzKeyboardBuiltIn))
               ? kPtzKeyboardBuiltIn[code - 1]
               : "";
}

// Names A, empty, C give positions 1, 0, 2: an empty name takes 0 and does not advance the count.
std::array<BYTE, kPtzProtocols> PtzNamePositions(const std::array<CString, kPtzProtocols>& names) {
    std::array<BYTE, kPtzProtocols> out{};
    int count = 0;
    for (int i = 0; i < kPtzProtocols; ++i)
        out[static_cast<std::size_t>(i)] =
            names[static_cast<std::size_t>(i)].IsEmpty() ? 0 : static_cast<BYTE>(++count);
    return out;
}

PtzProtocolTable PtzProtocolTableOf(const SetupFacts& facts, PtzProtoKind kind) {
    PtzProtocolTable t;
    if (!facts.connected) return t;
    t.connected = true;
    const bool camera = kind == PtzProtoKind::Camera;
    if (facts.sysEtcInfoExValid) {
        using X = SysEtcInfoExRecord;
        X ex;
        ex.Load(facts.sysEtcInfoEx.data(), facts.sysEtcInfoEx.size());
        t.extended = true;
        for (int i = 0; i < kPtzProtocols; ++i) {
            PtzProtocolEntry& e = t.entries[static_cast<std::size_t>(i)];
            // A name fills its 16 bytes at most; one without a terminator ends there.
            e.name = ex.GetText(camera ? X::list_a : X::list_b, i);
            e.rates = PtzRatesWithin(ex.Get(camera ? X::rates_a : X::rates_b, i));
        }
        // Only the extended form takes positions from the facts; the plain form below leaves them
        // unset, and PtzProtocolOfChoice counts names instead.
        t.positions = camera ? facts.camProtoPos : facts.kbdProtoPos;
        return t;
    }
    using R = SysEtcInfoRecord;
    R info;
    info.Load(facts.sysEtcInfo.data(), facts.sysEtcInfo.size());
    for (int i = 0; i < kPtzProtocols; ++i) {
        PtzProtocolEntry& e = t.entries[static_cast<std::size_t>(i)];
        e.name = PtzBuiltInProtocolName(kind, info.Get(camera ? R::cam_proto_code : R::kbd_proto_code, i));
        e.rates = PtzRatesWithin(info.Get(camera ? R::cam_proto_rates : R::kbd_proto_rates, i));
    }
    return t;
}

std::vector<CString> PtzProtocolChoices(const PtzProtocolTable& t) {
    std::vector<CString> out;
    for (const PtzProtocolEntry& e : t.entries)
        if (!e.name.IsEmpty()) out.push_back(e.name);
    return out;
}

// The list skips empty names, so a position can differ from its index. In the plain form with
// names at 0 and 2, position 1 passes entry 0, skips entry 1 and returns 2. In the extended form
// with positions 2, 0, 1, position 0 looks for 1 and also returns 2.
int PtzProtocolOfChoice(const PtzProtocolTable& t, int position) {
    if (!t.connected || position < 0) return -1;
    if (t.extended) {
        for (int i = 0; i < kPtzProtocols; ++i)
            if (t.positions[static_cast<std::size_t>(i)] == position + 1) return i;
    } else {
        int seen = 0;
        for (int i = 0; i < kPtzProtocols; ++i)
            if (!t.entries[static_cast<std::size_t>(i)].name.IsEmpty() && seen++ == position) return i;
    }
    // With no match the position itself serves as the index, provided it lies within the table.
    return position < kPtzProtocols ? position : -1;
}

CString PtzProtocolText(const PtzProtocolTable& t, int index) {
    if (index < 0 || index >= kPtzProtocols) return "";
    return t.entries[static_cast<std::size_t>(index)].name;
}

int PtzProtocolRates(const PtzProtocolTable& t, int index) {
    if (index < 0 || index >= kPtzProtocols) return 0;
    return t.entries[static_cast<std::size_t>(index)].rates;
}

CString PtzBaudText(int index) {
    if (index < 0 || index >= kPtzBauds) return "";
    CString s;
    s.Format("%d bps", kPtzBaudRates[index]);
    return s;
}

std::vector<CString> PtzBaudChoices(int rates) {
    std::vector<CString> out;
    for (int i = 0; i < PtzRatesWithin(rates); ++i) out.push_back(PtzBaudText(i));
    return out;
}

int PtzBaudWithin(int baud, int rates) {
    // A protocol with no rate keeps index 0, never the byte's wrap-around.
    if (rates <= 0) return 0;
    // Index 5 with 3 rates is cut to 2, the last one the protocol has.
    return baud < rates ? baud : rates - 1;
}

std::vector<CString> PtzIdChoices() {
    return {LoadResString(IDS_OFF), "1", "2", "3", "4", "5", "-1", "+1"};
}

// Choices follow the order of PtzIdChoices: 0 to 5 set the id outright, 6 and 7 step it. Id 1
// steps down to 0, which is Off, and 255 stays at 255.
int PtzIdAfterChoice(int id, int choice) {
    if (choice >= 0 && choice <= 5) return choice;
    if (choice == 6) return id > 1 ? id - 1 : 0;
    if (choice == 7) return std::min(id + 1, 255);
    return id;
}

CString PtzIdText(int id) {
    if (id == 0) return LoadResString(IDS_OFF);
    CString s;
    s.Format("%d", id);
    return s;
}

// Stored 0 to 9 shows as 1 to 10. A stored 12 is held at 10, which PtzLimitStored turns into 9.
int PtzLimitSliderPos(int stored) {
    return std::clamp(stored + 1, 1, 10);
}

int PtzLimitStored(int sliderPos) {
    return std::clamp(sliderPos, 1, 10) - 1;
}

std::vector<CString> PtzRoleChoices() {
    return {"Keyboard Input", "Telemetry Output"};
}

// Roles 0 and 1 equal the positions in PtzRoleChoices, so the two must keep the same order.
CString PtzRoleText(int role) {
    if (role == 0) return "Keyboard Input";
    if (role == 1) return "Telemetry Output";
    return "";
}
