// Monitors: enumeration with monitor and work rectangles, the primary monitor first.
#pragma once

#include "platform/sys/ScreenSaver.h"
#include "platform/ui/WinDefs.h"

inline constexpr DWORD MONITORINFOF_PRIMARY = 0x1;
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr int CCHDEVICENAME = 32;

struct MONITORINFO {
    DWORD cbSize = 40;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};
struct MONITORINFOEX : MONITORINFO {
    MONITORINFOEX() { cbSize = 72; }
    char szDevice[CCHDEVICENAME] = {};
};
using MONITORINFOEXA = MONITORINFOEX;

using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, RECT*, LPARAM);
// Calls proc for each monitor, primary first, until it returns FALSE.
BOOL EnumDisplayMonitors(HDC hdc, const RECT* lprcClip, MONITORENUMPROC proc, LPARAM data);
// Fills a MONITORINFO (cbSize 40) or MONITORINFOEX (cbSize 72); FALSE for other sizes or handles.
BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi);
inline BOOL GetMonitorInfoA(HMONITOR h, MONITORINFO* p) {
    return GetMonitorInfo(h, p);
}
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromRect(const RECT* rc, DWORD dwFlags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
int GetSystemMetrics(int index);
inline constexpr UINT SPI_GETWORKAREA = 0x30;
// SPI_GETWORKAREA (pv: RECT*), SPI_GETSCREENSAVEACTIVE (pv: BOOL*), SPI_SETSCREENSAVEACTIVE (param).
BOOL SystemParametersInfo(UINT action, UINT param, void* pv, UINT winIni);
