// The older generation's remote setup: the record requested and converted into the connection's two
// records, the four setup pages shown one after another on copies of them, and the record serialised
// and sent back. The same answer serves the PTZ pad's settings when no setup asked for it.
#include <cstring>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "records/CommandCodes.h"
#include "protocol/DbImage.h"
#include "protocol/DeviceWindows.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

namespace {
constexpr UINT WM_REMOTE_SETUP_PAGE_MSG = 0x0467;
}

void CDvrConnection::StartRemoteSetup() {
    if (m_host.IsRemoteSetupActive()) return;
    DebugTrace("StartRemoteSetup...%d\n", m_nSlot);
    m_bRemoteSetupOpen = 1;
    m_bDbRequested = 1;
    {
        CCsGuard g(m_csDb);
        m_DvrDB2200.Clear();
        m_DvrDB1280.Clear();
    }
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INFO_REQ);
    SendPacket(Sock(), h, nullptr, 0);
}

// DB_INFO_ACK of the older generation: one message, the CRC then the image.
void CDvrConnection::OnOldDbInfo(const BYTE* payload, std::size_t length) {
    const bool forSetup = m_bDbRequested != 0;
    const DbImageResult check = CheckDbPayload(payload, length);
    if (check == DbImageResult::BadCrc) {
        PostNotice(false, 17, 0);  // "Bad CRC Error..." / "Retry again?"
        if (forSetup) {
            m_bRemoteSetupOpen = 0;
            m_bDbRequested = 0;
        }
        return;
    }
    const BYTE* image = check == DbImageResult::Ok ? payload + kDbCrcSize : nullptr;
    const std::size_t n = check == DbImageResult::Ok ? length - kDbCrcSize : 0;
    if (!forSetup) {
        if (check == DbImageResult::Ok) OnOldPtzSettings(image, n);
        return;
    }
    m_bDbRequested = 0;
    // The form is fixed here, from the sub-type of this answer; the save uses the same one.
    const int subType = m_nSubType;
    const DbLayout form = OldDbLayoutForSubType(subType);
    bool converted = false;
    int version = m_nDBVersion;
    if (check == DbImageResult::Ok) {
        CCsGuard g(m_csDb);
        DbRecord& rec = form == DbLayout::Long2200 ? static_cast<DbRecord&>(m_DvrDB2200) : m_DvrDB1280;
        converted = ConvertOldDbImage(rec, image, n, version);
    }
    if (!converted) {
        // A record of a length neither form knows cannot be edited or sent back with its values.
        DebugTrace("RecvFn_DbInfoAck...older record refused (%zu bytes)\n", length);
        PostNotice(true, 6, 3);
        m_bRemoteSetupOpen = 0;
        return;
    }
    m_nDbImageSize = static_cast<int>(n);
    m_nDBVersion = version;
    m_nOldDbForm = static_cast<int>(form);
    m_nOldDbSubType = subType;
    Post(PostTarget::Main, WM_REMOTE_SETUP_PAGE_MSG, static_cast<WPARAM>(m_nSlot), 1);
}

void CDvrConnection::OnRemoteSetupCommand(int page) {
    const DbLayout form = static_cast<DbLayout>(m_nOldDbForm.load());
    if (page == 0) {
        std::vector<BYTE> payload;
        bool built;
        {
            CCsGuard g(m_csDb);
            const DbRecord& rec =
                form == DbLayout::Long2200 ? static_cast<const DbRecord&>(m_DvrDB2200) : m_DvrDB1280;
            built = m_nDbImageSize > 0 &&
                    BuildOldDbUpdate(rec, static_cast<std::size_t>(m_nDbImageSize.load()), payload);
        }
        if (!built) {
            DebugTrace("OnRemoteSetupCommand...no record to send\n");
            PostNotice(true, 6, 3);
            m_bRemoteSetupOpen = 0;
            return;
        }
        DebugTrace("nCrcNum : %x\n", bo::ReadBE32(payload.data()));
        m_bRemoteSetupOpen = 1;  // until the recorder's verdict, also for a resend
        ProtocolHeader h = ProtocolHeader::Make(cmd::DB_UPDATE_REQ, static_cast<int>(payload.size()));
        DebugTrace("Send...DB_UPDATE_REQ...\n");
        SendPacket(Sock(), h, payload.data(), static_cast<int>(payload.size()));
        return;
    }
    if (page < 1 || page > 4) return;
    IDeviceWindows* w = m_host.DeviceWindows();
    OldSetupPageArgs a;
    DvrDB2200 r2200;
    DvrDB1280 r1280;
    if (!w || !BeginOldSetupPage(page, a, r2200, r1280)) {
        m_bRemoteSetupOpen = 0;
        return;
    }
    EndOldSetupPage(w->RunOldSetupPage(a, r2200, r1280), r2200, r1280);
}

bool CDvrConnection::BeginOldSetupPage(int page, OldSetupPageArgs& a, DvrDB2200& r2200, DvrDB1280& r1280) {
    if (page < 1 || page > 4) return false;
    a.page = page;
    a.slot = m_nSlot;
    a.subType = m_nOldDbSubType;
    a.dbVersion = m_nDBVersion;
    a.loginState = m_nLoginState;
    a.socket = Sock();
    {
        CCsGuard g(m_csState);
        a.olderPtzWord = bo::ReadLE32(m_OldHello + 40);
    }
    {
        CCsGuard g(m_csDb);
        r2200 = m_DvrDB2200;
        r1280 = m_DvrDB1280;
    }
    m_nOldSetupPage = page;
    return true;
}

void CDvrConnection::EndOldSetupPage(int next, const DvrDB2200& r2200, const DvrDB1280& r1280) {
    m_nOldSetupPage = 0;
    if (next < 0 || next > 4) {
        // Closed without saving: the operation ends, as the newer setup window's cancel does.
        m_bRemoteSetupOpen = 0;
        return;
    }
    {
        CCsGuard g(m_csDb);
        m_DvrDB2200 = r2200;
        m_DvrDB1280 = r1280;
    }
    Post(PostTarget::Main, WM_REMOTE_SETUP_PAGE_MSG, static_cast<WPARAM>(m_nSlot), static_cast<LPARAM>(next));
}
