// Firmware: the newer generation's dialog opened from the site tree, the older one's check started
// through the log list, and the recorder's answers handed to the dialog of the connection's generation.
#include <memory>

#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/DeviceWindows.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

namespace {
constexpr int kFirmwareRight = 1;  // rights row of the firmware upgrade
}

void CDvrConnection::OpenFirmwareUpgrade() {
    if (m_host.IsRemoteSetupActive()) return;
    if (m_nGeneration == 0) {
        m_bSystemMessageRequest = 0;  // the answer goes to the firmware check
        m_FragmentTable.Clear();
        ProtocolHeader h = ProtocolHeader::Make(cmd::LOG_LIST_REQ);
        DebugTrace("Send...LOG_LIST_REQ...\n");
        SendPacket(Sock(), h, nullptr, 0);
        return;
    }
    if (!AccountRight(kFirmwareRight)) {
        PostNotice(true, 15, 0);
        return;
    }
    IDeviceWindows* w = m_host.DeviceWindows();
    std::unique_ptr<INewFwUpgradeDlg> dlg = w ? w->CreateNewFwUpgradeDlg(Sock(), 250) : nullptr;
    int found = 0;
    if (dlg) {
        dlg->SetSlot(m_nSlot);
        found = dlg->ScanUpgradeFolder();
    }
    {
        CCsGuard g(m_csState);
        m_pFwUpgradeExDlg = std::move(dlg);
    }
    PostNotice(true, 11, found > 0 ? 0 : 1);
}

std::unique_ptr<IOldFwUpgradeDlg> CDvrConnection::TakeFwUpgradeDlg() {
    CCsGuard g(m_csState);
    return std::move(m_pFwUpgradeDlg);
}

std::unique_ptr<INewFwUpgradeDlg> CDvrConnection::TakeFwUpgradeExDlg() {
    CCsGuard g(m_csState);
    return std::move(m_pFwUpgradeExDlg);
}

namespace {
// The answers without a result; a payload all the same is read past.
bool DrainAck(ProtocolHeader& h, PayloadSource& in) {
    return h.PayloadSize() == 0 || in.Drain(h.PayloadSize());
}
}  // namespace

bool CDvrConnection::RecvFn_FwUpdateAck(ProtocolHeader& h, PayloadSource& in) {
    if (!DrainAck(h, in)) return false;
    Post(PostTarget::FwUpgrade, m_nGeneration == 0 ? WM_FW_START : WM_FW_UPDATE_ACK, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_FwUpdateNack(ProtocolHeader& h, PayloadSource& in) {
    const int result = ReadResultCode(in, h, "RecvFn_FwUpdateNack");
    if (result == kResultUnreadable) return false;
    Post(PostTarget::FwUpgrade, WM_FW_UPDATE_NACK, static_cast<WPARAM>(result), 0);
    return true;
}

bool CDvrConnection::RecvFn_FwDataRxAck(ProtocolHeader& h, PayloadSource& in) {
    if (!DrainAck(h, in)) return false;
    if (m_nGeneration == 0) Post(PostTarget::FwUpgrade, WM_FW_WRITING, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_FwDataRxNack(ProtocolHeader& h, PayloadSource& in) {
    if (ReadResultCode(in, h, "RecvFn_FwDataRxNack") == kResultUnreadable) return false;
    if (m_nGeneration == 0) Post(PostTarget::FwUpgrade, WM_FW_IMAGE_NACK, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_FwUpdateDoneAck(ProtocolHeader& h, PayloadSource& in) {
    if (!DrainAck(h, in)) return false;
    if (m_nGeneration == 0) Post(PostTarget::FwUpgrade, WM_FW_IMAGE_DONE, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_FwUpdateDoneNack(ProtocolHeader& h, PayloadSource& in) {
    if (ReadResultCode(in, h, "RecvFn_FwUpdateDoneNack") == kResultUnreadable) return false;
    if (m_nGeneration == 0) Post(PostTarget::FwUpgrade, WM_FW_IMAGE_DONE_NACK, 0, 0);
    return true;
}

bool CDvrConnection::RecvFn_FwDataRxFail(ProtocolHeader& h, PayloadSource& in) {
    if (ReadResultCode(in, h, "RecvFn_FwDataRxFail") == kResultUnreadable) return false;
    if (m_nGeneration == 0) Post(PostTarget::FwUpgrade, WM_FW_IMAGE_FAIL, 0, 0);
    return true;
}

// The close sequence's part: the web setup launcher (never the browser it handed over to), the PTZ
// windows, the setup windows and what the last log list made.
void CDvrConnection::CloseDeviceWindows() {
    if (m_hWebSetupProcess.IsRunning()) m_hWebSetupProcess.Terminate();
    ClosePtzWindow();
    Post(PostTarget::OldSetupPage, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
    // A running firmware dialog ends its upload and goes with the connection.
    Post(PostTarget::FwUpgrade, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
    m_FragmentTable.Clear();
    m_bSystemMessageRequest = 0;
    m_bDbAnswerAwaited = 0;
    m_bDbRequested = 0;
    CCsGuard g(m_csState);
    m_pSystemMessageDlg.reset();
    m_pFwUpgradeDlg.reset();
    m_pFwUpgradeExDlg.reset();
}
