// The older recorders' firmware upgrade: every candidate of the Upgrade folder in kind order, each one
// announced with FW_UPDATE_REQ, sent by the worker once the recorder accepts, and the next one asked
// for after the recorder's verdict; the main window reports the end.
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
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"
#include "ui/SkinStatics.h"

inline constexpr UINT IDD_FW_UPGRADE = 21502;
inline constexpr UINT IDC_FW_TITLE = 790;
inline constexpr UINT IDC_FW_TITLE2 = 791;
inline constexpr UINT IDC_FW_TITLE3 = 792;
inline constexpr UINT IDC_FW_PROGRESS = 21503;
inline constexpr UINT IDC_FW_KIND = 21504;
inline constexpr UINT IDC_FW_SENT = 21505;
inline constexpr UINT IDC_FW_SIZE = 21506;
inline constexpr UINT IDC_FW_PERCENT = 21507;
inline constexpr UINT IDC_FW_SPARE = 21508;
inline constexpr UINT IDC_FW_SLASH = 21509;
inline constexpr UINT IDC_FW_PERCENT_SIGN = 21510;
inline constexpr UINT IDC_FW_CANCEL = 21511;

// The end reports to the main window (lParam the slot): success, or failure with its reason (3 nothing
// written, 4 the user's stop, 5 the connection lost during the upgrade).
inline constexpr UINT kFwSuccessMessage = 0x047F;
inline constexpr UINT kFwFailureMessage = 0x0480;
inline constexpr WPARAM kFwFailureConnectionLost = 5;

// The labels of the older kinds: "UBOOT", "FPGA ROM", "KERNEL", "RAMDISK", "APPLICATION".
const char* FwKindLabel(int kind);

// What the log-list answer told of the recorder's images, kept until the main window scans.
class CFwOldCheck final : public IOldFwUpgradeDlg {
public:
    void SetRecorderVersions(const BYTE* data, int length) override {
        m_rec.SetRecorderVersions(data, length);
    }
    void SetBootBanner(const char* text, int length) override { m_rec.SetBootBanner(text, length); }
    const OldFwRecorder& Recorder() const { return m_rec; }

private:
    OldFwRecorder m_rec;
};

class CFwUpgradeDlg : public CDialog, public CSkinPainter, public CFwRunState {
public:
    CFwUpgradeDlg(CWnd* pMain, std::shared_ptr<IFwUpgradeHost> host, const OldFwRecorder& rec);
    ~CFwUpgradeDlg() override;

    // The first kind with a candidate, 5 for none, -1 when the folder cannot be listed.
    int ScanUpgradeFolder();

    const FwCandidate& Candidate(int kind) const { return m_cand[kind]; }
    int CurrentKind() const { return m_nCurrentKind; }
    int StatusPicture() const { return m_nStatus; }
    CString LabelText(UINT id) const;

    CSkinLabel m_title, m_title2, m_title3;
    CPercentBar m_progress;
    CStripButton m_btnCancel;
    CBlinkStatic m_kind, m_sent, m_slash, m_size, m_percent, m_percentSign, m_spare;

    void OnCancelButton();

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    void SendUpdateRequest();
    void OnFwStart();
    void DropCurrent();
    void Verdict(bool written);
    void VerdictNow(bool written);
    void OnWorkerEnd(FwUploadEnd end);
    void SetStatus(int status);
    void Report(UINT msg, WPARAM reason);
    void Finish(std::function<void()> report = nullptr);
    void AfterWorker(std::function<void(FwUploadEnd)> then, bool closing);

    CWnd* m_pMain;
    std::shared_ptr<IFwUpgradeHost> m_host;
    OldFwRecorder m_rec;
    std::vector<std::string> m_expected;
    FwCandidate m_cand[kFwKinds];
    int m_nCurrentKind = -1;
    int m_nStatus = 0;
    bool m_bRequested = false;  // FW_UPDATE_REQ went out, its answer is awaited
    bool m_bSending = false;    // an image is on its way or awaits its verdict
    CBitmap m_bmpBack, m_bmpSending, m_bmpWriting;
};
