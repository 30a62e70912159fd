/*
 * Turns sites, connections, events and status answers into the texts, colours and rectangles of
 * the health window. BuildHealthRows makes the table with placeholders where an answer is still
 * awaited; HealthRowsOf then finds the rows an answer belongs to, and ApplyHealthStatus or
 * ApplyHealthRefusal fills them. HealthCellEntries gives the full list behind a summarised cell,
 * in the same wording, so that the summary can be found among its entries. The rest is geometry
 * worked out from plain numbers. Apart from the resource strings and the local time zone, results
 * depend on the arguments alone, with no state kept between calls.
 */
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

// Output longer than 159 characters is cut off, not overrun. The arguments go straight to
// snprintf, so strings must be passed as c_str() and must match the format.
CString HealthFmt(const char* fmt, auto... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return CString(buf);
}

CString HealthSpaced(const CString& s) {
    return CString(" ") + s;
}

// The drop-down's build times keep their double blanks.
CString HealthUtcStamp(DWORD word, bool wide = false) {
    // The word is read as signed, so anything from 0x80000000 up is negative and is shown as the
    // start of 1970. A word of 86400 gives "1970 0102 0000", or "1970  0102  0000" when wide. UTC
    // is used, so a build time reads the same in every time zone.
    const std::int32_t s = static_cast<std::int32_t>(word);
    const std::time_t t = s < 0 ? 0 : s;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return HealthFmt(wide ? "%04d  %02d%02d  %02d%02d" : "%04d %02d%02d %02d%02d", tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
}

// A version word kept in host order prints its top byte first.
CString HealthVersionText(DWORD v) {
    return HealthFmt("%d.%d.%d.%d", static_cast<int>((v >> 24) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                     static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

// Words of the login answer's version area, from byte 688.
constexpr int kFirmUBoot = 0, kFirmPlayer = 2, kFirmOs = 3, kFirmClient = 4, kFirmApp = 5, kFirmData = 6;
constexpr int kFirmN2150UBoot = 17, kFirmN2150System = 18, kFirmN2150Client = 19;

bool HealthUBootFamily(int family) {
    return family == MF_VX3020 || family == MF_VX3020N || family == MF_TW7000;
}

}  // namespace

// Shown in local time, unlike the firmware stamps. 5 March 2021 starts with 03-05-2021 for format
// 1, 05-03-2021 for format 2 and 2021-03-05 for any other value; a negative time counts as 0.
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

// Bit 0 stands for channel 1: a mask of 0x5 gives "1, 3". Bits from 16 up are ignored, and a mask
// without loss gives N/A.
CString HealthVideoLossText(DWORD mask) {
    std::string s;
    for (int c = 0; c < 16; ++c) {
        if (!(mask & (1u << c))) continue;
        if (!s.empty()) s += ", ";
        s += std::to_string(c + 1);
    }
    return CString(s.empty() ? "N/A" : s.c_str());
}

// One line for the cell, while HealthCellEntries has the full list. The family decides both which
// word is shown and how it is read: MF_N2150 keeps dotted versions, the others build times.
CString HealthFirmwareText(const HealthConn& c) {
    if (!c.connected) return CString("N/A");
    if (c.family == MF_N2150)
        return HealthFmt("%s : %s", "UBoot", HealthVersionText(c.firmVer[kFirmN2150UBoot]).c_str());
    if (HealthUBootFamily(c.family))
        return HealthFmt("%s : %s", "UBoot", HealthUtcStamp(c.firmVer[kFirmUBoot]).c_str());
    return HealthFmt("%s : %s", "APP", HealthUtcStamp(c.firmVer[kFirmApp]).c_str());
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
    // Relies on the events being stored oldest first. With sites A and B and events A at 10, B at
    // 20 and A at 30, the pass takes A=30, then B=20, and stops before the older A.
    for (auto it = events.rbegin(); it != events.rend() && wanted > 0; ++it) {
        const std::string site(it->site, strnlen(it->site, sizeof it->site));
        const auto found = lastEvent.find(site);
        // Skips sites that are not listed, and those for which a newer event was already taken.
        if (found == lastEvent.end() || found->second != -1) continue;
        found->second = it->time;
        --wanted;
    }
    std::vector<HealthRow> rows;
    const CString na("N/A");
    for (const HealthSite& s : sites) {
        // Sites without a group or an address get no row, so a row's index need not be the site's
        // index in the input.
        if (s.group.IsEmpty() || s.address.IsEmpty()) continue;
        HealthRow row;
        const HealthConn* conn = nullptr;
        // The first connected entry with this address wins. Several rows may share one connection
        // when a site is listed more than once.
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
        // These four cells have no value at this point: a connected row says so until its answers
        // come, and a disconnected one gets N/A straight away.
        for (int c = 5; c <= 8; ++c) t[c] = HealthSpaced(conn ? CString("Checking...") : na);
        t[9] = HealthSpaced(conn ? HealthVideoLossText(conn->videoLossMask) : na);
        t[10] = conn && !conn->cameraText.IsEmpty() ? conn->cameraText : CString(" N/A");
        t[11] = conn && !conn->recordText.IsEmpty() ? conn->recordText : CString(" N/A");
        t[12] = HealthSpaced(conn ? HealthFirmwareText(*conn) : na);
        // The lookup finds an existing entry, because the first loop inserted an address for each
        // site that passes the test above. A remaining -1 means that no event was found.
        const long long when = lastEvent[s.address.c_str()];
        t[13] = HealthSpaced(when < 0 ? na : HealthTimeText(when, dateFormat));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Slot and generation must both match, so an answer from a connection since replaced changes no
// row. The result can hold several rows, as one site may stand in more than one group.
std::vector<int> HealthRowsOf(const std::vector<HealthRow>& rows, int slot, DWORD gen) {
    std::vector<int> out;
    if (slot < 0) return out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].connected && rows[i].slot == slot && rows[i].gen == gen)
            out.push_back(static_cast<int>(i));
    return out;
}

// Picks the short text for each cell from the full set. In diskTexts, 0 is capacity, 1 used space,
// 2 free space, 3 to 6 the temperatures of disks 1 to 4 and 7 to 10 their SMART texts;
// HealthCellEntries reads the same layout.
HealthStatusCells BuildHealthStatusCells(const CString diskTexts[11], const CString* channelRecords,
                                         int channels) {
    HealthStatusCells c;
    c.space = CString(" ") + LoadResString(IDS_FREE_SPACE) + ":" + diskTexts[2];
    // The first disk with a text stands for the rest: if entry 3 is empty and entry 4 is "41", the
    // cell reads " HDD2:41".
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
    // channelRecords may be null, and then hasRecord stays false.
    for (int i = 0; channelRecords && i < n; ++i)
        if (!channelRecords[i].IsEmpty()) {
            c.hasRecord = true;
            c.record = HealthFmt(" %s", channelRecords[i].c_str());
            break;
        }
    return c;
}

// Free space is replaced by every answer. The other cells change only when the answer has
// something for them, so a missing part does not wipe what is shown.
void ApplyHealthStatus(HealthRow& row, const HealthStatusCells& c) {
    row.cells[6] = c.space;
    if (c.hasTemp) row.cells[7] = c.temp;
    if (c.hasSmart) row.cells[8] = c.smart;
    if (c.hasRecord) row.cells[11] = c.record;
}

// The recording cell is left alone, since it already got its text from the connection when the row
// was built.
void ApplyHealthRefusal(HealthRow& row) {
    for (const int c : {6, 7, 8}) row.cells[static_cast<std::size_t>(c)] = " N/A";
}

// Must name the same columns as the switch in HealthCellEntries: a column missing here does not
// open on a click, and one missing there has no entries to show.
bool IsHealthDetailColumn(int column) {
    return column == 6 || column == 7 || column == 8 || column == 10 || column == 11 || column == 12;
}

std::vector<CString> HealthCellEntries(int column, const HealthConnTexts& t) {
    std::vector<CString> out;
    const int n = std::clamp(t.channels, 0, 16);
    switch (column) {
        case 6:
            // Free space comes first and is worded exactly like the summary from
            // BuildHealthStatusCells, which lets the drop-down preselect it by comparing texts.
            out.push_back(HealthFmt(" %s:%s", LoadResString(IDS_FREE_SPACE).c_str(), t.disks[2].c_str()));
            out.push_back(HealthFmt(" %s:%s", LoadResString(IDS_HDD_CAPACITY).c_str(), t.disks[0].c_str()));
            out.push_back(HealthFmt(" %s:%s", LoadResString(IDS_USED_SPACE).c_str(), t.disks[1].c_str()));
            break;
        case 7:
        case 8:
            for (int d = 0; d < 4; ++d) {
                // Column 7 reads entries 3 to 6 and column 8 entries 7 to 10. Disks without a text
                // are skipped but keep their number, so HDD3 may follow HDD1.
                const CString& text = t.disks[(column == 7 ? 3 : 7) + d];
                if (!text.IsEmpty()) out.push_back(HealthFmt(" HDD%d:%s", d + 1, text.c_str()));
            }
            break;
        case 10:
        case 11:
            for (int i = 0; i < n; ++i) {
                const CString& text = column == 10 ? t.cameras[i] : t.records[i];
                // Camera texts are passed on unchanged and recording texts get a leading blank, as
                // in the record summary of BuildHealthStatusCells.
                if (!text.IsEmpty()) out.push_back(HealthFmt(column == 10 ? "%s" : " %s", text.c_str()));
            }
            break;
        case 12: {
            struct Entry {
                const char* name;
                int word;
            };
            // Adds one build-time line per entry, in the given order and with the wide spacing. It
            // is not used for MF_N2150, whose words are versions and would come out as meaningless
            // dates.
            auto stamps = [&](std::initializer_list<Entry> entries) {
                for (const Entry& e : entries)
                    out.push_back(
                        HealthFmt(" %s : %s", e.name, HealthUtcStamp(t.firmVer[e.word], true).c_str()));
            };
            if (t.family == MF_N2150) {
                for (const Entry& e : {Entry{"UBoot", kFirmN2150UBoot}, Entry{"system", kFirmN2150System},
                                       Entry{"Client", kFirmN2150Client}})
                    out.push_back(
                        HealthFmt(" %s : %s", e.name, HealthVersionText(t.firmVer[e.word]).c_str()));
            } else if (HealthUBootFamily(t.family)) {
                stamps({{"UBoot", kFirmUBoot}, {"OS", kFirmOs}, {"Client", kFirmClient}});
            } else {
                stamps({{"APP", kFirmApp},
                        {"UBoot", kFirmUBoot},
                        {"OS", kFirmOs},
                        {"Data", kFirmData},
                        {"Client", kFirmClient}});
                // MF_P6000 gets the common list without the player line.
                if (t.family != MF_P6000) stamps({{"Player", kFirmPlayer}});
            }
            break;
        }
        default:
            break;
    }
    return out;
}

HealthCellColours HealthStatusColours(bool connected) {
    // A COLORREF has red in its low byte, so 0xFF0000 is blue and 0x0000FF is red.
    return connected ? HealthCellColours{0xFF0000, 0x0000FF} : HealthCellColours{0xC8C8C8, 0x323232};
}

// A column owns its left edge but not its right one. With widths 50 and 80 and a row scrolled to
// -20, x = 29 is in column 0 and x = 30 in column 1; from x = 110 on the result is -1.
int HealthColumnAt(const std::vector<int>& widths, int rowLeft, int x) {
    int left = rowLeft;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (x >= left && x < left + widths[i]) return static_cast<int>(i);
        left += widths[i];
    }
    return -1;
}

// The height of six rows includes the dropped list, as a combo box expects when it is created. A
// cell at 100, 90 wide, in a row at 60 that is 20 high gives {104, 60, 191, 180}; with the client
// ending at 150, the right side becomes 150.
RECT ComputeHealthDropRect(int cellLeft, int columnWidth, int rowTop, int rowHeight, int clientRight) {
    const int left = cellLeft + 4;
    return RECT{left, rowTop, std::min(left + columnWidth - 3, clientRight), rowTop + 6 * rowHeight};
}

CString HealthLastRunText(DWORD t, int dateFormat) {
    return CString("The last running time : ") +
           (t == 0 ? LoadResString(IDS_HEALTH_NEVER_RUN)
                   : HealthTimeText(static_cast<long long>(t), dateFormat));
}

// The centre of the main window picks the monitor, so a window from 1800 to 2600 across belongs to
// the screen that starts at 1920. If the centre lies on no monitor the result is false and out is
// not written.
bool ComputeHealthPlacement(const RECT& mainWindow, const std::vector<HealthMonitor>& monitors, RECT* out) {
    const long cx = (mainWindow.left + mainWindow.right) / 2, cy = (mainWindow.top + mainWindow.bottom) / 2;
    for (const HealthMonitor& m : monitors)
        if (cx >= m.monitor.left && cx < m.monitor.right && cy >= m.monitor.top && cy < m.monitor.bottom) {
            *out = m.work;
            return true;
        }
    return false;
}

// The corners keep their size, and the pieces marked true are those whose width or height follows
// the window. The last piece lies over the bottom right corner, so it has to be painted after the
// others to be seen.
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

// The list fills exactly what the frame leaves free, so 12, 40 and 36 must match
// ComputeHealthFrame. At 800 by 600 it is {12, 40, 788, 564}, and the close button spans 765 to
// 791 across; the buttons hang on the right edge, while the title stays at the left.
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

// The 16 pixel corner resizes and the rest acts as a caption, so the window can be dragged by any
// part of its own surface. The point must be relative to the window's top left corner.
LRESULT HealthHitTest(POINT p, int w, int h) {
    return p.x >= w - 16 && p.y >= h - 16 ? HTBOTTOMRIGHT : HTCAPTION;
}

RECT ClampHealthRect(const RECT& window, const RECT& monitor) {
    // The upper limit is raised to the minimum on a monitor smaller than that, since std::clamp
    // needs its low bound not to exceed the high one. The minimum size then wins over fitting the
    // screen.
    const int maxW = std::max(kHealthMinWidth, static_cast<int>(monitor.right - monitor.left));
    const int maxH = std::max(kHealthMinHeight, static_cast<int>(monitor.bottom - monitor.top));
    const int w = std::clamp(static_cast<int>(window.right - window.left), kHealthMinWidth, maxW);
    const int h = std::clamp(static_cast<int>(window.bottom - window.top), kHealthMinHeight, maxH);
    // Only the size is corrected; the top left corner stays where it was, even if it lies off the
    // monitor.
    return RECT{window.left, window.top, window.left + w, window.top + h};
}
