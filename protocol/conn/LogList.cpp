// The log list: requested for the System Message dialog or, on an older recorder, for the firmware
// check; its fragments joined, then either the dialog's records or the recorder's versions and banner.
#include <memory>
#include <vector>

#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/DeviceWindows.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

namespace {
// Each RecvFn_LogListAck adds its payload to m_FragmentTable; the last one joins them and uses up
// m_bSystemMessageRequest, the mark RequestLogList sets. With the mark set, the bytes become a
// SystemMessageList that TakeSystemMessage later hands over. With it clear and m_nGeneration 0,
// they become a firmware dialog. Either result is stored under m_csState before the window message
// with the slot number is posted, so the receiver finds it in place.
constexpr UINT WM_SHOW_SYSTEM_MESSAGE_MSG = 0x5261;
constexpr UINT WM_FW_CHECK_MSG = 0x0478;
}  // namespace

void CDvrConnection::RequestLogList() {
    if (m_host.IsRemoteSetupActive()) return;
    m_bSystemMessageRequest = 1;
    // Emptied before the request goes, so an early answer's first fragment is not thrown away.
    m_FragmentTable.Clear();
    ProtocolHeader h = ProtocolHeader::Make(cmd::LOG_LIST_REQ);
    DebugTrace("Send...LOG_LIST_REQ...\n");
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::ParseLogList(const BYTE* buffer, std::size_t length) {
    // Parsed into a fresh list before the lock is taken, so m_csState covers just the pointer
    // change. A parse that does not fit is traced and the list is stored all the same, replacing
    // one not yet taken.
    auto list = std::make_unique<SystemMessageList>();
    if (!::ParseLogList(buffer, length, m_nSubType, *list))
        DebugTrace("ParseLogList...%zu bytes do not fit %d records\n", length, list->count);
    CCsGuard g(m_csState);
    m_pSystemMessageDlg = std::move(list);
}

bool CDvrConnection::RecvFn_LogListAck(ProtocolHeader& h, PayloadSource& in) {
    const int n = h.PayloadSize();
    std::vector<BYTE> part(static_cast<std::size_t>(n));
    if (n > 0 && !in.Read(part.data(), n)) return false;
    m_FragmentTable.Add(part.data(), part.size());
    if (!h.LastFragment()) return true;

    std::vector<BYTE> joined;
    const bool whole = m_FragmentTable.Join(joined);
    // Read and cleared before the overflow test, so an answer too large for the table also uses up
    // its request.
    const bool forDialog = m_bSystemMessageRequest != 0;
    m_bSystemMessageRequest = 0;
    if (!whole) {
        DebugTrace("RecvFn_LogListAck...answer larger than the fragment table\n");
        return true;
    }
    if (forDialog) {
        ParseLogList(joined.data(), joined.size());
        Post(PostTarget::Main, WM_SHOW_SYSTEM_MESSAGE_MSG, static_cast<WPARAM>(m_nSlot), 0);
        return true;
    }
    // Only an older recorder's firmware check asks without the dialog.
    if (m_nGeneration != 0) {
        DebugTrace("RecvFn_LogListAck...not requested\n");
        return true;
    }
    LogListFirmware fw;
    if (!ReadLogListFirmware(joined.data(), joined.size(), fw)) {
        DebugTrace("RecvFn_LogListAck...count and record size do not fit %zu bytes\n", joined.size());
        return true;
    }
    IDeviceWindows* w = m_host.DeviceWindows();
    std::unique_ptr<IOldFwUpgradeDlg> dlg = w ? w->CreateOldFwUpgradeDlg(m_nSlot) : nullptr;
    if (dlg) {
        dlg->SetRecorderVersions(fw.versions, sizeof fw.versions);
        if (fw.hasBanner) dlg->SetBootBanner(fw.banner, sizeof fw.banner);
    }
    {
        CCsGuard g(m_csState);
        m_pFwUpgradeDlg = std::move(dlg);
    }
    Post(PostTarget::Main, WM_FW_CHECK_MSG, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

bool CDvrConnection::RecvFn_LogListNack(ProtocolHeader& h, PayloadSource& in) {
    return ReadResultCode(in, h, "RecvFn_LogListNack") != kResultUnreadable;
}

// The move leaves the member null: a second call gives null until another list is parsed.
std::unique_ptr<SystemMessageList> CDvrConnection::TakeSystemMessage() {
    CCsGuard g(m_csState);
    return std::move(m_pSystemMessageDlg);
}
