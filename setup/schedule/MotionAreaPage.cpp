/*
 * Edits one camera's motion cells at a time on a grid whose size comes from the family and the
 * video standard. OnInitDialog fixes the geometry, builds the tabs and hands the cell table to the
 * canvas model; ShowCamera then loads a camera's cells into the grid. In the byte form that table
 * is the record's own memory. The packed form is edited in m_unpacked, and PackIntoRecord writes
 * it back after changes, on a camera switch and on destroy. A timer keeps fetching a new picture
 * for the canvas.
 */
#include "setup/schedule/MotionAreaPage.h"

#include <cstdio>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

namespace {

void MotionAreaButtonLook(CSkinTextButton& b, const CString& caption, int points) {
    b.m_crCaption[0] = RGB(255, 255, 255);
    b.m_crCaption[1] = RGB(98, 235, 241);
    b.m_crCaption[2] = RGB(98, 235, 241);
    b.m_crCaption[3] = RGB(179, 185, 190);
    b.SetCaptionFont(points, 0, 700, "Arial Bold");
    b.SetCaption(0, caption, TRUE);
}

}  // namespace

// The cells of each grid fill its canvas exactly: 11 x 33 = 363 wide, with 9 x 32 or 8 x 36 = 288
// high. Families without a case keep the struct's defaults, 10 x 36 = 360 by 8 x 36 = 288.
// Changing a cell size or count means changing the canvas too.
MotionAreaGeometry ComputeMotionAreaGeometry(int family, bool pal) {
    MotionAreaGeometry g;
    switch (family) {
        case MF_K7000:
        case MF_M7000:
        case MF_VX3020N:
            g.cellW = 33;
            // VX3020N has the 32-pixel, nine-row grid under either video standard; the other two
            // families have it only when pal is set.
            g.cellH = (family == MF_VX3020N || pal) ? 32 : 36;
            g.cols = 11;
            g.rows = g.cellH == 32 ? 9 : 8;
            g.canvas = CRect(21, 72, 21 + 363, 72 + 288);
            g.background = IDB_MOTION_AREA_BG_K7000;
            g.row8 = true;
            break;
        case MF_P7000:
            g.cellW = 45, g.cellH = 36, g.cols = 8, g.rows = 8;
            g.canvas = CRect(22, 72, 22 + 360, 72 + 288);
            g.background = IDB_MOTION_AREA_BG;
            break;
        case MF_TW7000:
            g.cellW = 23, g.cellH = 24, g.cols = 16, g.rows = 12;
            g.canvas = CRect(19, 72, 19 + 368, 72 + 288);
            g.background = IDB_MOTION_AREA_BG_TW7000;
            g.packed = true;
            break;
        default:  // family 3's grid
            g.background = IDB_MOTION_AREA_BG;
            break;
    }
    return g;
}

// Example: camera 1, row 2 has its low byte at packed[24 + 4]. Bit 3 of that byte becomes
// cells[192 + 32 + 3], and bit 3 of the next byte lands eight columns further on, at cells[235].
void UnpackMotionArea(const BYTE* packed, BYTE* cells) {
    for (int k = 0; k < 16; ++k)
        for (int r = 0; r < 12; ++r) {
            const BYTE lo = packed[24 * k + 2 * r], hi = packed[24 * k + 2 * r + 1];
            for (int b = 0; b < 8; ++b) {
                cells[192 * k + 16 * r + b] = (lo >> b) & 1;
                cells[192 * k + 16 * r + 8 + b] = (hi >> b) & 1;
            }
        }
}

void PackMotionArea(const BYTE* cells, BYTE* packed) {
    // The loop below only sets bits, so without this clearing a cell that was switched off would
    // keep its old bit.
    std::memset(packed, 0, kMotionAreaPackedBytes);
    for (int k = 0; k < 16; ++k)
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 16; ++c)
                if (cells[192 * k + 16 * r + c] == 1)
                    packed[24 * k + 2 * r + c / 8] =
                        static_cast<BYTE>(packed[24 * k + 2 * r + c / 8] | (1 << (c % 8)));
}

CSetupMotionAreaPage::CSetupMotionAreaPage() : CSetupPage(IDD_MOTION_AREA, {}, IDB_MOTION_AREA_BG) {}

CSetupMotionAreaPage::~CSetupMotionAreaPage() = default;

BYTE* CSetupMotionAreaPage::AreaBytes() {
    DbRecord& db = Record();
    const DbField& f = m_geometry.packed ? db::motion_area_packed.f : db::motion_area.f;
    const int last = m_geometry.packed ? 23 : 98;
    // Asking for the last element of camera 15 covers the whole array, since callers index all 16
    // camera blocks from the one pointer: 24 bytes each when packed, 99 otherwise.
    if (!db.Has(f, 15, last)) return nullptr;
    return db.Bytes() + db.OffsetOf(f, 0, 0);
}

void CSetupMotionAreaPage::PackIntoRecord() {
    // The byte form needs no copying, because the canvas model was given the record's own bytes as
    // its table.
    if (!m_geometry.packed) return;
    if (BYTE* p = AreaBytes()) PackMotionArea(m_unpacked.data(), p);
}

BOOL CSetupMotionAreaPage::OnInitDialog() {
    const int family = m_pSetup->m_nFamily;
    const bool pal = Record().Get(db::video_standard) != 0;
    // The geometry has to be known before the first AreaBytes call, as its packed flag chooses the
    // record field. The family's background also replaces the constructor's before the base class
    // initialises.
    m_geometry = ComputeMotionAreaGeometry(family, pal);
    m_nBackBitmap = m_geometry.background;
    CSetupPage::OnInitDialog();
    m_nChannels = SetupRowCount(m_pSetup->m_facts);

    const CString ch = LoadResString(IDS_CH);
    for (int n = 0; n < 16; ++n) {
        // Tabs stand in two rows of eight: n = 9 gives x = 8 + 49 = 57 and y = 33.
        const int x = 8 + 49 * (n % 8), y = n < 8 ? 6 : 33;
        const CRect rc(x, y, x + 45, y + 22);
        CSkinTextButton& b = m_tab[static_cast<std::size_t>(n)];
        // All 16 tabs are created and those past the channel count stay hidden, so ShowCamera can
        // set the state of every tab without checking.
        const bool shown = n < m_nChannels;
        b.Create("", (shown ? WS_VISIBLE : 0) | WS_CHILD | BS_PUSHBUTTON, rc, this,
                 IDC_MOTION_AREA_TAB_FIRST + static_cast<UINT>(n));
        b.SetBitmap(IDB_MOTION_AREA_TAB);
        b.MoveWindow(&rc);
        char caption[32];
        std::snprintf(caption, sizeof caption, "%s%02d", ch.c_str(), n + 1);
        MotionAreaButtonLook(b, caption, 8);
        b.ShowButton(shown);
    }
    struct Bottom {
        CSkinTextButton* b;
        UINT id, caption;
        int x;
    };
    const Bottom bottoms[] = {{&m_btnSelectAll, IDC_MOTION_AREA_SELECT_ALL, IDS_SELECT_ALL, 2},
                              {&m_btnUnselectAll, IDC_MOTION_AREA_UNSELECT_ALL, IDS_UNSELECT_ALL, 103},
                              {&m_btnPrev, IDC_MOTION_AREA_PREV, IDS_PREV, 304}};
    for (const Bottom& bt : bottoms) {
        const CRect rc(bt.x, 396, bt.x + 97, 418);
        bt.b->Create("", WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON, rc, this, bt.id);
        bt.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        bt.b->MoveWindow(&rc);
        MotionAreaButtonLook(*bt.b, LoadResString(bt.caption), 9);
    }

    m_canvas.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, m_geometry.canvas, this, IDC_MOTION_AREA_CANVAS);
    m_canvas.MoveWindow(&m_geometry.canvas);
    m_canvas.LoadCellBitmaps(0, family);
    CRegionGridModel& model = m_canvas.Model();
    model.m_bPal = pal ? 1 : 0;
    if (m_geometry.packed) {
        // If the record lacks the area, m_unpacked keeps its zeros and the grid starts with all
        // cells off.
        if (const BYTE* p = AreaBytes()) UnpackMotionArea(p, m_unpacked.data());
        model.SetTable(m_unpacked.data(), m_unpacked.size());
    } else {
        model.SetTable(AreaBytes(), 16 * 99);
    }
    // These rectangles must be the ones ShowCamera computes, because it finds cells by rectangle.
    // They also have to exist before the ShowCamera(0) call below.
    for (int r = 0; r < m_geometry.rows; ++r)
        for (int c = 0; c < m_geometry.cols; ++c)
            model.AddCell(c * m_geometry.cellW, r * m_geometry.cellH, (c + 1) * m_geometry.cellW,
                          (r + 1) * m_geometry.cellH);
    // Every change reaches the record at once, the packed form too, so OK never sends a stale area.
    m_canvas.m_onChanged = [this] { PackIntoRecord(); };
    ShowCamera(0);
    SetTimer(kMotionAreaTimer, 100);
    return TRUE;
}

void CSetupMotionAreaPage::GrabPicture() {
    // The flag drops before the grab, so the picture of an earlier tick or of another camera does
    // not count as the current one.
    m_canvas.m_bPictureValid = 0;
    if (m_pSetup && m_pSetup->m_pHost) m_pSetup->m_pHost->GrabChannelPicture(m_canvas, m_nCamera, false);
}

void CSetupMotionAreaPage::ShowCamera(int n) {
    if (n < 0 || n >= 16) return;
    m_nCamera = n;
    GrabPicture();
    CRegionGridModel& model = m_canvas.Model();
    model.m_nCamera = n;
    const BYTE* area = m_geometry.packed ? m_unpacked.data() + 192 * n : AreaBytes();
    for (int r = 0; r < m_geometry.rows; ++r)
        for (int c = 0; c < m_geometry.cols; ++c) {
            const CRect cell(c * m_geometry.cellW, r * m_geometry.cellH, (c + 1) * m_geometry.cellW,
                             (r + 1) * m_geometry.cellH);
            // Byte blocks keep a row stride of 11 even where the grid shows 8 or 10 columns:
            // camera 2, row 3, column 4 is 99 * 2 + 11 * 3 + 4 = 235. The packed family's pointer
            // already includes the camera offset, so there the same cell is 16 * 3 + 4 = 52.
            // Without an area every cell shows as off.
            const BYTE v = !area ? 0 : m_geometry.packed ? area[16 * r + c] : area[99 * n + 11 * r + c];
            if (v == 1)
                model.SetCellOnByRect(cell);
            else
                model.SetCellOffByRect(cell);
        }
    m_canvas.Invalidate(FALSE);
    for (int t = 0; t < 16; ++t) m_tab[static_cast<std::size_t>(t)].SetState(t == n ? 1 : 0);
    PackIntoRecord();
}

void CSetupMotionAreaPage::SetAllCells(bool on) {
    if (on)
        m_canvas.SelectAll();
    else
        m_canvas.ClearAll();
    const BYTE v = on ? 1 : 0;
    if (m_geometry.packed) {
        // The camera's whole block of 12 x 16 = 192 cells is filled before packing, so the record
        // receives the new state in full.
        std::memset(m_unpacked.data() + 192 * m_nCamera, v, 192);
        PackIntoRecord();
    } else if (m_geometry.row8) {
        // Row 8 begins at 8 * 11 = 88 in the camera's block. On an eight-row grid no cell stands
        // for it, so selecting on the canvas alone would not reach these 11 bytes.
        if (BYTE* area = AreaBytes()) std::memset(area + 99 * m_nCamera + 88, v, 11);
    }
}

BOOL CSetupMotionAreaPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED || Leaving()) return CSetupPage::OnCommand(wParam, lParam);
    if (id >= IDC_MOTION_AREA_TAB_FIRST && id < IDC_MOTION_AREA_TAB_FIRST + 16) {
        const int n = static_cast<int>(id - IDC_MOTION_AREA_TAB_FIRST);
        if (n < m_nChannels) ShowCamera(n);
        return TRUE;
    }
    switch (id) {
        case IDC_MOTION_AREA_SELECT_ALL:
            SetAllCells(true);
            return TRUE;
        case IDC_MOTION_AREA_UNSELECT_ALL:
            SetAllCells(false);
            return TRUE;
        case IDC_MOTION_AREA_PREV:
            SwitchTo(SetupSwitch::RecordMotion);
            return TRUE;
        default:
            return CSetupPage::OnCommand(wParam, lParam);
    }
}

void CSetupMotionAreaPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kMotionAreaTimer) return CSetupPage::OnTimer(nIDEvent);
    GrabPicture();
    m_canvas.Invalidate(FALSE);
}

void CSetupMotionAreaPage::OnDestroy() {
    // The timer stops first so that no tick grabs a picture for a canvas being torn down, and the
    // last packing comes before the cells are deleted.
    KillTimer(kMotionAreaTimer);
    PackIntoRecord();
    m_canvas.DeleteAllCells();
    CSetupPage::OnDestroy();
}
