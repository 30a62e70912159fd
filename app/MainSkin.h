// The main window's skin (its background pieces and the logo), the monitor table, and the hand-over of
// a channel's current picture to the area editors' canvases.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Monitors.h"
#include "ui/PictureHolder.h"

// ---- skin ----------------------------------------------------------------------------------------------

inline constexpr int kSkinPieces = 16;
inline constexpr int kLogoPiece = 14;
inline constexpr char kLogoFileName[] = "Logo.bmp";

struct SkinPieceRect {
    UINT nBitmap;  // 0: the logo file
    CRect rc;
    bool bStretch;
};

// Pieces 0-15 in drawing order, then the Multi-mode panel strip, for a window of W x H.
std::array<SkinPieceRect, kSkinPieces + 1> ComputeSkinPieces(int W, int H);

class CMainSkin {
public:
    // The piece and strip bitmaps from the resource module and "Logo.bmp" from logoFolder; a piece
    // that cannot be loaded stays NULL and is not drawn.
    void LoadMainSkin(int W, int H, const std::filesystem::path& logoFolder);
    // New rectangles for a new window size.
    void Layout(int W, int H);
    // The background: pieces 0-15, then the strip when bStrip (a Multi view that is laid out).
    BOOL OnEraseBkgnd(CDC* pDC, bool bStrip);
    // "copy": the bitmap's top-left part of the rectangle's size; "stretch": the whole bitmap into it.
    // Nothing for a NULL bitmap or an empty rectangle.
    static void DrawSkinPiece(CDC* pDC, const CBitmap& bmp, const CRect& rc, bool bStretch);

    const CBitmap& Piece(int i) const { return m_bmpPiece[i]; }
    const CRect& PieceRect(int i) const { return m_pieces[i].rc; }

private:
    CBitmap m_bmpPiece[kSkinPieces];
    CBitmap m_bmpStrip;
    std::array<SkinPieceRect, kSkinPieces + 1> m_pieces{};
};

// ---- monitors ------------------------------------------------------------------------------------------

inline constexpr int kMaxMonitors = 4;

struct MonitorTable {
    MONITORINFOEX m_Monitors[kMaxMonitors];
    int m_nCount = 0;  // monitors listed (the callback's counter)
    int m_nPrimaryMonitor = 0;
    MonitorTable() { Clear(); }
    void Clear();
};

// The EnumDisplayMonitors callback; lParam is the MonitorTable. Stops after the fourth monitor.
BOOL EnumMonitorProc(HMONITOR hMonitor, HDC hdc, RECT* rc, LPARAM lParam);
// Enumerates the monitors into the table and picks the primary: the one the desktop calls primary,
// else the first whose work area starts at (0, 0) with a positive size, else 0.
void FillMonitorTable(MonitorTable& table);
int FindPrimaryMonitor(const MONITORINFOEX (&m)[kMaxMonitors]);

// ---- pictures ------------------------------------------------------------------------------------------

// Converts the picture of a decode buffer (YUV 4:2:0 planes or RGB24 rows) for the holder and hands it
// over; the K7000's goes whole, the other families' lose their last 8 rows, the S5030's and an unknown
// family's are not handed over. false when nothing was handed over (those, or a size the buffer or the
// converter cannot take). The received flag is set in every case: it tells the holder that its grab was
// answered.
bool HandOverPicture(IPictureHolder& holder, void* owner, int family, bool bYuv, const BYTE* buffer,
                     size_t bufferSize, int width, int height);
// The privacy-region editor's form: owner 0.
inline bool HandOverPictureForArea(IPictureHolder& holder, int family, bool bYuv, const BYTE* buffer,
                                   size_t bufferSize, int width, int height) {
    return HandOverPicture(holder, nullptr, family, bYuv, buffer, bufferSize, width, height);
}

// ---- drawing path --------------------------------------------------------------------------------------

// Whether the screens draw through the video surface: in Single mode the Single screen's answer, in
// Multi mode screen 0's; true when that screen does not exist (nullopt).
constexpr bool IsDirectDrawAvailable(bool bSingleMode, std::optional<bool> singleHasSurface,
                                     std::optional<bool> screen0HasSurface) {
    const std::optional<bool>& s = bSingleMode ? singleHasSurface : screen0HasSurface;
    return !s.has_value() || *s;
}
