// The recorder's pushes (recording and event status, configuration summary, user rights, choice lists,
// daylight-saving data, clock, firmware results) and the connection's small device commands.
#include <sodium.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "protocol/ConnectionHost.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "protocol/CommandCodes.h"
#include "protocol/ConnMessages.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"

// ---- notifications ---------------------------------------------------------------------------------

bool CDvrConnection::RecvFn_RecStatus(ProtocolHeader& h, PayloadSource& in) {
    using M = RecStatusMaskRecord;
    M r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    if (n == static_cast<int>(RecStatusRecord::kSize)) {
        RecStatusRecord four;
        four.Load(r.Data(), RecStatusRecord::kSize);
        m_bRecording = four.Get(RecStatusRecord::word, 1) < 6 ? 1 : 0;
    } else if (n == static_cast<int>(M::kSize)) {
        const DWORD mask = r.Get(M::channel_mask);
        BYTE rec = 0;
        for (int c = 0; c < 16; ++c)
            if ((mask >> c) & 1 && r.Get(M::status, c) < 6) rec = 1;
        m_bRecording = rec;
    } else {
        DebugTrace("REC_STATUS size : %d\n", n);
    }
    return true;
}

bool CDvrConnection::RecvFn_EventStatus(ProtocolHeader& h, PayloadSource& in) {
    using E = EventStatusRecord;
    E r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    Post(PostTarget::Main, WM_ALARM_RESTORE, 0, 0);
    if (n != static_cast<int>(E::kSize)) return true;
    const DWORD kind = r.Get(E::kind), value = r.Get(E::value);
    m_nLastEventKind = static_cast<int>(kind);
    if (kind <= 2) {
        m_nLastEventMask = value;  // the screens read it when they are built
    } else if (kind == 3 && value != m_wCovertMask.load()) {
        m_wCovertMask = static_cast<WORD>(value & 0xFFFF);
        Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, 0, 0);
    }
    return true;
}

bool CDvrConnection::RecvFn_CamInfoChange(ProtocolHeader& h, PayloadSource& in) {
    CamInfoRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    if (n != static_cast<int>(CamInfoRecord::kSize)) return true;
    {
        CCsGuard g(m_csState);
        for (int c = 0; c < kMaxChannels; ++c) m_bCamConnected[c] = r.Get(CamInfoRecord::connected, c);
    }
    BuildChannelStates();
    Post(PostTarget::HealthCheck, WM_CONN_STATE_CHANGED, static_cast<WPARAM>(m_nSlot), 0);
    return true;
}

namespace {
void NackNotice(CDvrConnection* c, int result, const char* what) {
    if (result == 1 || result == 2) {
        c->Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(c->m_nSlot, 6, result - 1));
    } else {
        DebugTrace("%s... %d\n", what, result);
    }
}
}  // namespace

bool CDvrConnection::RecvFn_RebootNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_RebootNack");
    if (r == kResultUnreadable) return false;
    NackNotice(this, r, "REBOOT_NACK");
    return true;
}

bool CDvrConnection::RecvFn_PowerOffNack(ProtocolHeader& h, PayloadSource& in) {
    const int r = ReadResultCode(in, h, "RecvFn_PowerOffNack");
    if (r == kResultUnreadable) return false;
    NackNotice(this, r, "POWEROFF_NACK");
    return true;
}

bool CDvrConnection::RecvFn_FwNotice(ProtocolHeader& h, PayloadSource& in) {
    const int code = h.Command();
    int result = 0;
    if (code == cmd::FW_DATA_RX_FAIL || code == cmd::FW_UPDATE_FAIL) {
        result = ReadResultCode(in, h, "RecvFn_FwNotice");
        if (result == kResultUnreadable) return false;
    } else if (!in.Drain(h.PayloadSize())) {
        return false;
    }
    if (m_nGeneration != 1) return true;
    const UINT msg = code == cmd::FW_DATA_RX_DONE   ? WM_FW_DATA_RX_DONE
                     : code == cmd::FW_DATA_RX_FAIL ? WM_FW_DATA_RX_FAIL
                     : code == cmd::FW_UPDATE_DONE  ? WM_FW_UPDATE_DONE
                                                    : WM_FW_UPDATE_FAIL;
    Post(PostTarget::FwUpgrade, msg, static_cast<WPARAM>(result), 0);
    return true;
}

bool CDvrConnection::RecvFn_PlayAbsTimeChange(ProtocolHeader& h, PayloadSource& in) {
    BYTE b[8];
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
    if (n == 8) {
        CCsGuard g(m_csState);
        std::memcpy(m_PlayAbsTime, b, 8);
    }
    return true;
}

bool CDvrConnection::RecvFn_DstInfo(ProtocolHeader& h, PayloadSource& in) {
    DstInfoRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    if (n == static_cast<int>(DstInfoRecord::kSize)) {
        CCsGuard g(m_csState);
        std::memcpy(m_DstInfo, r.Data(), r.Size());
        bo::WriteLE32(m_DstInfo, r.Get(DstInfoRecord::word0));  // word 0 in host order
    }
    return true;
}

bool CDvrConnection::RecvFn_SysEtcInfo(ProtocolHeader& h, PayloadSource& in) {
    SysEtcInfoRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    CCsGuard g(m_csState);
    std::memset(m_SysEtcInfo, 0, sizeof m_SysEtcInfo);
    if (n == static_cast<int>(r.Size())) std::memcpy(m_SysEtcInfo, r.Data(), r.Size());
    return true;
}

bool CDvrConnection::RecvFn_NetLiveChange(ProtocolHeader& h, PayloadSource& in) {
    using L = NetLiveRecord;
    L r;
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    // A shorter payload leaves the rest of the table at 0.
    CCsGuard g(m_csState);
    for (int u = 0; u < L::kUsers; ++u)
        for (int c = 0; c < L::kChannels; ++c) m_NetLive[u][c] = r.Get(L::live, u, c);
    return true;
}

bool CDvrConnection::RecvFn_RightPresetChange(ProtocolHeader& h, PayloadSource& in) {
    RightPresetRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    CCsGuard g(m_csState);
    std::memset(m_PresetRights, 0, sizeof m_PresetRights);
    if (n == static_cast<int>(r.Size()))
        for (int u = 0; u < static_cast<int>(r.Size()); ++u)
            m_PresetRights[u] = r.Get(RightPresetRecord::preset, u);
    return true;
}

// ---- device commands -------------------------------------------------------------------------------

void CDvrConnection::DbInit() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INIT_REQ);
    SendPacket(Sock(), h, nullptr, 0);
    Sleep(50);
    Post(PostTarget::RemoteSetup, WM_CLOSE_WINDOW, static_cast<WPARAM>(m_nSlot), 0);
}

void CDvrConnection::Reboot() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::REBOOT_REQ);
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::AudioOn() {
    if (!m_host.HasAudioOut()) return;
    ProtocolHeader h;
    h.SetCodeWord(0x0B88);
    DebugTrace("Send... AUDIO_ONOFF_REQ...ON\n");
    SendPacket(Sock(), h, nullptr, 0);
}

void CDvrConnection::AudioOff() {
    if (!m_host.HasAudioOut()) return;
    ProtocolHeader h;
    h.SetCodeWord(0x0B80);
    DebugTrace("Send... AUDIO_ONOFF_REQ...OFF\n");
    SendPacket(Sock(), h, nullptr, 0);
}

BYTE CDvrConnection::GetChannelHidden(int channel) const {
    return (channel >= 0 && channel < kMaxChannels) ? m_bHidden[channel].load() : 0;
}

void CDvrConnection::SetChannelHidden(int channel, BYTE flag) {
    if (channel >= 0 && channel < kMaxChannels) m_bHidden[channel] = flag;
}

void CDvrConnection::FreezeLive() {
    m_bLiveFrozen = 1;
    ++m_nLiveSeq;
}

void CDvrConnection::UnfreezeLive() {
    m_bLiveFrozen = 0;
}

// ---- configuration summary, user rights, choice lists, clock ---------------------------------------

namespace {

// Buffers that held a password are wiped before they go back to the stack or the heap.
void Wipe(void* p, std::size_t n) {
    sodium_memzero(p, n);
}

// A fixed-size text field of a record, up to its first zero.
std::string Field(const void* p, std::size_t size) {
    const char* c = static_cast<const char*>(p);
    return std::string(c, strnlen(c, size));
}

bool SameUser(const char* user, const void* id, std::size_t idSize) {
    if (!user[0]) return false;
    const std::string other = Field(id, idSize);
    return strcasecmp(user, other.c_str()) == 0;
}

}  // namespace

CDvrConnection::SecretWiper::~SecretWiper() {
    Wipe(owner->m_szArchivePass, sizeof owner->m_szArchivePass);
    Wipe(owner->m_DbChange, sizeof owner->m_DbChange);
    Wipe(owner->m_RightsPassword, sizeof owner->m_RightsPassword);
    Wipe(owner->m_RightsRecord, sizeof owner->m_RightsRecord);
    Wipe(owner->m_RightsRecordEx, sizeof owner->m_RightsRecordEx);
}

BYTE CDvrConnection::GetRight(int row, int user) const {
    if (row < 0 || row >= kRightRows || user < 0 || user >= kRightUsers) return 0;
    CCsGuard g(m_csState);
    return m_Rights[row][user];
}

BYTE CDvrConnection::AccountRight(int row) const {
    return GetRight(row, m_nAccountIndex);
}

CString CDvrConnection::CamTitle(int channel) const {
    if (channel < 0 || channel >= kMaxChannels) return CString();
    CCsGuard g(m_csState);
    return CString(Field(m_szCamTitle[channel], sizeof m_szCamTitle[channel]).c_str());
}

void CDvrConnection::DropFramesOfOldHiddenFlags() {
    // Frames queued under the old flags carry the old sequence number and are dropped.
    m_wPlayChannelsSeen = 0;
    ++m_nLiveSeq;
}

void CDvrConnection::RememberRecorderPassword() {
    // A reconnect logs in with the slot record's password, so it follows the recorder's.
    ConnSlotRecord r = m_host.GetSlotRecord(m_nSlot);
    if (r.state == 1 && r.slot == m_nSlot) {
        CCsGuard g(m_csState);
        r.login.password = m_site.password;
        m_host.SetSlotRecord(m_nSlot, r);
    }
}

bool CDvrConnection::RecvFn_DbChange(ProtocolHeader& h, PayloadSource& in) {
    using D = DbChangeRecord;
    D b;  // wipes itself
    const int n = h.PayloadSize();
    const bool read = ReadPayloadInto(in, h, b.Data(), static_cast<int>(b.Size()));
    if (read && n == static_cast<int>(D::kSize)) {
        const FamilyTraits& traits = TraitsOf(m_nModelFamily);
        const int channels = std::clamp(m_nChannelNum.load(), 0, kMaxChannels);
        BYTE major, account;
        {
            CCsGuard g(m_csState);
            const Hello48AckRecord hello = LoginAnswer();
            major = hello.Get(Hello48AckRecord::product_major_ver);
            account = hello.Get(Hello48AckRecord::account);
            std::memcpy(m_DbChange, b.Data(), sizeof m_DbChange);
            bo::WriteLE32(m_DbChange, b.Get(D::word0));
            for (int c = 0; c < channels; ++c) std::ranges::copy(b.Span(D::cam_title, c), m_szCamTitle[c]);
        }

        if (!(major == 0 && account == 0)) {
            const int u = m_nAccountIndex;
            const bool covertView = GetRight(5, u) != 0;
            DWORD hidden[kMaxChannels] = {};
            bool changed = false;
            {
                CCsGuard g(m_csState);
                for (int c = 0; c < channels; ++c) {
                    const bool netLive = u >= 0 && u < 58 && m_NetLive[u][c] != 0;
                    hidden[c] = (!netLive || (!covertView && b.Get(D::covert, c) == 1)) ? 1 : 0;
                    changed |= hidden[c] != m_bHiddenPrev[c];
                }
            }
            for (int c = 0; c < channels; ++c) SetChannelHidden(c, static_cast<BYTE>(hidden[c]));
            if (changed) DropFramesOfOldHiddenFlags();
            CCsGuard g(m_csState);
            std::memcpy(m_bHiddenPrev, hidden, sizeof hidden);
        }

        bool passwordChanged = false;
        {
            CCsGuard g(m_csState);
            if (traits.dbChangeLoginPassword && major == 0) {
                // The whole password follows the recorder's 8-byte field; no tail of the old one stays.
                Wipe(m_site.password.data(), m_site.password.size());
                std::ranges::copy(b.Span(D::login_password), m_site.password.data());
                passwordChanged = true;
            }
            Wipe(m_szArchivePass, sizeof m_szArchivePass);
            switch (traits.archivePassword) {
                case ArchivePassword::At540:
                    std::ranges::copy(b.Span(D::archive_password), m_szArchivePass);
                    break;
                case ArchivePassword::At541:
                    std::ranges::copy(b.Span(D::archive_password_541), m_szArchivePass);
                    break;
                case ArchivePassword::None:
                    break;
            }
        }
        if (traits.dbChangeAudioChannel) {
            const BYTE a = b.Get(D::audio_channel);
            m_nDbAudioChannel = a < kMaxChannels ? a : -1;
        }
        if (passwordChanged) RememberRecorderPassword();
    } else if (read) {
        DebugTrace("db change size : %d, Payload size : %d\n", static_cast<int>(D::kSize), n);
    }
    if (!read) return false;
    m_host.FillSiteChannels(m_nSlot, m_nChannelNum, m_hSiteItem);
    return true;
}

void CDvrConnection::ApplyAccountRights() {
    const bool setup = AccountRight(1), play = AccountRight(2), backup = AccountRight(3),
               ptz = AccountRight(4), covertView = AccountRight(5);
    const WPARAM slot = static_cast<WPARAM>(m_nSlot);
    if (!setup) Post(PostTarget::RemoteSetup, WM_CLOSE_WINDOW, slot, 0);

    const RightsRules rules = TraitsOf(m_nModelFamily).rightsRules;
    bool olderRules;
    {
        CCsGuard g(m_csState);
        olderRules = rules == RightsRules::Older ||
                     (rules == RightsRules::OlderBelowV11 && !LoginAnswer().VersionAtLeast(1, 1));
    }
    // The remote panel serves one recorder at a time; lParam names the slot whose rights changed.
    const LPARAM who = static_cast<LPARAM>(m_nSlot);
    if (olderRules) {
        if (!play) Post(PostTarget::RemotePanel, WM_CLOSE_WINDOW, slot, 0);
    } else if (!play && !backup) {
        if (m_bPanelEx)
            Post(PostTarget::RemotePanelSub, WM_CLOSE_WINDOW, slot, 0);
        else
            Post(PostTarget::SearchWindow, WM_CLOSE_WINDOW, slot, 0);
        Post(PostTarget::RemotePanel, WM_CLOSE_WINDOW, slot, 0);
    } else if (!play) {
        if (m_bPanelEx) Post(PostTarget::RemotePanelSub, WM_CLOSE_WINDOW, slot, 0);
        Post(PostTarget::RemotePanel, WM_RIGHT_CHANGED, 1, who);
    } else if (!backup) {
        Post(PostTarget::RemotePanel, WM_RIGHT_CHANGED, 2, who);
    } else {
        Post(PostTarget::RemotePanel, WM_RIGHT_CHANGED, 0, who);
    }
    if (!ptz) Post(PostTarget::PtzWindow, WM_CLOSE_WINDOW, slot, 0);

    if (!covertView) {
        const int channels = std::clamp(m_nChannelNum.load(), 0, kMaxChannels);
        bool any = false;
        for (int c = 0; c < channels; ++c) {
            BYTE covert;
            {
                CCsGuard g(m_csState);
                covert = m_DbChange[DbChangeRecord::covert.f.Offset(c, 0)] == 1 ? 1 : 0;
            }
            SetChannelHidden(c, covert);
            any |= covert != 0;
        }
        if (any) DropFramesOfOldHiddenFlags();
    }
}

bool CDvrConnection::RecvFn_RightChange(ProtocolHeader& h, PayloadSource& in) {
    using W = RightsRecordN2150;
    using O = RightsRecord;
    const bool n2150 = TraitsOf(m_nModelFamily).rightsN2150Form;
    W w;  // both wipe themselves
    O o;
    const int want = static_cast<int>(n2150 ? W::kSize : O::kSize);
    const int n = h.PayloadSize();
    const bool read = ReadPayloadInto(in, h, n2150 ? w.Data() : o.Data(), want);
    {
        CCsGuard g(m_csState);
        std::memset(m_RightsRecord, 0, sizeof m_RightsRecord);
    }
    if (!read || n != want) {
        if (read) DebugTrace("right change size : %d, Payload size : %d\n", want, n);
        return read;
    }

    int found = -1;
    BYTE own[kRightRows] = {};
    {
        CCsGuard g(m_csState);
        if (n2150) {
            for (auto& row : m_Rights) row.fill(0);
            std::memset(m_RightsUserID, 0, sizeof m_RightsUserID);
            Wipe(m_RightsPassword, sizeof m_RightsPassword);
            for (int u = 0; u < W::kUsers; ++u) {
                for (int r = 0; r < kRightRows; ++r) m_Rights[r][u] = w.Right(r, u) ? 1 : 0;
                std::ranges::copy(w.Span(W::user_id, u), m_RightsUserID[u]);
                std::ranges::copy(w.Span(W::password, u), m_RightsPassword[u]);
                if (found < 0 && SameUser(m_site.user, w.Span(W::user_id, u).data(), kRightsIdSize))
                    found = u;
            }
            if (found >= 0)
                for (int r = 0; r < kRightRows; ++r) own[r] = m_Rights[r][found];
        } else {
            std::memcpy(m_RightsRecord, o.Data(), sizeof m_RightsRecord);
            for (int r = 0; r < kRightRows; ++r)
                for (int u = 0; u < 6; ++u) m_Rights[r][u] = o.Get(O::right, r, u) ? 1 : 0;
            for (int u = 0; u < 6; ++u) {
                std::ranges::copy(o.Span(O::user_id, u), m_RightsUserID[u]);
                std::ranges::copy(o.Span(O::password, u), m_RightsPassword[u]);
            }
            for (int i = 0; i < O::kUsers && found < 0; ++i)
                if (SameUser(m_site.user, o.Span(O::user_id, i).data(), kRightsIdSize)) found = i;
            if (found >= 0) {
                // The user's rights come from the user's own column, also for users 6 and 7, whose
                // entries in the program's table are otherwise the extended record's.
                for (int r = 0; r < kRightRows; ++r) own[r] = o.Get(O::right, r, found) ? 1 : 0;
                if (found >= 6 && own[6] && own[8]) {
                    for (int r = 0; r < kRightRows; ++r) m_Rights[r][found] = own[r];
                    std::ranges::copy(o.Span(O::user_id, found), m_RightsUserID[found]);
                    std::ranges::copy(o.Span(O::password, found), m_RightsPassword[found]);
                }
            }
        }
        if (found >= 0 && own[6] && own[8]) {
            m_nAccountIndex = found;
            m_nAccountSource = 1;
            const BYTE* pw = n2150 ? w.Span(W::password, found).data() : o.Span(O::password, found).data();
            Wipe(m_site.password.data(), m_site.password.size());
            std::memcpy(m_site.password.data(), pw, 8);
        }
    }
    if (found >= 0 && !(own[6] && own[8])) {
        DebugTrace("RIGHT_CHANGE... CurID:%d, no authority\n", m_nSlot);
        m_bStopRecv = 1;  // a requested stop: the slot is not marked lost, no reconnect follows
        Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(m_nSlot, 15, 0));
        return true;
    }
    ApplyAccountRights();
    return true;
}

bool CDvrConnection::RecvFn_RightChange2(ProtocolHeader& h, PayloadSource& in) {
    using X = RightsRecordEx;
    X b;  // wipes itself
    const int n = h.PayloadSize();
    const bool read = ReadPayloadInto(in, h, b.Data(), static_cast<int>(X::kSize));
    if (!read || n != static_cast<int>(X::kSize)) {
        if (read) DebugTrace("right change2 size : %d, Payload size : %d\n", static_cast<int>(X::kSize), n);
        return read;
    }
    // The program keeps 21 of the record's users, from its own user 6.
    constexpr int kUsers = 21, kFirst = 6;
    int found = -1;
    for (int i = 0; i < kUsers && found < 0; ++i)
        if (SameUser(m_site.user, b.Span(X::user_id, i).data(), kRightsIdSize)) found = i;
    bool granted = false;
    {
        CCsGuard g(m_csState);
        std::memcpy(m_RightsRecordEx, b.Data(), sizeof m_RightsRecordEx);
        // A user the older record placed at 6 or 7 keeps that column unless this record names the user.
        const int keep = (found < 0 && m_nAccountSource == 1) ? m_nAccountIndex.load() : -1;
        for (int i = 0; i < kUsers; ++i) {
            const int u = kFirst + i;
            if (u == keep) continue;
            for (int r = 0; r < kRightRows; ++r) m_Rights[r][u] = b.Get(X::right, r, i) ? 1 : 0;
            std::ranges::copy(b.Span(X::user_id, i), m_RightsUserID[u]);
            std::ranges::copy(b.Span(X::password, i), m_RightsPassword[u]);
        }
        if (found >= 0) {
            granted = m_Rights[6][kFirst + found] && m_Rights[8][kFirst + found];
            if (granted) {
                m_nAccountIndex = kFirst + found;
                m_nAccountSource = 2;
                Wipe(m_site.password.data(), m_site.password.size());
                std::memcpy(m_site.password.data(), b.Span(X::password, found).data(), 8);
            }
        }
    }
    if (found < 0) return true;
    if (!granted) {
        DebugTrace("RIGHT_CHANGE2... CurID:%d, no authority\n", m_nSlot);
        m_bStopRecv = 1;
        Post(PostTarget::Main, WM_ERROR_NOTICE, 0, NoticeParam(m_nSlot, 15, 0));
        return true;
    }
    ApplyAccountRights();
    return true;
}

bool CDvrConnection::RecvFn_SysEtcInfoEx(ProtocolHeader& h, PayloadSource& in) {
    using E = SysEtcInfoExRecord;
    E r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(E::kSize))) return false;
    const bool whole = n == static_cast<int>(E::kSize);
    if (!whole) {
        DebugTrace("SYS_ETC_INFO_EX size : %d\n", n);
        r.Clear();
    }
    CCsGuard g(m_csState);
    std::memcpy(m_SysEtcInfoEx, r.Data(), sizeof m_SysEtcInfoEx);
    // Each non-empty name gets its 1-based place among the non-empty names; an empty one 0.
    auto number = [&](const E::TextField& list, BYTE* index) {
        int count = 0;
        for (int i = 0; i < E::kNames; ++i) index[i] = r.Span(list, i)[0] ? ++count : 0;
    };
    number(E::list_a, m_nEtcIndexA);
    number(E::list_b, m_nEtcIndexB);
    if (whole) m_bSysEtcInfoEx = 1;
    return true;
}

bool CDvrConnection::RecvFn_DvrTimeAck(ProtocolHeader& h, PayloadSource& in) {
    if (m_nGeneration == 0) {
        // The older answer carries the time in the header; a payload all the same is read past.
        if (h.PayloadSize() > 0 && !in.Drain(h.PayloadSize())) return false;
        Post(PostTarget::OldSetupPage, WM_DVR_TIME, static_cast<WPARAM>(h.Word3()), 0);
        return true;
    }
    DvrTimeAckRecord r;
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, r.Data(), static_cast<int>(r.Size()))) return false;
    if (n < static_cast<int>(r.Size())) {
        DebugTrace("DVR_TIME_ACK size : %d\n", n);
        return true;
    }
    Post(PostTarget::RemoteSetup, WM_DVR_TIME, static_cast<WPARAM>(r.Get(DvrTimeAckRecord::time)), 0);
    return true;
}
