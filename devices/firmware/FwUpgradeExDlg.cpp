/*
 * Runs the upgrade as a chain of window messages on the user-interface thread. StartNextImage
 * announces one ticked image, the recorder's acceptance reaches WindowProc and starts the upload,
 * and the verdict fills the row's result and calls StartNextImage again, until no row is left and
 * EndRun resets the buttons. m_nCurrentRow, m_bAnnounced and m_bAccepted say where the chain
 * stands, and handlers drop messages that don't fit them. Whatever has to follow the worker's end
 * goes through AfterWorker. The folder scan has to come before the window is built, because
 * LayoutRows reads m_rec and m_cand.
 */
#include "devices/firmware/FwUpgradeExDlg.h"

#include <array>
#include <cstring>
#include <optional>

#include "platform/base/DebugTrace.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/ui/DlgControls.h"
#include "protocol/ConnMessages.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"
#include "ui/SkinDlgControl.h"

namespace {

constexpr int kFwExWidth = 398, kFwExHeight = 222;
constexpr RECT kFwExStatusRect{19, 155, 361, 177};
// A COLORREF holds blue in its high byte, so 0x783C3C is a dark blue: red 0x3C, green 0x3C, blue
// 0x78.
constexpr COLORREF kFwExText = 0x783C3C;
constexpr COLORREF kFwExCaption[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFF00, 0xA6A6A6};
constexpr int kFwExBarHeight = 18;  // the percent bar's strips

// Row 0 starts at 19 and row 5 at 19 + 23 * 5 = 134; its bar, 18 high, ends at 152, just above the
// status strip at 155.
constexpr int FwExRowY(int r) {
    return 19 + 23 * r;
}

// Buttons, then per row its box, name, bar and result.
constexpr auto kFwExControls = [] {
    // Row r takes the entries 3 + 4r to 6 + 4r, so row 2 starts at 11. OnInitDialog fills its
    // window array by the same indices; a change of order here must be made there too.
    std::array<DlgControl, 3 + 4 * kFwExRows> t{};
    t[0] = {
        IDC_FWEX_START, CtlClass::Button, {220, 187, 306, 214}, IDB_FW_BUTTON, WS_VISIBLE | BS_PUSHBUTTON};
    // Stop shares Start's rectangle and is created hidden; the code shows one of the two at a
    // time.
    t[1] = {IDC_FWEX_STOP, CtlClass::Button, {220, 187, 306, 214}, IDB_FW_BUTTON, BS_PUSHBUTTON};
    t[2] = {
        IDC_FWEX_CLOSE, CtlClass::Button, {306, 187, 392, 214}, IDB_FW_BUTTON, WS_VISIBLE | BS_PUSHBUTTON};
    for (int r = 0; r < kFwExRows; ++r) {
        const int y = FwExRowY(r);
        const UINT u = static_cast<UINT>(r);
        t[3 + 4 * r] = {
            IDC_FWEX_CHECK0 + u, CtlClass::Button, {18, y - 1, 33, y + 14}, 0, WS_VISIBLE | BS_AUTOCHECKBOX};
        t[4 + 4 * r] = {
            IDC_FWEX_NAME0 + u, CtlClass::Static, {38, y, 116, y + 14}, IDB_VALUE_LABEL, WS_VISIBLE};
        t[5 + 4 * r] = {
            IDC_FWEX_PROGRESS0 + u, CtlClass::Static, {94, y, 234, y + kFwExBarHeight}, 0, WS_VISIBLE};
        t[6 + 4 * r] = {
            IDC_FWEX_RESULT0 + u, CtlClass::Static, {243, y, 375, y + 14}, IDB_VALUE_LABEL, WS_VISIBLE};
    }
    return t;
}();

bool FwExIsThreeRowFamily(int family) {
    return family == MF_VX3020 || family == MF_VX3020N || family == MF_TW7000;
}

}  // namespace

// N2150 is handled before the range test, so its place in the family numbering doesn't matter. The
// range test itself relies on the numeric order of the MF_ constants.
FwRowPlan PlanFwRows(int family, bool playerRow) {
    FwRowPlan p;
    static constexpr UINT kWithPlayer[kFwExRows] = {IDS_FW_BOOT,   IDS_FW_OS,  IDS_FW_CLIENT,
                                                    IDS_FW_PLAYER, IDS_FW_APP, IDS_FW_DATA};
    // Without the player row, application and data move up by one, and the 0 leaves row 5 without
    // a name.
    static constexpr UINT kWithout[kFwExRows] = {IDS_FW_BOOT, IDS_FW_OS,   IDS_FW_CLIENT,
                                                 IDS_FW_APP,  IDS_FW_DATA, 0};
    if (family == MF_N2150) {
        p.shown = p.sendCount = 3;
        p.literal[0] = "System";
        p.literal[1] = "Client";
        p.literal[2] = "Boot";
        return p;
    }
    if (family == MF_S5030 || family < MF_K7000 || family > MF_TW7000) {
        p.laidOut = false;
        return p;
    }
    // A P6000 gets the five-row layout even when playerRow is set; FwRowType makes the same
    // exception, so names and types stay in step.
    const bool player = playerRow && family != MF_P6000;
    std::memcpy(p.nameId, player ? kWithPlayer : kWithout, sizeof p.nameId);
    p.sendCount = player ? 6 : 5;
    // The three-row families show fewer rows than a run covers: a VX3020 without the player row
    // has shown 3 and sendCount 5.
    p.shown = FwExIsThreeRowFamily(family) ? 3 : p.sendCount;
    return p;
}

// For N2150 a row outside 0 to 2 gives -1, which LayoutRows takes as "no image for this row".
int FwRowType(int family, bool playerRow, int row) {
    if (family == MF_N2150) return row >= 0 && row <= 2 ? row : -1;
    return GetIdxToType(
        playerRow && family != MF_P6000 ? FwRowLayout::WithPlayer : FwRowLayout::WithoutPlayer, row);
}

// With 0 the refusal still counts as a verdict: SetRowResult then clears the row's text.
UINT FwUpdateNackTextId(int code) {
    switch (code) {
        case 1:
            return IDS_SYSTEM_ERROR;
        case 17:
            return IDS_FW_VERSION_MISMATCH;
        case 18:
            return IDS_FW_OLD_VERSION;
        default:
            return 0;
    }
}

CFwUpgradeExDlg::CFwUpgradeExDlg(CWnd* pMain, FwHostFactory makeHost, int alpha)
    : CDialog(IDD_FW_UPGRADE_EX, pMain),
      m_pMain(pMain),
      m_makeHost(std::move(makeHost)),
      m_nAlpha(static_cast<BYTE>(alpha)) {}

// The upload is stopped while m_host is still held. The window is unregistered here only if it
// still exists; Finish has its own unregistering before EndDialog.
CFwUpgradeExDlg::~CFwUpgradeExDlg() {
    m_upload.Stop();
    if (m_host && m_hWnd) m_host->UnregisterWindow(m_hWnd);
}

// Without a factory the host is null, and ScanUpgradeFolder then returns 0.
void CFwUpgradeExDlg::SetSlot(int slot) {
    m_nSlot = slot;
    m_host = m_makeHost ? m_makeHost(slot) : nullptr;
}

void CFwUpgradeExDlg::SetClientForm(std::shared_ptr<IFwUpgradeHost> host, HRESMODULE resources) {
    m_bClient = true;
    m_hResources = resources;
    m_host = std::move(host);
}

// Returns 0 without a slot (unless this is the client's form), without a host, or when the
// recorder can't be read. Otherwise it leaves the recorder in m_rec and the images found in m_cand
// for the rows and the run.
int CFwUpgradeExDlg::ScanUpgradeFolder() {
    if ((m_nSlot < 0 && !m_bClient) || !m_host || !m_host->ReadNewRecorder(&m_rec)) return 0;
    // The client's one recorder is read as a P6000, which never has the player row.
    if (m_bClient) m_rec.family = MF_P6000;
    return ::ScanNewUpgradeFolder(m_host->SaveRoot(), m_rec, m_cand);
}

BOOL CFwUpgradeExDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The client's pictures and texts come from its own resource module while the window is built.
    std::optional<CResModuleScope> resources;
    // For the client's form the scope lasts until this function returns, so it also covers the
    // texts LayoutRows loads.
    if (m_bClient) resources.emplace(m_hResources);
    m_bmpBack.LoadBitmap(IDB_FW_EX_BG);
    m_bmpStatus.LoadBitmap(IDB_FW_STATUS_STRIP);
    // The size is in tenths of a point: 90 is 9 points.
    m_fontStatus.CreatePointFont(90, "Arial Bold");
    MoveWindow(0, 0, kFwExWidth, kFwExHeight);
    // The same order as kFwExControls: the three buttons here, the rows' windows in the loop.
    std::array<CWnd*, kFwExControls.size()> controls{&m_btnStart, &m_btnStop, &m_btnClose};
    for (int r = 0; r < kFwExRows; ++r) {
        controls[3 + 4 * r] = &m_check[r];
        controls[4 + 4 * r] = &m_name[r];
        controls[5 + 4 * r] = &m_progress[r];
        controls[6 + 4 * r] = &m_result[r];
    }
    // The controls must exist before LayoutRows, which styles, ticks and shows them.
    CreateDlgControls(this, kFwExControls, controls, SkinDlgControl);
    LayoutRows();
    CenterWindow();
    SetWindowAlpha(m_hWnd, m_nAlpha);
    if (m_host) m_host->RegisterWindow(m_hWnd);
    return TRUE;
}

void CFwUpgradeExDlg::LayoutRows() {
    const UINT captions[3] = {IDS_START, IDS_STOP, IDS_CLOSE};
    CSkinTextButton* buttons[3] = {&m_btnStart, &m_btnStop, &m_btnClose};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->MoveWindow(&kFwExControls[i].rect);
        buttons[i]->SetCaptionFont(9, 0, 700, "Arial Bold");
        // Copies all four caption colours at once, so m_crCaption must hold as many as
        // kFwExCaption.
        std::memcpy(buttons[i]->m_crCaption, kFwExCaption, sizeof kFwExCaption);
        buttons[i]->SetCaption(0, LoadResString(captions[i]), TRUE);
    }
    m_btnStart.ShowButton(TRUE);
    // Start is disabled until the loop below finds a row with an image.
    m_btnStart.EnableButton(FALSE);
    m_btnStop.ShowButton(FALSE);
    const FwRowPlan plan = PlanFwRows(m_rec.family, m_cand.playerRow);
    // The number of rows a run covers: 3 for N2150, 6 with the player row, else 5. StartNextImage
    // and EndRun work it out the same way, so the three must change together.
    const int bound = m_rec.family == MF_N2150 ? 3 : m_cand.playerRow ? 6 : 5;
    for (int r = 0; r < kFwExRows; ++r) {
        m_check[r].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0,
                           0);
        m_name[r].SetStyle(kFwExText, kFwExText, kFwExText, FALSE, TRUE, 9, "Arial Bold");
        m_result[r].SetStyle(kFwExText, kFwExText, kFwExText, FALSE, TRUE, 9, "Arial Bold");
        m_progress[r].SetBackBitmap(IDB_PERCENT_BACK);
        m_progress[r].SetBarBitmap(IDB_PERCENT_BAR);
        m_progress[r].SetRange(0, 100, FALSE);
        m_progress[r].SetPos(0);
        if (plan.literal[r])
            m_name[r].SetText(plan.literal[r]);
        else if (plan.nameId[r])
            m_name[r].SetText(LoadResString(plan.nameId[r]).c_str());
        // The slot's image must also carry the type this row sends; a present file of another type
        // leaves the row unticked and disabled.
        const int type = FwRowType(m_rec.family, m_cand.playerRow, r);
        const bool have =
            r < bound && type >= 0 && m_cand.slot[r].present && m_cand.slot[r].desc.type == type;
        m_check[r].SetCheck(have ? BST_CHECKED : BST_UNCHECKED);
        m_check[r].EnableWindow(have);
        m_result[r].SetText("");
        if (have) {
            m_btnStart.EnableButton(TRUE);
            m_progress[r].SetTextMode(TRUE, kFwExText);
        }
        // Hiding a row doesn't untick it: an image in a hidden row within the bound is still sent.
        const bool visible = plan.laidOut && r < plan.shown;
        for (CWnd* w : {static_cast<CWnd*>(&m_check[r]), static_cast<CWnd*>(&m_name[r]),
                        static_cast<CWnd*>(&m_progress[r]), static_cast<CWnd*>(&m_result[r])})
            w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
}

CString CFwUpgradeExDlg::RowResult(int row) const {
    if (row < 0 || row >= kFwExRows || !m_result[row].IsWindow()) return {};
    CString s;
    m_result[row].GetWindowText(s);
    return s;
}

// A box counts only when ticked and enabled, so with no such box Start is disabled.
void CFwUpgradeExDlg::UpdateStartButton() {
    int ticked = 0;
    for (int r = 0; r < kFwExRows; ++r)
        ticked += m_check[r].GetCheck() == BST_CHECKED && m_check[r].IsWindowEnabled();
    m_btnStart.ShowButton(TRUE);
    m_btnStart.EnableButton(ticked > 0);
}

LRESULT CFwUpgradeExDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int row = m_nCurrentRow;
    switch (message) {
        case WM_FW_UPDATE_ACK:
            DebugTrace("WM_FW_UPDATE_ACK\n");
            // Answers while nothing was announced, or while an image is still going out, are stray.
            if (!m_bAnnounced || m_bAccepted || m_bFinished || m_upload.Closing()) return 0;
            // Set before the size check, so a second acceptance of the same image is dropped by
            // the test above.
            m_bAccepted = true;
            if (m_nSendSize == 0) {
                Verdict(row, IDS_FW_FAILURE, false);
                return 0;
            }
            // While the image goes out, the choice of rows is frozen and Stop is the button to
            // use; EndRun enables Close and the remaining boxes again.
            m_btnClose.EnableButton(FALSE);
            for (CSkinCheckButton& c : m_check) c.EnableWindow(FALSE);
            m_btnStop.EnableButton(TRUE);
            SetStatus(1);
            m_upload.Start(m_sendPath, m_nSendSize, m_rec.family == MF_N2150, m_host, m_hWnd);
            return 0;
        // The code comes in wParam: 17 shows the version mismatch text, while a code without a
        // text is logged and clears the row. Either way the run goes on with the next ticked row.
        case WM_FW_UPDATE_NACK: {
            DebugTrace("WM_FW_UPDATE_NACK\n");
            if (!m_bAnnounced) return 0;
            const UINT text = FwUpdateNackTextId(static_cast<int>(wParam));
            if (!text) DebugTrace("RecvFn_FwUpdateNack... %d\n", static_cast<int>(wParam));
            Verdict(row, text, false);
            return 0;
        }
        // Not yet a verdict: the strip changes to the upgrading text and the row waits for
        // WM_FW_UPDATE_DONE or WM_FW_UPDATE_FAIL.
        case WM_FW_DATA_RX_DONE:
            DebugTrace("WM_FW_DATA_RX_DONE\n");
            if (m_bAnnounced) SetStatus(3);
            return 0;
        case WM_FW_DATA_RX_FAIL:
            DebugTrace("WM_FW_DATA_RX_FAIL\n");
            if (m_bAnnounced) Verdict(row, IDS_FW_FAILURE, false);
            return 0;
        // The one message that counts as a success, which OnCloseButton later reports.
        case WM_FW_UPDATE_DONE:
            DebugTrace("WM_FW_UPDATE_DONE\n");
            if (m_bAnnounced) Verdict(row, IDS_FW_SUCCESS, true);
            return 0;
        case WM_FW_UPDATE_FAIL:
            DebugTrace("WM_FW_UPDATE_FAIL\n");
            if (m_bAnnounced) Verdict(row, IDS_FW_FAILURE, false);
            return 0;
        case WM_FW_WORKER_PROGRESS:
            // wParam holds the run's number above its low eight bits, so a post left from an
            // earlier run doesn't move this row's bar.
            if (m_upload.Current(wParam) && row >= 0 && row < kFwExRows)
                m_progress[row].SetPos(FwPostValue(wParam));
            return 0;
        case WM_FW_WORKER_END:
            m_upload.OnEndPost(wParam, [this](FwUploadEnd end) { OnWorkerEnd(end); });
            return 0;
        case WM_CLOSE:
            // The connection's close (Alt+F4 never gets here): the run ends with its error shown, and
            // the user closes the window.
            OnConnectionClosed();
            return 0;
        default:
            return CDialog::WindowProc(message, wParam, lParam);
    }
}

BOOL CFwUpgradeExDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        if (id == IDC_FWEX_START) return OnStart(), TRUE;
        if (id == IDC_FWEX_STOP) return OnStop(), TRUE;
        if (id == IDC_FWEX_CLOSE) return OnCloseButton(), TRUE;
        if (id >= IDC_FWEX_CHECK0 && id < IDC_FWEX_CHECK0 + kFwExRows) {
            // The base class handles the click before the ticks are counted.
            CDialog::OnCommand(wParam, lParam);
            UpdateStartButton();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// An announced image still awaits its answer even when no worker runs, so both are checked before
// a new run.
void CFwUpgradeExDlg::OnStart() {
    if (m_upload.Running() || m_bAnnounced) return;
    StartNextImage();
}

// Looks for the next ticked image from the current row on, announces it and returns; the
// recorder's answer carries the run on. Called by OnStart and after each verdict. A file that
// fails its check marks its row failed and the search continues.
void CFwUpgradeExDlg::StartNextImage() {
    m_bAnnounced = false;
    m_bAccepted = false;
    m_upload.Join();
    const int rows = m_rec.family == MF_N2150 ? 3 : m_cand.playerRow ? 6 : 5;
    for (int r = m_nCurrentRow; r < rows; ++r) {
        FwImageSlot& s = m_cand.slot[r];
        if (!s.present || m_check[r].GetCheck() != BST_CHECKED) continue;
        m_nCurrentRow = r;
        // Cleared before anything is sent, so each image is tried once per scan, whatever its
        // outcome. It also makes the search pass over the row just finished, since the loop starts
        // at that row again.
        s.present = false;
        // The file is read again: one changed since the scan must still be this row's image.
        FwImageDescriptor now;
        std::error_code ec;
        // The error_code form reports a missing file through ec instead of throwing; ec is tested
        // with the other conditions below.
        const std::uint64_t size = std::filesystem::file_size(s.path, ec);
        if (ExamineNewImageFile(s.path, m_rec, &now) != r ||
            std::memcmp(&now.name, &s.desc.name, sizeof now.name) != 0 || now.time != s.desc.time ||
            now.type != s.desc.type || ec || size == 0) {
            DebugTrace("Firmware...%s changed since the scan\n", s.path.c_str());
            SetRowResult(r, IDS_FW_FAILURE);
            continue;
        }
        m_sendPath = s.path;
        m_nSendSize = size;
        m_btnStart.ShowButton(FALSE);
        m_btnStop.ShowButton(TRUE);
        m_btnStop.EnableButton(TRUE);
        m_progress[r].SetPos(0);
        std::uint8_t d[FwImageDescriptor::kSize];
        // The descriptor goes out in the byte form Write gives it, not as the struct's memory.
        s.desc.Write(d);
        ProtocolHeader h = MakeFwUpdateRequest(static_cast<int>(sizeof d));
        // The name field may be full without a terminating zero, so strnlen limits the length.
        const char* name = reinterpret_cast<const char*>(s.desc.name);
        DebugTrace("Send...FW_UPDATE_REQ... %s\n",
                   std::string(name, strnlen(name, sizeof s.desc.name)).c_str());
        if (!m_host || !m_host->SendPacket(h, d, static_cast<int>(sizeof d))) {
            // The connection has gone: nothing more can be sent.
            SetRowResult(r, IDS_FW_FAILURE);
            EndRun();
            return;
        }
        // Set only after the request went out; until then the recorder's answers are ignored.
        m_bAnnounced = true;
        return;
    }
    EndRun();
}

// Puts the window back to its idle state. Start stays disabled until a click on a box runs
// UpdateStartButton.
void CFwUpgradeExDlg::EndRun() {
    m_bAnnounced = false;
    SetStatus(0);
    m_btnStart.ShowButton(TRUE);
    m_btnStart.EnableButton(FALSE);
    m_btnStop.ShowButton(FALSE);
    m_btnClose.EnableButton(TRUE);
    const int rows = m_rec.family == MF_N2150 ? 3 : m_cand.playerRow ? 6 : 5;
    // Rows already tried have lost their present flag and stay disabled; only untried images can
    // be chosen again.
    for (int r = 0; r < rows; ++r)
        if (m_cand.slot[r].present) m_check[r].EnableWindow(TRUE);
    // The next run searches from the top row again.
    m_nCurrentRow = 0;
}

// Runs `then` once the worker has ended (see CFwUploadRun::After); Stop and Close go while it waits.
void CFwUpgradeExDlg::AfterWorker(std::function<void(FwUploadEnd)> then, bool closing) {
    if (!m_upload.After(std::move(then), closing)) return;
    m_btnStop.EnableButton(FALSE);
    m_btnClose.EnableButton(FALSE);
}

// A verdict on the current row: its text, the worker stopped, the next ticked row.
void CFwUpgradeExDlg::Verdict(int row, UINT textId, bool success) {
    // The row and text are captured by value, because the lambda may run long after this call has
    // returned.
    AfterWorker([this, row, textId, success](FwUploadEnd) { VerdictNow(row, textId, success); }, false);
}

void CFwUpgradeExDlg::VerdictNow(int row, UINT textId, bool success) {
    m_upload.Forget();
    // The run's last progress posts, now stale, may still be queued behind the verdict.
    if (m_bAccepted && row >= 0 && row < kFwExRows)
        m_progress[row].SetPos(FwProgressPercent(m_upload.SentBytes(), m_nSendSize));
    SetRowResult(row, textId);
    SetStatus(0);
    // Failures don't break the chain: StartNextImage follows either way, and only this count
    // differs.
    if (success) ++m_nSuccess;
    StartNextImage();
}

// A failure to open or read concerns one file, so Verdict goes on to the next row. A failed send
// means the connection is of no more use, so the whole run ends.
void CFwUpgradeExDlg::OnWorkerEnd(FwUploadEnd end) {
    m_upload.Join();
    m_btnStop.EnableButton(FALSE);
    // The row's verdict or the run's end may have come first; then nothing is left to decide.
    if (!m_bAnnounced) return;
    switch (end) {
        case FwUploadEnd::Sent:
        case FwUploadEnd::Stopped:
            return;  // the recorder's answer, or Close, comes next
        case FwUploadEnd::OpenFailed:
        case FwUploadEnd::ReadFailed:
            Verdict(m_nCurrentRow, IDS_FW_FAILURE, false);
            return;
        case FwUploadEnd::SendFailed:
            SetRowResult(m_nCurrentRow, IDS_FW_FAILURE);
            EndRun();
            return;
    }
}

// Marks the current row as failed only if its image was still awaiting a verdict, then ends the
// run but leaves the window open.
void CFwUpgradeExDlg::OnConnectionClosed() {
    AfterWorker(
        [this](FwUploadEnd) {
            m_upload.Forget();
            if (m_bAnnounced) SetRowResult(m_nCurrentRow, IDS_FW_FAILURE);
            EndRun();
        },
        false);
}

// The stop shows at once; Close comes back once the worker has ended after its current packet.
void CFwUpgradeExDlg::OnStop() {
    if (m_upload.Closing()) return;
    SetRowResult(m_nCurrentRow, IDS_FW_STOPPED);
    SetStatus(0);
    AfterWorker(
        [this](FwUploadEnd end) {
            m_btnClose.EnableButton(TRUE);
            // The worker may have ended by itself before the stop took effect; that end is then
            // handled as usual. After a real stop m_bAnnounced stays set, so a late answer from
            // the recorder still counts as the row's verdict.
            if (end != FwUploadEnd::Stopped) OnWorkerEnd(end);
        },
        false);
}

// Posts a notice only if at least one image succeeded. Both forms report event 8, sub-code 5: the
// client's constant 0x80005 packs them as high and low word, the other adds the slot.
void CFwUpgradeExDlg::OnCloseButton() {
    if (m_nSuccess > 0 && m_host && m_bClient)
        m_host->PostMain(kFwClientNoticeMessage, reinterpret_cast<WPARAM>(this), kFwClientRebootOffer);
    else if (m_nSuccess > 0 && m_host)
        m_host->PostMain(WM_ERROR_NOTICE,
                         reinterpret_cast<WPARAM>(m_pMain ? m_pMain->GetSafeHwnd() : nullptr),
                         NoticeParam(m_nSlot, 8, 5));
    Finish(IDCANCEL);
}

void CFwUpgradeExDlg::OnCancel() {
    Finish(IDCANCEL);
}

// Every way out: the worker ends before the window goes; a send in progress is waited for by its posted
// end, not by the window's thread.
void CFwUpgradeExDlg::Finish(int result) {
    // EndDialog must run once, so a later call does nothing.
    if (m_bFinished) return;
    AfterWorker(
        [this, result](FwUploadEnd) {
            m_bFinished = true;
            m_bAnnounced = false;
            // Unregistered while the handle is still valid, before the dialog ends.
            if (m_host && m_hWnd) m_host->UnregisterWindow(m_hWnd);
            EndDialog(result);
        },
        true);
}

// Swallows Alt+F4, which would otherwise produce a WM_CLOSE that WindowProc takes for a lost
// connection.
BOOL CFwUpgradeExDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Text id 0 clears the result; a row out of range or a window not yet created is ignored.
void CFwUpgradeExDlg::SetRowResult(int row, UINT textId) {
    if (row < 0 || row >= kFwExRows || !m_result[row].IsWindow()) return;
    m_result[row].SetText(textId ? LoadResString(textId).c_str() : "");
}

// 1 shows the transferring text, 3 the upgrading text, and 0 leaves the strip empty. Only the
// strip is repainted.
void CFwUpgradeExDlg::SetStatus(int status) {
    m_nStatus = status;
    if (IsWindow()) InvalidateRect(&kFwExStatusRect, TRUE);
}

BOOL CFwUpgradeExDlg::OnEraseBkgnd(CDC* pDC) {
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, kFwExWidth, kFwExHeight, FALSE, 0);
    DrawSkinBitmap(pDC, m_bmpStatus, kFwExStatusRect.left, kFwExStatusRect.top, kFwExStatusRect.right,
                   kFwExStatusRect.bottom, FALSE, 0);
    if (m_nStatus == 1 || m_nStatus == 3) {
        CFont* old = pDC->SelectObject(&m_fontStatus);
        pDC->SetBkMode(TRANSPARENT);
        // White while transferring, yellow while upgrading: 0x00FFFF is full red and green without
        // blue.
        pDC->SetTextColor(m_nStatus == 1 ? 0xFFFFFF : 0x00FFFF);
        CRect rc(kFwExStatusRect);
        pDC->DrawText(LoadResString(m_nStatus == 1 ? IDS_FW_TRANSFERRING : IDS_FW_UPGRADING), &rc,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The old font goes back so that m_fontStatus isn't left selected in a device context it
        // may not outlive.
        pDC->SelectObject(old);
    }
    // TRUE tells Windows the background is done, so it doesn't paint over the pictures.
    return TRUE;
}

LRESULT CFwUpgradeExDlg::OnNcHitTest(CPoint point) {
    return SkinDragHitTest(this, point, CRect(0, 0, kFwExWidth, kFwExHeight), CDialog::OnNcHitTest(point));
}
