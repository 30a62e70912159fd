// The 256-byte log's motion-region viewer (CRemoteLogRegionDlg): the motion area of a camera-record
// or camera-event change before and after it, read-only, on the grid of the panel's model type over
// the live picture of the record's camera. Prev goes back to the detail page of the same record.
#pragma once

#include <vector>

#include "logs/SetupChangeDecoders.h"
#include "platform/base/Geometry.h"
#include "playback/RemotePanelDlg.h"
#include "ui/RegionGridCanvas.h"
#include "ui/SkinButton.h"

inline constexpr UINT IDD_REMOTELOG_REGION = 19972;
inline constexpr UINT IDC_REMOTELOG_REGION_CANVAS = 437;
inline constexpr UINT IDC_REMOTELOG_REGION_BEFORE = 480;
inline constexpr UINT IDC_REMOTELOG_REGION_AFTER = 481;
inline constexpr UINT IDC_REMOTELOG_REGION_PREV = 482;
inline constexpr UINT_PTR kRemoteLogRegionTimer = 21083;

// Cell (row, col) of a grid on the canvas.
CRect RemoteLogRegionCellRect(const SetupChangeGrid& g, int row, int col);
// The live channel (0-15) of a record's camera value: value - 1 for 1-16, else 0.
int RemoteLogRegionChannel(const RemoteLogRecord& r);

class CRemoteLogRegionDlg : public CPanelPage {
public:
    CRemoteLogRegionDlg(CRemotePanelDlg* panel, int source, int record, int item);
    static CPanelPage* Make(CRemotePanelDlg& panel, const PanelPageArgs& args);

    // 0 the area before the change, 1 after it.
    void ShowArea(int area);
    void OnPrev();

    int ShownArea() const { return m_nArea; }
    int Channel() const { return m_nChannel; }
    const SetupChangeGrid& Grid() const { return m_grid; }
    const std::vector<BYTE>& Cells(int area) const { return area == 0 ? m_before : m_after; }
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

    const int m_nSource, m_nRecord, m_nItem;
    int m_nArea = 0;
    int m_nChannel = 0;
    SetupChangeGrid m_grid;
    std::vector<BYTE> m_before, m_after;
    CRegionGridCanvas m_canvas;
    CSkinTextButton m_btnBefore, m_btnAfter, m_btnPrev;
    CBitmap m_bmpBack;
};
