/*
 * Shows the motion grid of an extended-log record before and after a change, over the live picture
 * of that record's channel. OnInitDialog copies both 192-byte blocks and the channel out of the
 * panel's table, ShowBlock puts one block on the canvas, and the timer refreshes only the picture.
 * The layout is fixed at 16 columns by 12 rows, so the cells are built on the first ShowBlock and
 * reused afterwards. OnPrev returns the stored source, record and option to the setup detail page.
 */
#include "logs/RemoteLogRegionExDlg.h"

#include <algorithm>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

// Index of the channel byte, so a record needs at least 513 bytes to have one.
constexpr int kExLogRegionRecordChannel = 512;

void ExLogRegionButton(CSkinTextButton& b, UINT caption) {
    b.SetCaptionFont(9, 0, 700, "Arial Bold");
    b.SetCaption(0, LoadResString(caption), TRUE);
    // COLORREF holds blue in its high byte, so 0xF1EB62 is red 0x62, green 0xEB, blue 0xF1.
    const COLORREF c[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    std::copy(std::begin(c), std::end(c), b.m_crCaption);
}

}  // namespace

// Row 1, column 2 gives (46, 24, 69, 48). ShowBlock adds the cells with these rectangles and later
// addresses them by the same ones, so both uses must agree.
CRect ExLogRegionCellRect(int row, int col) {
    return CRect(kExLogRegionCellW * col, kExLogRegionCellH * row, kExLogRegionCellW * (col + 1),
                 kExLogRegionCellH * (row + 1));
}

// Bytes 1 and 16 give channels 0 and 15; 0, 17 or a record too short to hold the byte gives -1.
int ExLogRegionChannel(const ExLogRecord& r) {
    if (r.size() <= static_cast<std::size_t>(kExLogRegionRecordChannel)) return -1;
    const int b = r[kExLogRegionRecordChannel];
    return b >= 1 && b <= 16 ? b - 1 : -1;
}

// Only the source is clamped, so OnPrev hands back a page number in range; the record index is
// checked where it is read.
CRemoteLogRegionDlg_N2150Ex::CRemoteLogRegionDlg_N2150Ex(CRemotePanelDlg* panel, int source, int record,
                                                         int option)
    : CPanelPage(panel, PanelPage::ExRegionDetail),
      m_nSource(std::clamp(source, 0, kExLogPages - 1)),
      m_nRecord(record),
      m_nOption(option) {
    m_nIDTemplate = IDD_EXLOG_REGION;
}

CPanelPage* CRemoteLogRegionDlg_N2150Ex::Make(CRemotePanelDlg& panel, const PanelPageArgs& args) {
    if (panel.ModelType() != 6 || !panel.Conn().extendedLog) return nullptr;
    return new CRemoteLogRegionDlg_N2150Ex(&panel, args.sourcePage, args.record, args.option);
}

BOOL CRemoteLogRegionDlg_N2150Ex::OnInitDialog() {
    CPanelPage::OnInitDialog();
    CRemotePanelDlg& p = *Panel();
    m_bmpBack.LoadBitmap(IDB_MOTION_AREA_BG_K7000);
    struct Bottom {
        CSkinTextButton* b;
        UINT id, caption;
        int x;
    };
    const Bottom bottoms[] = {{&m_btnBefore, IDC_EXLOG_REGION_BEFORE, IDS_BEFORE, 2},
                              {&m_btnAfter, IDC_EXLOG_REGION_AFTER, IDS_AFTER, 103},
                              {&m_btnPrev, IDC_EXLOG_REGION_PREV, IDS_PREV, 304}};
    for (const Bottom& bt : bottoms) {
        const CRect rc(bt.x, 396, bt.x + 97, 418);
        bt.b->Create("", WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON, rc, this, bt.id);
        bt.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        // The strip skin sizes a button to its whole strip: back to its rectangle.
        bt.b->MoveWindow(&rc);
        ExLogRegionButton(*bt.b, bt.caption);
    }

    m_canvas.Create("", WS_CHILD | WS_VISIBLE, kExLogRegionCanvas, this, IDC_EXLOG_REGION_CANVAS);
    m_canvas.MoveWindow(&kExLogRegionCanvas);
    m_canvas.LoadCellBitmaps(0, p.Conn().family);
    // Shows a past change: the mouse changes nothing, and no table is written.
    m_canvas.Model().m_bReadOnly = 1;

    // The record is read once here; an index outside the table leaves both grids empty and no picture.
    if (m_nRecord >= 0 && m_nRecord < static_cast<int>(p.m_ExtendedLog.size())) {
        const ExLogRecord& r = p.m_ExtendedLog[static_cast<std::size_t>(m_nRecord)];
        m_old = ExLogRegionCells(r, false);
        m_new = ExLogRegionCells(r, true);
        m_nChannel = ExLogRegionChannel(r);
    }
    // This first call also builds the cells, so the canvas must already exist here.
    ShowBlock(1);
    SetTimer(kExLogRegionTimer, 100);
    return TRUE;
}

// With channel -1 or no host nothing is requested, and the picture stays marked invalid.
void CRemoteLogRegionDlg_N2150Ex::GrabPicture() {
    m_canvas.m_bPictureValid = 0;
    if (m_nChannel >= 0 && Panel()->Host()) Panel()->Host()->GrabChannelPicture(m_canvas, m_nChannel);
}

void CRemoteLogRegionDlg_N2150Ex::ShowBlock(int block) {
    m_nBlock = block == 0 ? 0 : 1;
    // True on the first call, when the canvas has no cells yet. Deleting before adding keeps a
    // partial set from ending up with duplicates.
    if (m_canvas.Model().Cells().size() != static_cast<std::size_t>(kExLogRegionRows * kExLogRegionCols)) {
        m_canvas.DeleteAllCells();
        for (int r = 0; r < kExLogRegionRows; ++r)
            for (int c = 0; c < kExLogRegionCols; ++c) {
                const CRect rc = ExLogRegionCellRect(r, c);
                m_canvas.AddCell(rc.left, rc.top, rc.right, rc.bottom);
            }
    }
    GrabPicture();
    const std::array<BYTE, 192>& cells = Cells(m_nBlock);
    for (int r = 0; r < kExLogRegionRows; ++r)
        for (int c = 0; c < kExLogRegionCols; ++c) {
            const CRect rc = ExLogRegionCellRect(r, c);
            // Row 11, column 15 is index 16 * 11 + 15 = 191, the last of the 192 bytes, so no
            // bounds test is needed. Only the value 1 switches a cell on.
            if (cells[static_cast<std::size_t>(kExLogRegionCols * r + c)] == 1)
                m_canvas.SetCellOnByRect(rc);
            else
                m_canvas.SetCellOffByRect(rc);
        }
    m_btnBefore.SetState(m_nBlock == 0 ? 1 : 0);
    m_btnAfter.SetState(m_nBlock == 1 ? 1 : 0);
    m_canvas.Invalidate(FALSE);
}

void CRemoteLogRegionDlg_N2150Ex::OnPrev() {
    PanelPageArgs a;
    a.sourcePage = m_nSource;
    a.record = m_nRecord;
    a.option = m_nOption;
    Panel()->PostOpenPage(PanelPage::ExSetupDetail, a);
}

BOOL CRemoteLogRegionDlg_N2150Ex::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_EXLOG_REGION_BEFORE:
                ShowBlock(0);
                return TRUE;
            case IDC_EXLOG_REGION_AFTER:
                ShowBlock(1);
                return TRUE;
            case IDC_EXLOG_REGION_PREV:
                OnPrev();
                return TRUE;
            default:
                break;
        }
    }
    return CPanelPage::OnCommand(wParam, lParam);
}

// A tick changes nothing but the picture, so only the canvas is repainted, not the page around it.
void CRemoteLogRegionDlg_N2150Ex::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kExLogRegionTimer) return CPanelPage::OnTimer(nIDEvent);
    GrabPicture();
    m_canvas.Invalidate(FALSE);
}

void CRemoteLogRegionDlg_N2150Ex::OnDestroy() {
    KillTimer(kExLogRegionTimer);
    m_canvas.DeleteAllCells();
    CPanelPage::OnDestroy();
}

BOOL CRemoteLogRegionDlg_N2150Ex::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, 403, 417, TRUE, 0);
    return TRUE;
}
