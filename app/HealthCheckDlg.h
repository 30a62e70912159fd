// The health check window: one row per registered site with its connection, transfer rate, disks,
// video loss, camera and recording state, firmware and last connection event. Modeless and resizable;
// connected sites are asked for their status when the table is built and their rows fill in as the
// answers and the rate measurements arrive. What it needs of the program is IHealthCheckHost.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "app/HealthCheckListCtrl.h"
#include "app/HealthCheckRows.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_HEALTH_CHECK = 19977;
inline constexpr UINT IDC_HEALTH_LIST = 914;
inline constexpr UINT IDC_HEALTH_TITLE = 790;
inline constexpr UINT IDC_HEALTH_STATUS = 791;
inline constexpr UINT IDC_HEALTH_CLOSE = 1, IDC_HEALTH_RELOAD = 2, IDC_HEALTH_FULL = 3;
inline constexpr UINT_PTR kHealthRebuildTimer = 1, kHealthRebuildMs = 200;
// A status request still unanswered this long is asked again.
inline constexpr DWORD kHealthStatusRetryMs = 10000;
// A request dropped unsent (the recorder's socket was busy) is asked again this often, a few times.
inline constexpr UINT_PTR kHealthResendTimer = 2, kHealthResendMs = 1000;
inline constexpr int kHealthResendTries = 5;

class IHealthCheckHost {
public:
    virtual ~IHealthCheckHost() = default;
    virtual std::vector<HealthSite> Sites() const = 0;
    virtual std::vector<HealthConn> Connections() const = 0;
    // event.log through its own read.
    virtual void ReadConnectionEvents(std::vector<ConnEventRecord>& records) = 0;
    virtual int DateFormat() const = 0;
    // WM_START_RATE_THREAD and WM_REQUEST_STATUS to the main window, posted.
    virtual void StartRateThread(int slot) = 0;
    virtual void RequestStatus(int slot, DWORD gen) = 0;
    virtual void StopRateThreads() = 0;
    // The texts of the connection in `slot` while it is still generation `gen`; false otherwise.
    virtual bool ConnTexts(int slot, DWORD gen, HealthConnTexts* out) const = 0;
    virtual DWORD LastTime() const = 0;  // HealthCheck\LastTime, 0 when missing
    virtual void SetLastTime(DWORD t) = 0;
    virtual void Register(HWND hWnd) = 0;  // PostTarget::HealthCheck
    virtual void Unregister(HWND hWnd) = 0;
    virtual RECT MonitorRect() const = 0;  // the program's current monitor
    virtual std::vector<RECT> WorkAreas() const = 0;
    virtual DWORD Now() const = 0;  // UTC seconds
    virtual DWORD TickMs() const = 0;
};

class CHealthCheckDlg : public CDialog, public CSkinPainter, private IHealthListOwner {
public:
    // onGone runs once the window is destroyed, just before the object deletes itself.
    CHealthCheckDlg(CWnd* pMain, IHealthCheckHost& host, std::function<void()> onGone);
    BOOL Create();

    void Reload();
    void OnFull();
    void CloseWindow();
    // A burst of state changes makes one rebuild.
    void ScheduleRebuild();
    void OnTransferRate(int slot);
    void OnStatusUpdated(int slot, bool refused);
    void OnRequestDropped(int slot);
    void Layout();

    const std::vector<HealthRow>& Rows() const { return m_rows; }
    int Rebuilds() const { return m_nRebuilds; }
    CHealthCheckListCtrl m_list;
    CSkinLabel m_lblTitle, m_lblStatus;
    CSkinButton m_btnClose, m_btnReload, m_btnFull;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnExitSizeMove() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void SetCell(int row, int column, const CString& text);
    bool RowConnected(int row) const override;
    std::vector<CString> CellEntries(int row, int column) const override;
    void CellChosen(int row, int column, const CString& text) override;

    CWnd* m_pMain;
    IHealthCheckHost& m_host;
    std::function<void()> m_onGone;
    std::vector<HealthRow> m_rows;
    // Status requests still out: slot to (generation, tick asked).
    std::map<int, std::pair<DWORD, DWORD>> m_asked;
    // Dropped requests to ask again: slot to (generation, tries left).
    std::map<int, std::pair<DWORD, int>> m_resend;
    CBitmap m_bmpFrame[9];
    int m_nRebuilds = 0;
    bool m_bRebuildPending = false;
    bool m_bClosing = false;
};
