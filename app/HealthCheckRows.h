// What the health check window shows, without a window: one row per registered site from the site
// table, the connections as they stood and the connection-event log; the cells a rate or status
// message changes; the nine frame pieces, the layout, the hit test and the size limits.
#pragma once

#include <array>
#include <vector>

#include "app/ProgramLog.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr int kHealthColumns = 14;
inline constexpr int kHealthMinWidth = 800, kHealthMinHeight = 500;

// A site of the site table (group name, address, description).
struct HealthSite {
    CString group, address, name;
};

// A connection as the rebuild found it (its slot and generation, and the texts it keeps).
struct HealthConn {
    int slot = -1;
    DWORD gen = 0;
    bool connected = false;
    CString siteKey;
    bool live = false, remotePlay = false;
    DWORD videoLossMask = 0;
    CString cameraText, recordText;  // channel 1's
    int family = 0;
    DWORD firmVer[20] = {};  // the login answer's version words, host order
};

struct HealthRow {
    int slot = -1;  // -1: the site is not connected
    DWORD gen = 0;
    bool connected = false;
    std::array<CString, kHealthColumns> cells;
};

// Every site with a group name and an address gets a row, in table order; events are searched once,
// from the newest back, for each address's last record. Times are local.
std::vector<HealthRow> BuildHealthRows(const std::vector<HealthSite>& sites,
                                       const std::vector<HealthConn>& conns,
                                       const std::vector<ConnEventRecord>& events, int dateFormat);
CString HealthFirmwareText(const HealthConn& c);
CString HealthVideoLossText(DWORD mask);
CString HealthTimeText(long long t, int dateFormat);

// The rows a message of (slot, gen) updates: every row of that connection, none for another one.
std::vector<int> HealthRowsOf(const std::vector<HealthRow>& rows, int slot, DWORD gen);

// The status cells from the connection's texts: disk texts (0 capacity, 1 used, 2 free, 3-6 the disks'
// temperatures, 7-10 their SMART states) and the channels' recording texts. A refused request shows
// " N/A" in them. Unset optionals leave the cell as it is.
struct HealthStatusCells {
    CString space;
    bool hasTemp = false, hasSmart = false, hasRecord = false;
    CString temp, smart, record;
};
HealthStatusCells BuildHealthStatusCells(const CString diskTexts[11], const CString* channelRecords,
                                         int channels);
void ApplyHealthStatus(HealthRow& row, const HealthStatusCells& c);
void ApplyHealthRefusal(HealthRow& row);

// The connection's texts a rate or status message or a cell's drop-down reads, under the
// connection's lock: rate, disk texts as above, each channel's camera and recording state, and what the
// firmware entries need.
struct HealthConnTexts {
    CString rate;
    CString disks[11];
    CString cameras[16], records[16];
    int channels = 0;
    int family = 0;
    DWORD firmVer[20] = {};
};

// ---- the list ----
// Columns whose cell opens a drop-down of every value behind it.
bool IsHealthDetailColumn(int column);
// A detail cell's drop-down entries; none for other columns or when no value is known.
std::vector<CString> HealthCellEntries(int column, const HealthConnTexts& t);
struct HealthCellColours {
    COLORREF fill, text;
};
// The status cell: blue with red text while connected, grey with dark grey text otherwise.
HealthCellColours HealthStatusColours(bool connected);
// The column under x for a row starting at rowLeft; -1 outside every column.
int HealthColumnAt(const std::vector<int>& widths, int rowLeft, int x);
// The drop-down over a cell: 4 pixels in, 3 short of the column's width (not past the client area),
// six rows high.
RECT ComputeHealthDropRect(int cellLeft, int columnWidth, int rowTop, int rowHeight, int clientRight);
// The status line: the last close, or that the check has not run before.
CString HealthLastRunText(DWORD t, int dateFormat);

// Where the window opens: over the work area of the monitor that holds the main window's centre, or
// false (it stays centred at its starting size).
struct HealthMonitor {
    RECT monitor, work;
};
bool ComputeHealthPlacement(const RECT& mainWindow, const std::vector<HealthMonitor>& monitors, RECT* out);

// ---- the frame ----
struct HealthFramePiece {
    RECT rect;
    UINT bitmap;
    bool stretch;
};
std::array<HealthFramePiece, 9> ComputeHealthFrame(int w, int h);
struct HealthLayout {
    RECT list, reload, full, close, title, status;
};
HealthLayout ComputeHealthLayout(int w, int h);
// HTBOTTOMRIGHT within 16 pixels of the right and bottom edges, else HTCAPTION.
LRESULT HealthHitTest(POINT client, int w, int h);
// A window rectangle after a move or resize: at least 800 x 500, at most the monitor's size, its
// top-left corner kept.
RECT ClampHealthRect(const RECT& window, const RECT& monitor);
