// The extended log's region viewer (CRemoteLogRegionDlg_N2150Ex): the motion grid of a "new log detail"
// motion change before and after it, read-only, over the live picture of the record's channel. Prev
// goes back to the detail page of the same record.
#pragma once

#include <array>

#include "logs/ExtendedLog.h"
#include "platform/base/Geometry.h"
#include "playback/RemotePanelDlg.h"
#include "ui/RegionGridCanvas.h"
#include "ui/SkinButton.h"

inline constexpr UINT IDD_EXLOG_REGION = 19972;
inline constexpr UINT IDC_EXLOG_REGION_CANVAS = 437;
inline constexpr UINT IDC_EXLOG_REGION_BEFORE = 480;
inline constexpr UINT IDC_EXLOG_REGION_AFTER = 481;
inline constexpr UINT IDC_EXLOG_REGION_PREV = 482;
inline constexpr UINT_PTR kExLogRegionTimer = 21083;

inline constexpr int kExLogRegionCols = 16, kExLogRegionRows = 12;
inline constexpr int kExLogRegionCellW = 23, kExLogRegionCellH = 24;
// The canvas inside the viewer.
inline const CRect kExLogRegionCanvas{21, 72, 384, 360};

// Cell (row, col) on the canvas.
CRect ExLogRegionCellRect(int row, int col);
// The live channel (0-15) of the record's channel byte 1-16; -1 for any other byte: no picture.
int ExLogRegionChannel(const ExLogRecord& r);

class CRemoteLogRegionDlg_N2150Ex : public CPanelPage {
public:
    CRemoteLogRegionDlg_N2150Ex(CRemotePanelDlg* panel, int source, int record, int option);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    // 0 the old block, 1 the new one.
    void ShowBlock(int block);
    void OnPrev();

    int ShownBlock() const { return m_nBlock; }
    int Record() const { return m_nRecord; }
    int Channel() const { return m_nChannel; }
    const std::array<BYTE, 192>& Cells(int block) const { return block == 0 ? m_old : m_new; }
    CRegionGridCanvas& Canvas() { return m_canvas; }
    CSkinTextButton& BeforeButton() { return m_btnBefore; }
    CSkinTextButton& AfterButton() { return m_btnAfter; }
    CSkinTextButton& PrevButton() { return m_btnPrev; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    void GrabPicture();

    const int m_nSource, m_nRecord, m_nOption;
    int m_nBlock = 1;
    int m_nChannel = -1;
    std::array<BYTE, 192> m_old{}, m_new{};
    CRegionGridCanvas m_canvas;
    CSkinTextButton m_btnBefore, m_btnAfter, m_btnPrev;
    CBitmap m_bmpBack;
};
