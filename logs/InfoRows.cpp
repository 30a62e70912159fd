/*
 * Turns recorder answers into three-column text rows for two info pages. StatusInfoRows copies the
 * status answer into a zeroed 56-byte buffer and reads it as big-endian words and single bytes,
 * while SystemInfoRows checks the login answer once and then reads its names at fixed offsets
 * beside the version words. Small helpers map codes to resource strings, and a code they do not
 * know gives a default text or an empty cell, not an error. No state is kept between calls.
 */
#include "logs/InfoRows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

constexpr int kInfoStatusSize = 56, kInfoHelloSize = 768;

// Text past the 128-byte buffer is cut but stays terminated. The arguments go through C varargs,
// so a CString has to be passed as c_str() and a 64-bit number cast to the type its format names.
CString InfoFmt(const char* fmt, auto... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return CString(buf);
}

InfoRow InfoRowOf(const CString& a, const CString& b = CString(), const CString& c = CString()) {
    return InfoRow{a, b, c};
}

// Codes 0 to 5 index the table and anything higher reads as no recording, so a further code needs
// both a table entry and a higher bound.
CString InfoRecordingText(unsigned code) {
    static constexpr UINT kTexts[6] = {IDS_NORMAL_TL_RECORDING,   IDS_ALARM_RECORDING,
                                       IDS_MOTION_RECORDING,      IDS_SCHEDULE_RECORDING,
                                       IDS_AUDIO_EVENT_RECORDING, IDS_DURATION_RECORDING};
    return LoadResString(code < 6 ? kTexts[code] : IDS_NO_RECORDING);
}

// Per-channel codes of model types 5 and 7; other codes name nothing.
CString InfoChannelCodeText(unsigned code) {
    switch (code) {
        case 0:
            return LoadResString(IDS_NO_RECORDING);
        case 1:
            return LoadResString(IDS_CONTINUOUS_RECORDING);
        case 2:
        case 3:
            return LoadResString(IDS_EVENT_RECORDING);
        default:
            return CString();
    }
}

CString InfoSmartText(BYTE state) {
    switch (state) {
        case 0:
            return LoadResString(IDS_NOT_CHECKED);
        case 1:
            return LoadResString(IDS_SMART_BAD);
        case 2:
            return LoadResString(IDS_GOOD);
        default:
            return CString();
    }
}

CString InfoHddLabel(int i) {
    return InfoFmt("%s%d", LoadResString(IDS_HDD).c_str(), i);
}

// A name field of the login answer, read up to its 32 bytes.
CString InfoHelloText(const SystemInfoInput& in, int at) {
    // The whole 32-byte field has to lie inside the answer, or the cell stays empty: offset 592
    // needs at least 624 bytes.
    if (!in.hello || at + 32 > in.helloLen) return CString();
    const char* p = reinterpret_cast<const char*>(in.hello + at);
    return CString(std::string(p, strnlen(p, 32)).c_str());
}

// The word is taken as signed Unix seconds and shown in UTC. One with its top bit set counts as 0
// and prints "1970  0101  0000"; 86400 prints "1970  0102  0000".
CString InfoBuildTime(DWORD word) {
    const std::int32_t s = static_cast<std::int32_t>(word);
    const std::time_t t = s < 0 ? 0 : s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return InfoFmt("%04d  %02d%02d  %02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min);
}

}  // namespace

// The shift drops the remainder before the unit is chosen: 1535 prints as 1 GByte, and 1,572,864
// becomes 1536 GByte, printed as 1.50 TByte.
CString InfoSizeText(std::uint64_t mb) {
    if (mb < 1024) return InfoFmt("%5llu MByte", static_cast<unsigned long long>(mb));
    const std::uint64_t g = mb >> 10;
    if (g < 1024) return InfoFmt("%5llu GByte", static_cast<unsigned long long>(g));
    return InfoFmt("%6.2f TByte", static_cast<double>(g) / 1024.0);
}

std::vector<InfoRow> StatusInfoRows(const BYTE* answer, int len, int modelType, int channels) {
    // Bytes the answer does not supply stay zero, so every fixed offset below can be read whatever
    // the length, and a disk that was not reported counts as absent.
    BYTE s[kInfoStatusSize] = {};
    if (answer && len > 0) std::memcpy(s, answer, static_cast<std::size_t>(std::min(len, kInfoStatusSize)));
    // An answer of exactly 16 bytes holds just the four words and gets no disk section.
    const bool details = len != 16;
    const DWORD mask = bo::ReadBE32(s), code = bo::ReadBE32(s + 4), capacity = bo::ReadBE32(s + 8),
                freeMb = bo::ReadBE32(s + 12);
    std::vector<InfoRow> rows;
    rows.push_back(InfoRowOf(LoadResString(IDS_HDD_CAPACITY), InfoSizeText(capacity)));
    // Free space above the capacity is a recorder's slip, not an enormous use.
    rows.push_back(
        InfoRowOf(LoadResString(IDS_USED_SPACE), InfoSizeText(freeMb > capacity ? 0 : capacity - freeMb)));
    rows.push_back(InfoRowOf(LoadResString(IDS_FREE_SPACE), InfoSizeText(freeMb)));
    rows.push_back(InfoRowOf(""));
    const bool extraDisks = modelType == 5 || modelType == 7;
    // Sixteen is the limit because the channel codes start at byte 40 and the buffer ends at 56.
    const int n = std::clamp(channels, 0, 16);
    for (int c = 0; c < n; ++c) {
        const CString label = InfoFmt("%s %02d", LoadResString(IDS_CH).c_str(), c + 1);
        // Model types 5, 6 and 7 have a code byte per channel. The others share one code among the
        // channels set in the mask: mask 0x5 with code 2 shows motion recording on channels 01 and
        // 03 and no recording on the rest.
        CString text;
        if (extraDisks)
            text = InfoChannelCodeText(s[40 + c]);
        else if (modelType == 6)
            text = InfoRecordingText(s[40 + c]);
        else
            text = (mask & (1u << c)) ? InfoRecordingText(code) : LoadResString(IDS_NO_RECORDING);
        rows.push_back(InfoRowOf(label, text));
    }
    if (!details) return rows;
    rows.push_back(InfoRowOf(""));
    // Adds two rows per disk, the second with a blank label. Temperature 0 shows the not-checked
    // text instead of a figure.
    const auto disk = [&](int label, BYTE temperature, BYTE smart, bool unit) {
        CString t = LoadResString(IDS_NOT_CHECKED);
        if (temperature)
            t = unit ? InfoFmt("%d %s", temperature, LoadResString(IDS_CELSIUS).c_str())
                     : InfoFmt("%d (C)", temperature);
        rows.push_back(InfoRowOf(InfoHddLabel(label), LoadResString(IDS_TEMPERATURE), t));
        rows.push_back(InfoRowOf("", LoadResString(IDS_SMART), InfoSmartText(smart)));
    };
    for (int i = 0; i < 4; ++i)
        if (s[16 + i]) disk(i + 1, s[20 + i], s[24 + i], false);
    if (extraDisks)
        for (int j = 0; j < 2; ++j)
            if (s[28 + j]) disk(j + 1, s[32 + j], s[36 + j], true);
    return rows;
}

std::vector<InfoRow> SystemInfoRows(const SystemInfoInput& in) {
    std::vector<InfoRow> rows;
    // This check covers the fixed offsets below: the last name read ends at byte 688. The caller
    // must still supply all 20 version words, since index 19 is read.
    if (!in.present || !in.hello || in.helloLen < kInfoHelloSize || !in.firmVer) return rows;
    const std::string key = in.siteKey.c_str();
    // Without a colon, find returns npos and the whole key is shown.
    rows.push_back(InfoRowOf(LoadResString(IDS_IP), CString(key.substr(0, key.find(':')).c_str())));
    rows.push_back(InfoRowOf(LoadResString(IDS_PORT), InfoFmt("%d", in.port)));
    rows.push_back(InfoRowOf(LoadResString(IDS_DESCRIPTION), in.name));
    const BYTE* m = in.hello + 8;
    rows.push_back(InfoRowOf(LoadResString(IDS_MAC_ADDRESS),
                             InfoFmt("%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5])));
    rows.push_back(InfoRowOf(""));
    if (in.modelType == 6) {
        // The names at 592, 624 and 656 pair with words 17 to 19, printed high byte first:
        // 0x01020304 gives 1.2.3.4.
        for (int k = 0; k < 3; ++k) {
            const DWORD v = in.firmVer[17 + k];
            rows.push_back(InfoRowOf(
                InfoHelloText(in, 592 + 32 * k),
                InfoFmt("%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)));
        }
        return rows;
    }
    const int type = in.modelType;
    const bool notLate = type != 7 && type != 8 && type != 10;
    const bool player = notLate && type != 3 && (in.hello[3] != 0 || in.hello[4] > 1);
    // Version entry k: its name at 48 + 32 k, its build time the k-th word.
    const auto add = [&](UINT label, int k) {
        rows.push_back(
            InfoRowOf(LoadResString(label), InfoBuildTime(in.firmVer[k]), InfoHelloText(in, 48 + 32 * k)));
    };
    add(IDS_UBOOT_VERSION, 0);
    add(IDS_OS_VERSION, 3);
    add(IDS_CLIENT_VERSION, 4);
    if (player) add(IDS_PLAYER_VERSION, 2);
    if (notLate) {
        add(IDS_APP_VERSION, 5);
        add(IDS_DATA_VERSION, 6);
    }
    return rows;
}
