#include "app/HealthCheckRows.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/WinDefs.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

CString HealthFmt(const char* fmt, auto... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return CString(buf);
}

CString HealthSpaced(const CString& s) {
    return CString(" ") + s;
}

CString HealthUtcStamp(DWORD word) {
    const std::int32_t s = static_cast<std::int32_t>(word);
    const std::time_t t = s < 0 ? 0 : s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return HealthFmt("%04d %02d%02d %02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min);
}

}  // namespace

CString HealthTimeText(long long t, int dateFormat) {
    const std::time_t tt = static_cast<std::time_t>(t < 0 ? 0 : t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    if (dateFormat == 1)
        return HealthFmt("%02d-%02d-%04d %02d:%02d:%02d", mo, d, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (dateFormat == 2)
        return HealthFmt("%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return HealthFmt("%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

CString HealthVideoLossText(DWORD mask) {
    std::string s;
    for (int c = 0; c < 16; ++c) {
        if (!(mask & (1u << c))) continue;
        if (!s.empty()) s += ", ";
        s += std::to_string(c + 1);
    }
    return CString(s.empty() ? "N/A" : s.c_str());
}

CString HealthFirmwareText(const HealthConn& c) {
    if (!c.connected) return CString("N/A");
    if (c.family == MF_N2150) {
        const DWORD v = c.firmVer[17];
        return HealthFmt("%s : %d.%d.%d.%d", "UBoot", static_cast<int>((v >> 24) & 0xFF),
                         static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                         static_cast<int>(v & 0xFF));
    }
    if (c.family == MF_VX3020 || c.family == MF_VX3020N || c.family == MF_TW7000)
        return HealthFmt("%s : %s", "UBoot", HealthUtcStamp(c.firmVer[0]).c_str());
    return HealthFmt("%s : %s", "APP", HealthUtcStamp(c.firmVer[5]).c_str());
}

std::vector<HealthRow> BuildHealthRows(const std::vector<HealthSite>& sites,
                                       const std::vector<HealthConn>& conns,
                                       const std::vector<ConnEventRecord>& events, int dateFormat) {
    // The newest event of each listed address, in one pass from the end.
    std::map<std::string, long long> lastEvent;
    std::size_t wanted = 0;
    for (const HealthSite& s : sites)
        if (!s.group.IsEmpty() && !s.address.IsEmpty() && lastEvent.emplace(s.address.c_str(), -1).second)
            ++wanted;
    for (auto it = events.rbegin(); it != events.rend() && wanted > 0; ++it) {
        const std::string site(it->site, strnlen(it->site, sizeof it->site));
        const auto found = lastEvent.find(site);
        if (found == lastEvent.end() || found->second != -1) continue;
        found->second = it->time;
        --wanted;
    }
    std::vector<HealthRow> rows;
    const CString na("N/A");
    for (const HealthSite& s : sites) {
        if (s.group.IsEmpty() || s.address.IsEmpty()) continue;
        HealthRow row;
        const HealthConn* conn = nullptr;
        for (const HealthConn& c : conns)
            if (c.connected && c.siteKey == s.address) {
                conn = &c;
                break;
            }
        row.connected = conn != nullptr;
        if (conn) row.slot = conn->slot, row.gen = conn->gen;
        auto& t = row.cells;
        t[0] = HealthSpaced(LoadResString(conn ? IDS_CONNECTED : IDS_DISCONNECTED));
        t[1] = HealthSpaced(s.group);
        t[2] = HealthSpaced(s.address);
        t[3] = HealthSpaced(s.name.IsEmpty() ? na : s.name);
        t[4] = HealthSpaced(conn && conn->live         ? CString("Live")
                            : conn && conn->remotePlay ? CString("Remote Play")
                                                       : na);
        for (int c = 5; c <= 8; ++c) t[c] = HealthSpaced(conn ? CString("Checking...") : na);
        t[9] = HealthSpaced(conn ? HealthVideoLossText(conn->videoLossMask) : na);
        t[10] = conn && !conn->cameraText.IsEmpty() ? conn->cameraText : CString(" N/A");
        t[11] = conn && !conn->recordText.IsEmpty() ? conn->recordText : CString(" N/A");
        t[12] = HealthSpaced(conn ? HealthFirmwareText(*conn) : na);
        const long long when = lastEvent[s.address.c_str()];
        t[13] = HealthSpaced(when < 0 ? na : HealthTimeText(when, dateFormat));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<int> HealthRowsOf(const std::vector<HealthRow>& rows, int slot, DWORD gen) {
    std::vector<int> out;
    if (slot < 0) return out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].connected && rows[i].slot == slot && rows[i].gen == gen)
            out.push_back(static_cast<int>(i));
    return out;
}

HealthStatusCells BuildHealthStatusCells(const CString diskTexts[11], const CString* channelRecords,
                                         int channels) {
    HealthStatusCells c;
    c.space = CString(" ") + LoadResString(IDS_FREE_SPACE) + ":" + diskTexts[2];
    for (int d = 0; d < 4; ++d)
        if (!diskTexts[3 + d].IsEmpty()) {
            c.hasTemp = true;
            c.temp = HealthFmt(" HDD%d:%s", d + 1, diskTexts[3 + d].c_str());
            break;
        }
    for (int d = 0; d < 4; ++d)
        if (!diskTexts[7 + d].IsEmpty()) {
            c.hasSmart = true;
            c.smart = HealthFmt(" HDD%d:%s", d + 1, diskTexts[7 + d].c_str());
            break;
        }
    const int n = std::clamp(channels, 0, 16);
    for (int i = 0; channelRecords && i < n; ++i)
        if (!channelRecords[i].IsEmpty()) {
            c.hasRecord = true;
            c.record = HealthFmt(" %s", channelRecords[i].c_str());
            break;
        }
    return c;
}

void ApplyHealthStatus(HealthRow& row, const HealthStatusCells& c) {
    row.cells[6] = c.space;
    if (c.hasTemp) row.cells[7] = c.temp;
    if (c.hasSmart) row.cells[8] = c.smart;
    if (c.hasRecord) row.cells[11] = c.record;
}

void ApplyHealthRefusal(HealthRow& row) {
    for (const int c : {6, 7, 8}) row.cells[static_cast<std::size_t>(c)] = " N/A";
}

std::array<HealthFramePiece, 9> ComputeHealthFrame(int w, int h) {
    return {{
        {{0, 0, 12, 40}, IDB_HEALTH_FRAME_TL, false},
        {{12, 0, w - 12, 40}, IDB_HEALTH_FRAME_TOP, true},
        {{w - 12, 0, w, 40}, IDB_HEALTH_FRAME_TR, false},
        {{0, 40, 12, h - 36}, IDB_HEALTH_FRAME_LEFT, true},
        {{w - 12, 40, w, h - 36}, IDB_HEALTH_FRAME_RIGHT, true},
        {{0, h - 36, 12, h}, IDB_HEALTH_FRAME_BL, false},
        {{12, h - 36, w - 12, h}, IDB_HEALTH_FRAME_BOTTOM, true},
        {{w - 12, h - 36, w, h}, IDB_HEALTH_FRAME_BR, false},
        {{w - 16, h - 16, w - 3, h - 3}, IDB_MAIN_SKIN_15, false},
    }};
}

HealthLayout ComputeHealthLayout(int w, int h) {
    HealthLayout l;
    l.list = {12, 40, w - 12, h - 36};
    l.reload = {w - 101, 8, w - 75, 34};
    l.full = {w - 63, 8, w - 37, 34};
    l.close = {w - 35, 8, w - 9, 34};
    l.title = {12, 14, 212, 31};
    l.status = {48, h - 25, 448, h - 8};
    return l;
}

LRESULT HealthHitTest(POINT p, int w, int h) {
    return p.x >= w - 16 && p.y >= h - 16 ? HTBOTTOMRIGHT : HTCAPTION;
}

RECT ClampHealthRect(const RECT& window, const RECT& monitor) {
    const int maxW = std::max(kHealthMinWidth, static_cast<int>(monitor.right - monitor.left));
    const int maxH = std::max(kHealthMinHeight, static_cast<int>(monitor.bottom - monitor.top));
    const int w = std::clamp(static_cast<int>(window.right - window.left), kHealthMinWidth, maxW);
    const int h = std::clamp(static_cast<int>(window.bottom - window.top), kHealthMinHeight, maxH);
    return RECT{window.left, window.top, window.left + w, window.top + h};
}
