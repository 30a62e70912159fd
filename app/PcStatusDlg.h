// The "Status Info" window: network and processor graphs and the figures of a chosen drive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/PcMeters.h"
#include "app/RoundGauge.h"
#include "platform/perf/Drives.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"
#include "ui/SkinStatics.h"

inline constexpr UINT IDD_PC_STATUS = 21500;
inline constexpr UINT IDC_PCS_NET_GRAPH = 21600;
inline constexpr UINT IDC_PCS_CPU_METER = 21601;
inline constexpr UINT IDC_PCS_DRIVE = 21602;
inline constexpr UINT IDC_PCS_FREE = 21603;
inline constexpr UINT IDC_PCS_USED = 21604;
inline constexpr UINT IDC_PCS_TOTAL = 21605;
inline constexpr UINT IDC_PCS_CAPTION_FIRST = 790;  // 790-796
// The pie is made at run time; its id stays apart from OK's so GetDlgItem(IDOK) finds the button.
inline constexpr UINT IDC_PCS_GAUGE = 21606;

// Where the window reads the PC's figures; tests point them at fixtures.
struct PcStatusSources {
    std::string procStat = "/proc/stat";
    std::string procNetDev = "/proc/net/dev";
    std::string sysClassNet = "/sys/class/net";
    std::string mounts = "/proc/self/mounts";
    // The figures of a drive (QueryDiskFigures unless a test sets one).
    std::function<DiskFigures(const DriveEntry&)> query;
};

// "%5.1f GB" of megabytes.
CString FormatGigabytes(long long megabytes);

class CPcStatusDlg : public CDialog, public CSkinPainter {
public:
    // onGone runs once the window is destroyed, just before the object deletes itself.
    CPcStatusDlg(CWnd* pMain, PcStatusSources sources, std::function<void()> onGone);
    // Creates the modeless window (it deletes itself when destroyed).
    BOOL Create();

    CRoundGauge m_gauge;
    CSkinTextButton m_btnOk;
    CCpuMeter m_cpu;
    CNetRateGraph m_net;
    CBlinkStatic m_lblTotal, m_lblUsed, m_lblFree;
    CComboBox m_cbDrive;
    CSkinLabel m_lblCaption[7];
    const std::vector<DriveEntry>& Drives() const { return m_drives; }
    void ShowDiskFigures();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void PostNcDestroy() override;

private:
    CWnd* m_pMain;
    PcStatusSources m_sources;
    std::function<void()> m_onGone;
    std::vector<DriveEntry> m_drives;
    CBitmap m_bmpBack;
    CRect m_rcBack{0, 0, 580, 400};
    CRect m_rcDrag{0, 0, 580, 20};
};
