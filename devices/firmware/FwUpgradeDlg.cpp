/*
 * Carries out the older recorder's upgrade in a dialog, sending one image for each acceptance by
 * the recorder. ScanUpgradeFolder must have filled the candidates before the dialog opens;
 * OnInitDialog then sends the first request, and the answers arrive as window messages in
 * WindowProc. An acceptance starts m_upload's worker, a verdict drops the image and asks again,
 * and an acceptance with nothing left ends the run. m_bRequested, m_bSending and m_bFinished
 * decide which messages still count. The ways out meet in Finish, which closes the dialog once the
 * worker has ended.
 */
#include "devices/firmware/FwUpgradeDlg.h"

#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kFwOldWidth = 567, kFwOldHeight = 188;
constexpr RECT kFwOldStatusRect{40, 116, 430, 140};
// The top 20 pixels act as the title bar for dragging, see OnNcHitTest.
constexpr RECT kFwOldDragBand{0, 0, 567, 20};
constexpr COLORREF kFwOldLabelBack = 0xB6B6B6;

// The order matters: OnInitDialog pairs these rows by position with its list of control members,
// and takes the Cancel rectangle from index 4.
constexpr DlgControl kFwOldControls[] = {
    {IDC_FW_TITLE, CtlClass::Static, {10, 3, 210, 20}, IDB_TITLE_LABEL, WS_VISIBLE},
    {IDC_FW_TITLE2, CtlClass::Static, {10, 3, 210, 20}, 0, 0},
    {IDC_FW_TITLE3, CtlClass::Static, {10, 3, 210, 20}, 0, 0},
    {IDC_FW_PROGRESS, CtlClass::Static, {40, 77, 450, 101}, 0, WS_VISIBLE},
    {IDC_FW_CANCEL, CtlClass::Button, {493, 161, 548, 185}, IDB_FW_CANCEL, WS_VISIBLE | BS_PUSHBUTTON},
    {IDC_FW_KIND, CtlClass::Static, {40, 50, 240, 66}, 0, WS_VISIBLE},
    {IDC_FW_SENT, CtlClass::Static, {250, 50, 330, 66}, 0, WS_VISIBLE | SS_RIGHT},
    {IDC_FW_SLASH, CtlClass::Static, {332, 50, 342, 66}, 0, WS_VISIBLE},
    {IDC_FW_SIZE, CtlClass::Static, {344, 50, 424, 66}, 0, WS_VISIBLE},
    {IDC_FW_PERCENT, CtlClass::Static, {460, 81, 490, 97}, 0, WS_VISIBLE | SS_RIGHT},
    {IDC_FW_PERCENT_SIGN, CtlClass::Static, {492, 81, 507, 97}, 0, WS_VISIBLE},
    {IDC_FW_SPARE, CtlClass::Static, {40, 145, 440, 161}, 0, 0},
};

CString FwOldNumber(std::uint64_t v) {
    CString s;
    s.Format("%llu", static_cast<unsigned long long>(v));
    return s;
}

}  // namespace

// The labels follow the kind numbers of the scan, where 0 is the boot loader and 4 the
// application. A kind out of range, such as the -1 of no current image, gives an empty text.
const char* FwKindLabel(int kind) {
    static const char* const kLabels[kFwKinds] = {"UBOOT", "FPGA ROM", "KERNEL", "RAMDISK", "APPLICATION"};
    return kind >= 0 && kind < kFwKinds ? kLabels[kind] : "";
}

CFwUpgradeDlg::CFwUpgradeDlg(CWnd* pMain, std::shared_ptr<IFwUpgradeHost> host, const OldFwRecorder& rec)
    : CDialog(IDD_FW_UPGRADE, pMain), m_pMain(pMain), m_host(std::move(host)), m_rec(rec) {}

CFwUpgradeDlg::~CFwUpgradeDlg() {
    // The worker was started with this window's handle, so it is stopped before the members go.
    m_upload.Stop();
    // After an ordinary end Finish has already unregistered the window; this serves a dialog
    // destroyed in another way while its window still exists.
    if (m_host && m_hWnd) m_host->UnregisterWindow(m_hWnd);
}

int CFwUpgradeDlg::ScanUpgradeFolder() {
    if (!m_host) return -1;
    // The names are kept because OnFwStart examines the chosen file again and must judge it by the
    // same list.
    m_expected = m_host->OldExpectedNames();
    return ScanOldUpgradeFolder(m_host->SaveRoot(), m_expected, m_rec, m_cand);
}

CString CFwUpgradeDlg::LabelText(UINT id) const {
    CString s;
    // A control that does not exist gives an empty text.
    if (const CWnd* w = const_cast<CFwUpgradeDlg*>(this)->GetDlgItem(static_cast<int>(id)))
        w->GetWindowText(s);
    return s;
}

BOOL CFwUpgradeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_FW_OLD_BG);
    m_bmpSending.LoadBitmap(IDB_FW_SENDING);
    m_bmpWriting.LoadBitmap(IDB_FW_WRITING);
    MoveWindow(0, 0, kFwOldWidth, kFwOldHeight);
    // The members are listed in the order of the table's rows; a row added or moved there needs
    // the same change here.
    CreateDlgControls(this, kFwOldControls,
                      {&m_title, &m_title2, &m_title3, &m_progress, &m_btnCancel, &m_kind, &m_sent, &m_slash,
                       &m_size, &m_percent, &m_percentSign, &m_spare},
                      SkinDlgControl);
    m_btnCancel.MoveWindow(&kFwOldControls[4].rect);
    // m_spare stays hidden until an image fails locally, when it shows that image's label with the
    // failure text.
    for (CWnd* w :
         {static_cast<CWnd*>(&m_title2), static_cast<CWnd*>(&m_title3), static_cast<CWnd*>(&m_spare)})
        w->ShowWindow(SW_HIDE);
    m_title.SetStyle(0x783C3C, 0x783C3C, 0x783C3C, FALSE, TRUE, 9, "Arial Bold");
    m_title.SetText(LoadResString(IDS_FIRMWARE_UPGRADE).c_str());
    m_kind.SetStyle("System", 10, FALSE, 0xFF0000, kFwOldLabelBack);
    for (CBlinkStatic* l : {&m_sent, &m_slash, &m_size, &m_percent, &m_percentSign, &m_spare})
        l->SetStyle("System", 10, FALSE, 0, kFwOldLabelBack);
    m_slash.SetWindowText("/");
    m_percentSign.SetWindowText("%");
    m_progress.SetBackBitmap(IDB_PERCENT_BACK);
    m_progress.SetBarBitmap(IDB_PERCENT_BAR);
    m_progress.SetRange(0, 100, FALSE);
    m_progress.SetPos(0);
    // Cancel is enabled only while an upload runs; OnFwStart turns it on.
    m_btnCancel.EnableButton(FALSE);
    CenterWindow();
    // The window is registered before the request goes out, so that the answer has a window to
    // reach.
    if (m_host) m_host->RegisterWindow(m_hWnd);
    m_nCurrentKind = -1;
    m_nSuccess = 0;
    // This comes last because a failed send ends the dialog at once through Report, which needs
    // the window and controls set up.
    SendUpdateRequest();
    return TRUE;
}

void CFwUpgradeDlg::SendUpdateRequest() {
    ProtocolHeader h = MakeFwUpdateRequest(0);
    DebugTrace("Send...FW_UPDATE_REQ...\n");
    // A request that cannot be sent is reported as a lost connection, and the return keeps
    // m_bRequested from being set after Finish has cleared it.
    if (!m_host || !m_host->SendPacket(h, nullptr, 0)) {
        Report(kFwFailureMessage, kFwFailureConnectionLost);
        return;
    }
    m_bRequested = true;
}

LRESULT CFwUpgradeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_FW_START:
            // One request is good for one start: OnFwStart clears m_bRequested, so a repeated or
            // unasked acceptance is ignored.
            if (m_bRequested && !m_bSending && !m_bFinished) OnFwStart();
            return 0;
        case WM_FW_WRITING:
            if (m_bSending) SetStatus(2);
            return 0;
        case WM_FW_IMAGE_NACK:
        case WM_FW_IMAGE_DONE_NACK:
            // A refusal does not end the run: the image is dropped and the next request is made.
            // Outside a send these messages have no image to refer to and are ignored.
            if (m_bSending) Verdict(false);
            return 0;
        case WM_FW_IMAGE_FAIL:
            if (m_bSending) Verdict(false);
            return 0;
        case WM_FW_IMAGE_DONE:
            if (m_bSending) Verdict(true);
            return 0;
        case WM_FW_WORKER_PROGRESS:
            // Progress posts can still be queued when their run is over, so one that does not
            // belong to the current run is dropped. wParam also carries the percentage, lParam the
            // bytes sent.
            if (m_upload.Current(wParam)) {
                const int pc = FwPostValue(wParam);
                m_sent.SetWindowText(FwOldNumber(static_cast<std::uint64_t>(lParam)));
                m_percent.SetWindowText(FwOldNumber(static_cast<std::uint64_t>(pc)));
                m_progress.SetPos(pc);
            }
            return 0;
        case WM_FW_WORKER_END:
            m_upload.OnEndPost(wParam, [this](FwUploadEnd end) { OnWorkerEnd(end); });
            return 0;
        case WM_CLOSE:
            // The connection's close: a run it cuts short fails with the connection's loss.
            if (!m_bFinished && (m_bSending || m_bRequested) && !(m_host && m_host->Connected()))
                Report(kFwFailureMessage, kFwFailureConnectionLost);
            // When the report above has already begun the closing, this second call returns at
            // once; otherwise the dialog closes without a report.
            Finish();
            return 0;
        default:
            return CDialog::WindowProc(message, wParam, lParam);
    }
}

// The recorder takes an image: the first candidate left, checked again; one that no longer reads as
// it did is dropped and the next goes under the same acceptance.
void CFwUpgradeDlg::OnFwStart() {
    m_bRequested = false;
    // The lowest kind goes first, so a boot loader is sent ahead of the other images.
    for (int k = 0; k < kFwKinds; ++k) {
        FwCandidate& c = m_cand[k];
        if (!c.present) continue;
        m_nCurrentKind = k;
        m_progress.SetPos(0);
        m_kind.SetWindowText(FwKindLabel(k));
        m_size.SetWindowText(FwOldNumber(c.size));
        m_sent.SetWindowText("");
        m_percent.SetWindowText("");
        const OldFwImageFacts now = ExamineOldImageFile(c.path, m_expected, m_rec);
        // Kind, time and size must all equal the scan's result, since the file may have been
        // replaced or edited while the dialog waited.
        if (now.kind != k || now.time != c.time || now.size != c.size) {
            DebugTrace("Firmware...%s changed since the scan\n", c.path.c_str());
            m_spare.SetWindowText(CString(FwKindLabel(k)) + " " + LoadResString(IDS_FW_FAILURE));
            m_spare.ShowWindow(SW_SHOW);
            DropCurrent();
            continue;
        }
        // Set before the worker starts, because the recorder's messages about this image are
        // ignored without it.
        m_bSending = true;
        SetStatus(1);
        m_btnCancel.EnableButton(TRUE);
        m_upload.Start(c.path, c.size, false, m_host, m_hWnd);
        return;
    }
    m_nCurrentKind = -1;
    // Reached when no candidate is left. One image written is enough for the success message with
    // reason 0; none written gives the failure message with reason 3.
    Report(m_nSuccess > 0 ? kFwSuccessMessage : kFwFailureMessage, m_nSuccess > 0 ? 0 : 3);
}

void CFwUpgradeDlg::OnWorkerEnd(FwUploadEnd end) {
    // The thread is joined before anything else, as the cases below may start the next upload on
    // the same m_upload.
    m_upload.Join();
    m_btnCancel.EnableButton(FALSE);
    switch (end) {
        case FwUploadEnd::Sent:
        case FwUploadEnd::Stopped:
            // m_bSending stays true here, otherwise the verdict that follows would be ignored in
            // WindowProc.
            return;  // the verdict comes from the recorder
        case FwUploadEnd::OpenFailed:
        case FwUploadEnd::ReadFailed:
            // Nothing more of it can go: the recorder still waits for an image, so the next one goes.
            m_spare.SetWindowText(CString(FwKindLabel(m_nCurrentKind)) + " " + LoadResString(IDS_FW_FAILURE));
            m_spare.ShowWindow(SW_SHOW);
            DropCurrent();
            // The state returns to that of an acceptance not yet used, and OnFwStart is called
            // directly: a new request would ask for something the recorder has already granted.
            m_bSending = false;
            m_bRequested = true;
            OnFwStart();
            return;
        case FwUploadEnd::SendFailed:
            m_bSending = false;
            Report(kFwFailureMessage, kFwFailureConnectionLost);
            return;
    }
}

void CFwUpgradeDlg::DropCurrent() {
    if (m_nCurrentKind < 0 || m_nCurrentKind >= kFwKinds) return;
    FwCandidate& c = m_cand[m_nCurrentKind];
    // OnFwStart passes over a candidate that is not present, so a dropped image is not tried again
    // in this run.
    c.present = false;
    c.size = 0;
    c.path.clear();
}

// Runs `then` once the worker has ended (see CFwUploadRun::After); Cancel goes while it waits.
void CFwUpgradeDlg::AfterWorker(std::function<void(FwUploadEnd)> then, bool closing) {
    if (m_upload.After(std::move(then), closing)) m_btnCancel.EnableButton(FALSE);
}

// Any verdict ends the run; the worker may still be in its last packet.
void CFwUpgradeDlg::Verdict(bool written) {
    // The verdict is kept by value because it may be handled later, after the worker's end has
    // been posted.
    AfterWorker([this, written](FwUploadEnd) { VerdictNow(written); }, false);
}

void CFwUpgradeDlg::VerdictNow(bool written) {
    // From here on the run's queued progress posts no longer count as current, so the final
    // figures are written by hand below.
    m_upload.Forget();
    // The run's last progress posts, now stale, may still be queued behind the verdict.
    if (m_nCurrentKind >= 0 && m_nCurrentKind < kFwKinds && m_cand[m_nCurrentKind].size > 0) {
        const std::uint64_t sent = m_upload.SentBytes();
        const int pc = FwProgressPercent(sent, m_cand[m_nCurrentKind].size);
        m_sent.SetWindowText(FwOldNumber(sent));
        m_percent.SetWindowText(FwOldNumber(static_cast<std::uint64_t>(pc)));
        m_progress.SetPos(pc);
    }
    m_bSending = false;
    if (written) {
        DebugTrace("index %d Succss...\n", m_nCurrentKind);
        // The texts are cleared after a success only; after a refusal the last figures stay
        // visible until the next image starts.
        for (CBlinkStatic* l : {&m_kind, &m_sent, &m_size, &m_percent, &m_spare}) l->SetWindowText("");
        ++m_nSuccess;
    }
    // Written or refused, the image is dropped, so the run always moves on. This must follow the
    // progress figures above, which still need its size.
    DropCurrent();
    SetStatus(0);
    m_btnCancel.EnableButton(FALSE);
    // Asked even when nothing is left, because the final report is made in OnFwStart. Two images
    // that are both sent thus take three requests, the third acceptance finding no candidate.
    SendUpdateRequest();
}

void CFwUpgradeDlg::OnCancelButton() {
    if (!m_upload.Running() && !m_bSending) return;
    // A cancelled run is reported as a failure with reason 4, even if earlier images were written.
    Report(kFwFailureMessage, 4);
}

BOOL CFwUpgradeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_FW_CANCEL) {
        // A click on the disabled button is still taken as handled but does nothing.
        if (m_btnCancel.IsButtonEnabled()) OnCancelButton();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The final report to the main window, then the dialog goes; both once the worker has ended.
void CFwUpgradeDlg::Report(UINT msg, WPARAM reason) {
    // Message and reason are captured by value, since the report may run long after this call has
    // returned.
    Finish([this, msg, reason] {
        if (m_host) m_host->PostMain(msg, reason, static_cast<LPARAM>(m_host->Slot()));
    });
}

// Every way out: a send in progress is waited for by the worker's posted end, not by the window's thread.
void CFwUpgradeDlg::Finish(std::function<void()> report) {
    // The first way out wins: while one waits for the worker, or after it is done, later calls are
    // dropped together with their reports, so the main window gets one at most.
    if (m_bFinished || m_upload.Closing()) return;
    // Cleared at once, so that recorder messages arriving during the wait start nothing and give
    // no verdict.
    m_bSending = m_bRequested = false;
    AfterWorker(
        [this, report = std::move(report)](FwUploadEnd) {
            // The order counts: the report uses the host, and the window is unregistered while its
            // handle is still valid, before EndDialog.
            if (report) report();
            m_bFinished = true;
            if (m_host && m_hWnd) m_host->UnregisterWindow(m_hWnd);
            EndDialog(IDCANCEL);
        },
        true);
}

BOOL CFwUpgradeDlg::PreTranslateMessage(MSG* pMsg) {
    // CDialog would turn Enter and Escape into its OK and Cancel commands and close the dialog
    // without passing through Finish.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return TRUE;
    // Alt+F4 is swallowed too, so the keyboard cannot close the window during an upload.
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CFwUpgradeDlg::SetStatus(int status) {
    m_nStatus = status;
    // Status 0 shows no picture, 1 the sending one and 2 the writing one. The TRUE asks for an
    // erase, which is needed because the picture is drawn in OnEraseBkgnd.
    if (IsWindow()) InvalidateRect(&kFwOldStatusRect, TRUE);
}

BOOL CFwUpgradeDlg::OnEraseBkgnd(CDC* pDC) {
    // The background is drawn first, so with status 0 it covers whatever picture stood there
    // before.
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kFwOldWidth, kFwOldHeight, FALSE, 0);
    if (m_nStatus == 1 || m_nStatus == 2)
        DrawSkinBitmap(pDC, m_nStatus == 1 ? m_bmpSending : m_bmpWriting, kFwOldStatusRect.left,
                       kFwOldStatusRect.top, kFwOldStatusRect.right, kFwOldStatusRect.bottom, FALSE, 0);
    // Tells Windows that the background is done; the default erase would paint over the pictures.
    return TRUE;
}

LRESULT CFwUpgradeDlg::OnNcHitTest(CPoint point) {
    // The default answer is passed along, so that SkinDragHitTest has it for points outside the
    // band.
    return SkinDragHitTest(this, point, kFwOldDragBand, CDialog::OnNcHitTest(point));
}
