/*
 * Paints the main window's background from sixteen bitmap pieces and an optional panel strip,
 * lists the PC's monitors, and passes a decoded picture on to a holder. The skin works from one
 * table of rectangles: loading takes its resource ids from it, and each background erase walks it
 * in index order, so a size change needs only new rectangles and no reloading. The monitor table
 * is cleared, filled by the enumeration callback one entry at a time, and then searched for the
 * primary. The picture path checks sizes first, then crops, converts and flips as the family and
 * format require.
 */
#include "app/MainSkin.h"

#include <cstring>
#include <vector>

#include "media/YV12ToRGB24.h"
#include "platform/base/DebugTrace.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

// ---- skin ----------------------------------------------------------------------------------------------

std::array<SkinPieceRect, kSkinPieces + 1> ComputeSkinPieces(int W, int H) {
    // The corner pieces keep their size and the stretched ones take up the rest. At 1280 x 1024
    // piece 2 covers x 801 to 1057; at 1024 x 768 it is 801 to 801, an empty rectangle that is not
    // drawn. Order matters where pieces overlap: 11 covers the bottom 55 rows of 7, and 13 starts
    // at y 119, over the last 7 rows of the top pieces.
    return {{
        {IDB_MAIN_SKIN_0, CRect(0, 0, 203, 126), false},
        {IDB_MAIN_SKIN_1, CRect(203, 0, 801, 126), false},
        {IDB_MAIN_SKIN_2, CRect(801, 0, W - 223, 126), true},
        {IDB_MAIN_SKIN_3, CRect(W - 223, 0, W, 126), false},
        {IDB_MAIN_SKIN_4, CRect(0, 126, 203, 713), false},
        {IDB_MAIN_SKIN_5, CRect(0, 713, 203, H - 55), true},
        {IDB_MAIN_SKIN_6, CRect(W - 223, 126, W, 713), false},
        {IDB_MAIN_SKIN_7, CRect(W - 223, 713, W, H), true},
        {IDB_MAIN_SKIN_8, CRect(0, H - 55, 203, H), false},
        {IDB_MAIN_SKIN_9, CRect(203, H - 55, 801, H), false},
        {IDB_MAIN_SKIN_10, CRect(801, H - 55, W - 223, H), true},
        {IDB_MAIN_SKIN_11, CRect(W - 223, H - 55, W, H), false},
        {IDB_MAIN_SKIN_12, CRect(W - 149, 12, W - 92, 31), false},
        {IDB_MAIN_SKIN_13, CRect(203, 119, W - 19, H - 47), true},
        {0, CRect(15, H - 105, 197, H - 46), false},
        {IDB_MAIN_SKIN_15, CRect(W - 13, H - 13, W, H), false},
        {IDB_MAIN_PANEL_STRIP, CRect(195, H - 29, 636, H - 9), false},
    }};
}

void CMainSkin::LoadMainSkin(int W, int H, const std::filesystem::path& logoFolder) {
    // The table has to be filled before the loop, which reads the bitmap ids from it.
    Layout(W, H);
    for (int i = 0; i < kSkinPieces; ++i) {
        if (i == kLogoPiece) {
            const std::string logo = (logoFolder / kLogoFileName).string();
            if (!m_bmpPiece[i].LoadFromFile(logo.c_str()))
                DebugTrace("LoadMainSkin...%s not loaded\n", logo.c_str());
        } else {
            m_bmpPiece[i].LoadBitmap(m_pieces[i].nBitmap);
        }
    }
    m_bmpStrip.LoadBitmap(m_pieces[kSkinPieces].nBitmap);
}

void CMainSkin::Layout(int W, int H) {
    m_pieces = ComputeSkinPieces(W, H);
}

void CMainSkin::DrawSkinPiece(CDC* pDC, const CBitmap& bmp, const CRect& rc, bool bStretch) {
    if (!pDC || !bmp.GetSafeHandle() || rc.Width() <= 0 || rc.Height() <= 0) return;
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    // The old bitmap goes back in at the end, because GDI allows a bitmap in only one memory DC at
    // a time and the DC must not be destroyed while it still holds the piece.
    CBitmap* old = mem.SelectObject(const_cast<CBitmap*>(&bmp));
    if (bStretch) {
        BITMAP bm{};
        bmp.GetBitmap(&bm);
        pDC->StretchBlt(rc.left, rc.top, rc.Width(), rc.Height(), &mem, 0, 0, bm.bmWidth, bm.bmHeight,
                        SRCCOPY);
    } else {
        pDC->BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    }
    mem.SelectObject(old);
}

BOOL CMainSkin::OnEraseBkgnd(CDC* pDC, bool bStrip) {
    for (int i = 0; i < kSkinPieces; ++i)
        DrawSkinPiece(pDC, m_bmpPiece[i], m_pieces[i].rc, m_pieces[i].bStretch);
    if (bStrip) DrawSkinPiece(pDC, m_bmpStrip, m_pieces[kSkinPieces].rc, false);
    // TRUE tells Windows that the background is erased, so it does not fill it with the class
    // brush.
    return TRUE;
}

// ---- monitors ------------------------------------------------------------------------------------------

void MonitorTable::Clear() {
    for (MONITORINFOEX& m : m_Monitors) {
        m = MONITORINFOEX{};
        // A cbSize of 0 marks an unused entry; FindPrimaryMonitor accepts the primary flag only
        // from entries whose cbSize is 72.
        m.cbSize = 0;
    }
    m_nCount = 0;
    m_nPrimaryMonitor = 0;
}

BOOL EnumMonitorProc(HMONITOR hMonitor, HDC, RECT*, LPARAM lParam) {
    auto* t = reinterpret_cast<MonitorTable*>(lParam);
    if (!t || t->m_nCount >= kMaxMonitors) return FALSE;
    MONITORINFOEX& e = t->m_Monitors[t->m_nCount];
    // GetMonitorInfoA needs cbSize set on entry, and 72 selects the extended structure with the
    // device name.
    e = MONITORINFOEX{};  // cbSize 72, the rest zero
    if (!GetMonitorInfoA(hMonitor, &e)) {
        // A failed query still uses up an entry. Its zero flags and empty work area match neither
        // test in FindPrimaryMonitor, so it is not picked on its own merits.
        e = MONITORINFOEX{};
        DebugTrace("EnumMonitorProc...GetMonitorInfo failed %d\n", t->m_nCount);
    }
    for (int i = t->m_nCount + 1; i < kMaxMonitors; ++i) {
        t->m_Monitors[i] = MONITORINFOEX{};
        t->m_Monitors[i].cbSize = 0;
    }
    ++t->m_nCount;
    // FALSE ends the enumeration, here as soon as the table is full.
    return t->m_nCount < kMaxMonitors;
}

int FindPrimaryMonitor(const MONITORINFOEX (&m)[kMaxMonitors]) {
    for (int i = 0; i < kMaxMonitors; ++i)
        if (m[i].cbSize == 72 && (m[i].dwFlags & MONITORINFOF_PRIMARY)) return i;
    // The fallback goes by the work area, which leaves out the taskbar: a taskbar docked at the
    // top or left moves the work area off (0, 0), and that monitor does not match.
    for (int i = 0; i < kMaxMonitors; ++i) {
        const RECT& w = m[i].rcWork;
        if (w.left == 0 && w.top == 0 && w.right > 0 && w.bottom > 0) return i;
    }
    return 0;
}

void FillMonitorTable(MonitorTable& table) {
    table.Clear();
    // The call returns only after the last callback, so the table is complete when the primary is
    // looked up.
    EnumDisplayMonitors(nullptr, nullptr, EnumMonitorProc, reinterpret_cast<LPARAM>(&table));
    table.m_nPrimaryMonitor = FindPrimaryMonitor(table.m_Monitors);
}

// ---- pictures ------------------------------------------------------------------------------------------

namespace {

// Bottom-up RGB24 of the top `rows` picture rows of a planar 4:2:0 picture of w x h.
std::vector<BYTE> YuvToBottomUpRgb(const BYTE* y, int w, int h, int rows, bool bSwapChroma) {
    // The chroma planes follow the full luma plane, so their offsets use h and not the cropped row
    // count. For 704 x 480 they start at 337920 and 422400.
    const BYTE* c1 = y + size_t(w) * h;
    const BYTE* c2 = c1 + size_t(w / 2) * (h / 2);
    if (bSwapChroma) std::swap(c1, c2);
    const size_t stride = size_t(w) * 3;
    std::vector<BYTE> top(stride * rows + 1);
    Yv12ToRgb24Mmx(top.data(), w, y, c1, c2, w, w / 2, w, rows);
    std::vector<BYTE> out(stride * rows + 1);
    // Row r moves to rows - 1 - r: with 472 rows the top row becomes row 471, the last in memory.
    for (int r = 0; r < rows; ++r) std::memcpy(&out[stride * (rows - 1 - r)], &top[stride * r], stride);
    return out;
}

// The families whose pictures are handed over eight rows short; the K7000's whole, the others' not at all.
bool CroppedPicture(int family) {
    switch (family) {
        case MF_P7000:
        case MF_P6000:
        case MF_M7000:
        case MF_S7000:
        case MF_N2150:
        case MF_VX3020:
        case MF_VX3020N:
        case MF_TW7000:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool HandOverPicture(IPictureHolder& holder, void* owner, int family, bool bYuv, const BYTE* buffer,
                     size_t bufferSize, int width, int height) {
    const bool cropped = CroppedPicture(family);
    if (family != MF_K7000 && !cropped) {
        // The flag is set on this path too, as the holder waits for an answer and not for a
        // picture.
        holder.SetPictureReceived();
        return false;
    }
    const int rows = cropped ? height - 8 : height;
    // The converter takes whole 8-pixel steps and row pairs; the buffer must hold the whole picture.
    const bool sizeOk = buffer && width > 0 && rows > 0 && width <= 4096 && height <= 4096 &&
                        (!bYuv || (width % 8 == 0 && height % 2 == 0 && rows % 2 == 0));
    // YUV needs the full height because the chroma lies behind all the luma rows: 704 x 480 takes
    // 506880 bytes even when only 472 rows are used. RGB needs just the rows handed over. The
    // value counts only when sizeOk holds, since a negative size would wrap here.
    const size_t need = bYuv ? size_t(width) * height * 3 / 2 : size_t(width) * rows * 3;
    if (sizeOk && need <= bufferSize) {
        if (bYuv) {
            const std::vector<BYTE> rgb = YuvToBottomUpRgb(buffer, width, height, rows, family == MF_P7000);
            holder.SetPicture(owner, rgb.data(), 1, width, rows);
        } else {
            holder.SetPicture(owner, buffer, 0, width, rows);
        }
    } else {
        DebugTrace("HandOverPicture...%d x %d not handed over\n", width, height);
    }
    holder.SetPictureReceived();
    return sizeOk && need <= bufferSize;
}
