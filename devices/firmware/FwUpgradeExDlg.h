// The newer recorders' firmware upgrade: one row per image type the family knows, ticked where the
// Upgrade folder holds a newer image; Start announces each ticked image, the worker sends it once the
// recorder accepts, and the row shows the recorder's verdict.
#pragma once

#include <functional>
#include <memory>

#include "devices/firmware/FwHost.h"
#include "devices/firmware/FwScan.h"
#include "devices/firmware/FwUpload.h"
#include "devices/firmware/FwUploadRun.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "protocol/DeviceWindows.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_FW_UPGRADE_EX = 109;
inline constexpr UINT IDC_FWEX_START = 910;
inline constexpr UINT IDC_FWEX_STOP = 911;
inline constexpr UINT IDC_FWEX_CLOSE = 912;
inline constexpr UINT IDC_FWEX_CHECK0 = 490;     // + row
inline constexpr UINT IDC_FWEX_NAME0 = 790;      // + row
inline constexpr UINT IDC_FWEX_PROGRESS0 = 796;  // + row
inline constexpr UINT IDC_FWEX_RESULT0 = 802;    // + row
inline constexpr int kFwExRows = 6;

// Which rows a family shows, their names, and how many rows a run goes through.
struct FwRowPlan {
    bool laidOut = true;                  // S5030: no rows at all
    int shown = 0;                        // rows 0..shown-1 are visible
    int sendCount = 0;                    // rows a run looks at
    UINT nameId[kFwExRows] = {};          // string ids; 0 with a literal name
    const char* literal[kFwExRows] = {};  // N2150's own names
};
FwRowPlan PlanFwRows(int family, bool playerRow);
// The type a row sends: the mapping of the layout, for N2150 the row itself.
int FwRowType(int family, bool playerRow, int row);
// The result text of a refusal's code: 1, 17, 18 have one; 0 for none.
UINT FwUpdateNackTextId(int code);

// The client's form reports a success to its main dialog: WM_CLIENT_NOTICE, wParam the dialog,
// event 8 sub-code 5.
inline constexpr UINT kFwClientNoticeMessage = 0x5226;
inline constexpr LPARAM kFwClientRebootOffer = 0x80005;

struct ResModule;

class CFwUpgradeExDlg : public CDialog, public CSkinPainter, public INewFwUpgradeDlg, public CFwRunState {
public:
    CFwUpgradeExDlg(CWnd* pMain, FwHostFactory makeHost, int alpha = 250);
    ~CFwUpgradeExDlg() override;

    // INewFwUpgradeDlg (user-interface thread).
    void SetSlot(int slot) override;
    int ScanUpgradeFolder() override;
    // The client program's form: no slot, its one recorder through `host`, read as a P6000, its pictures
    // and texts from `resources` while the window is built, a success reported as its notice.
    void SetClientForm(std::shared_ptr<IFwUpgradeHost> host, ResModule* resources);

    const NewFwCandidates& Candidates() const { return m_cand; }
    int CurrentRow() const { return m_nCurrentRow; }
    int Status() const { return m_nStatus; }
    bool Announced() const { return m_bAnnounced; }
    CString RowResult(int row) const;

    CSkinTextButton m_btnStart, m_btnStop, m_btnClose;
    CSkinCheckButton m_check[kFwExRows];
    CSkinLabel m_name[kFwExRows], m_result[kFwExRows];
    CPercentBar m_progress[kFwExRows];

    // The buttons, as their clicks run them.
    void OnStart();
    void OnStop();
    void OnCloseButton();
    // WM_CLOSE, which only the connection's close posts.
    void OnConnectionClosed();

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    void LayoutRows();
    void UpdateStartButton();
    void StartNextImage();
    void EndRun();
    void Verdict(int row, UINT textId, bool success);
    void VerdictNow(int row, UINT textId, bool success);
    void OnWorkerEnd(FwUploadEnd end);
    void SetRowResult(int row, UINT textId);
    void SetStatus(int status);
    void Finish(int result);
    void AfterWorker(std::function<void(FwUploadEnd)> then, bool closing);

    CWnd* m_pMain;
    FwHostFactory m_makeHost;
    std::shared_ptr<IFwUpgradeHost> m_host;
    int m_nSlot = -1;
    BYTE m_nAlpha;
    NewFwRecorder m_rec;
    NewFwCandidates m_cand;
    int m_nCurrentRow = 0;
    int m_nStatus = 0;
    bool m_bAnnounced = false;  // FW_UPDATE_REQ went out and its verdict is awaited
    bool m_bAccepted = false;   // the recorder took it: a second FW_UPDATE_ACK is stray
    std::uint64_t m_nSendSize = 0;
    std::string m_sendPath;
    CBitmap m_bmpBack, m_bmpStatus;
    CFont m_fontStatus;
    bool m_bClient = false;
    ResModule* m_hResources = nullptr;
};
