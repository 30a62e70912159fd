/*
 * Shows one motion-area change from a log record as a grid of cells over a live camera picture.
 * Make builds the page, OnInitDialog decodes the before and after cell sets once from the panel's
 * record table, and ShowArea puts the chosen set on the canvas. A timer keeps asking the host for
 * a new picture without touching the cells. The source, record and item numbers stay fixed for the
 * page's life, so that OnPrev can hand them back to the detail page.
 */
#include "logs/RemoteLogRegionDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

void RemoteLogRegionButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

}  // namespace

// Neighbours share an edge: a cell's right and bottom are the next cell's left and top. With cells
// 23 wide and 24 high, row 2, column 3 gives (69, 48, 92, 72).
CRect RemoteLogRegionCellRect(const SetupChangeGrid& g, int row, int col) {
    return CRect(g.cellW * col, g.cellH * row, g.cellW * (col + 1), g.cellH * (row + 1));
}

// The signed cast turns a value such as 0xFFFFFFFF into -1, which fails the range test like 0 or
// 17 and falls back to channel 0.
int RemoteLogRegionChannel(const RemoteLogRecord& r) {
    const auto v = static_cast<std::int32_t>(r.Get(RemoteLogRecord::channel_le));
    return v >= 1 && v <= 16 ? v - 1 : 0;
}

CRemoteLogRegionDlg::CRemoteLogRegionDlg(CRemotePanelDlg* panel, int source, int record, int item)
    : CPanelPage(panel, PanelPage::RegionDetail), m_nSource(source), m_nRecord(record), m_nItem(item) {
    m_nIDTemplate = IDD_REMOTELOG_REGION;
}

// A model type without a setup-change family row gets null instead of a page.
CPanelPage* CRemoteLogRegionDlg::Make(CRemotePanelDlg& panel, const PanelPageArgs& args) {
    if (!SetupChangeFamilyRowOf(panel.ModelType())) return nullptr;
    return new CRemoteLogRegionDlg(&panel, args.sourcePage, args.record, args.option);
}

// The grid must be known before the canvas is made, and the cells must be on the canvas before
// ShowArea addresses them by rectangle.
BOOL CRemoteLogRegionDlg::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    const int type = p.ModelType();
    m_bmpBack.LoadBitmap(type == MF_TW7000 ? IDB_MOTION_AREA_BG_TW7000 : IDB_MOTION_AREA_BG_K7000);
    struct Bottom {
        CSkinTextButton* b;
        UINT id, caption;
        int x;
    };
    const Bottom bottoms[] = {{&m_btnBefore, IDC_REMOTELOG_REGION_BEFORE, IDS_BEFORE, 2},
                              {&m_btnAfter, IDC_REMOTELOG_REGION_AFTER, IDS_AFTER, 103},
                              {&m_btnPrev, IDC_REMOTELOG_REGION_PREV, IDS_PREV, 304}};
    for (const Bottom& bt : bottoms) {
        const CRect rc(bt.x, 396, bt.x + 97, 418);
        bt.b->Create("", WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON, rc, this, bt.id);
        bt.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        // The strip skin sizes a button to its whole strip: back to its rectangle.
        bt.b->MoveWindow(&rc);
        RemoteLogRegionButton(*bt.b, bt.caption);
    }

    m_grid = SetupChangeGridOf(type);
    const CRect canvas(m_grid.canvas);
    m_canvas.Create("", WS_CHILD | WS_VISIBLE, canvas, this, IDC_REMOTELOG_REGION_CANVAS);
    m_canvas.MoveWindow(&canvas);
    m_canvas.LoadCellBitmaps(0, type);
    m_canvas.Model().m_bReadOnly = 1;
    // The record is read once; an index outside the table leaves both areas empty.
    if (m_nRecord >= 0 && m_nRecord < static_cast<int>(p.m_pLogRecord.size())) {
        const RemoteLogRecord& r = p.m_pLogRecord[static_cast<std::size_t>(m_nRecord)];
        m_before = SetupChangeRegionCells(type, r, m_nItem, false);
        m_after = SetupChangeRegionCells(type, r, m_nItem, true);
        m_nChannel = RemoteLogRegionChannel(r);
    } else {
        // One zero per cell, so ShowArea switches the whole grid off.
        m_before.assign(static_cast<std::size_t>(m_grid.cols * m_grid.rows), 0);
        m_after = m_before;
    }
    for (int r = 0; r < m_grid.rows; ++r)
        for (int c = 0; c < m_grid.cols; ++c) {
            const CRect rc = RemoteLogRegionCellRect(m_grid, r, c);
            m_canvas.AddCell(rc.left, rc.top, rc.right, rc.bottom);
        }
    ShowArea(1);
    SetTimer(kRemoteLogRegionTimer, 100);
    return TRUE;
}

// The picture is marked invalid before the request, so it stays invalid when there is no host to
// ask.
void CRemoteLogRegionDlg::GrabPicture() {
    m_canvas.m_bPictureValid = 0;
    if (Panel()->Host()) Panel()->Host()->GrabChannelPicture(m_canvas, m_nChannel);
}

// An area other than 0 counts as 1. Each cell is set on or off anew, so nothing of the area shown
// before remains.
void CRemoteLogRegionDlg::ShowArea(int area) {
    m_nArea = area == 0 ? 0 : 1;
    GrabPicture();
    const std::vector<BYTE>& cells = Cells(m_nArea);
    for (int r = 0; r < m_grid.rows; ++r)
        for (int c = 0; c < m_grid.cols; ++c) {
            const CRect rc = RemoteLogRegionCellRect(m_grid, r, c);
            // Cells are stored row by row: with 16 columns, row 2, column 3 is index 35. An index
            // past the end of the set counts as off.
            const std::size_t i = static_cast<std::size_t>(m_grid.cols * r + c);
            if (i < cells.size() && cells[i] == 1)
                m_canvas.SetCellOnByRect(rc);
            else
                m_canvas.SetCellOffByRect(rc);
        }
    m_btnBefore.SetState(m_nArea == 0 ? 1 : 0);
    m_btnAfter.SetState(m_nArea == 1 ? 1 : 0);
    m_canvas.Invalidate(FALSE);
}

void CRemoteLogRegionDlg::OnPrev() {
    PanelPageArgs a;
    a.sourcePage = m_nSource;
    a.record = m_nRecord;
    a.option = m_nItem;
    Panel()->PostOpenPage(PanelPage::SetupDetail, a);
}

BOOL CRemoteLogRegionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_REMOTELOG_REGION_BEFORE:
                ShowArea(0);
                return TRUE;
            case IDC_REMOTELOG_REGION_AFTER:
                ShowArea(1);
                return TRUE;
            case IDC_REMOTELOG_REGION_PREV:
                OnPrev();
                return TRUE;
            default:
                break;
        }
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

void CRemoteLogRegionDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kRemoteLogRegionTimer) return CPanelPage::OnTimer(nIDEvent);
    GrabPicture();
    Invalidate(FALSE);
}

// The timer stops first, so no tick asks for a picture while the cells and the window go away.
void CRemoteLogRegionDlg::OnDestroy() {
    KillTimer(kRemoteLogRegionTimer);
    m_canvas.DeleteAllCells();
    CPanelPage::OnDestroy();
}

BOOL CRemoteLogRegionDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
