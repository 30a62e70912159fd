#include "app/CmsDlg.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <strings.h>
#include <thread>

#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "platform/sys/SysPaths.h"
#include "platform/sys/Thread.h"
#include "media/Mpeg4Decoder.h"
#include "media/PesHeader.h"
#include "protocol/AutoConnect.h"
#include "protocol/DvrConnection.h"

static_assert(kCameraCount == kSiteCameraNames && kTitleSize == kSiteCameraNameSize,
              "the site list's camera titles are the ones the connections ask for");

CCmsDlg::CCmsDlg()
    : m_strTitle("Ambrel CMS"),
      m_strShortName("Zelkom"),
      m_strDateFormatText("YYYY-MM-DD"),
      m_strDrawModeText("YUV"),
      m_pSiteTable(std::make_unique<SiteTable>()),
      m_pSiteName(kMaxSiteNames + 1),
      m_pSiteNameEdit(kMaxSiteNames + 1) {
    std::memset(m_szLocalCamName, 0, sizeof m_szLocalCamName);
    std::memset(&m_LocalSetup, 0, sizeof m_LocalSetup);
}

CCmsDlg::~CCmsDlg() {
    DisconnectAll();
    CloseEventLog();
}

void CCmsDlg::InitAppState(const std::filesystem::path& programFolder) {
    InitUtcOffset();
    GetProgramVersion(nullptr, m_ProgramVersion);
    LoadBranding(programFolder);
    InitLocalSetup();
    if (m_strSaveRoot.IsEmpty()) m_strSaveRoot = DefaultSaveRoot().string().c_str();
    WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramStart, 0, nullptr, nullptr);
    OpenEventLog();
    LoadSiteTree();
}

void CCmsDlg::ShutdownAppState() {
    CloseEventLog();
    {
        CCsGuard g(m_csSiteNames);
        for (auto& e : m_pSiteName) e.reset();
        for (auto& e : m_pSiteNameEdit) e.reset();
    }
    WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramEnd, 0, nullptr, nullptr);
}

time_t CCmsDlg::UtcNow() {
    return static_cast<time_t>(CClock::WallMs() / 1000);
}

void CCmsDlg::InitUtcOffset() {
    // Local time minus UTC of the same moment, both read as standard time: the offset of
    // local standard time (the daylight-saving hour is added where it applies).
    const time_t now = UtcNow();
    struct tm local {
    }, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    utc.tm_isdst = 0;
    const long long d =
        static_cast<long long>(std::mktime(&local)) - static_cast<long long>(std::mktime(&utc));
    m_nUtcOffsetHour = static_cast<int>(d / 3600);
    m_nUtcOffsetMin = static_cast<int>((d - m_nUtcOffsetHour * 3600LL) / 60);
    m_nUtcOffsetSec = static_cast<int>(d - m_nUtcOffsetHour * 3600LL - m_nUtcOffsetMin * 60LL);
}

bool CCmsDlg::IsDaylightSaving(time_t utc) const {
    struct tm local {};
    return localtime_r(&utc, &local) && local.tm_isdst > 0;
}

time_t CCmsDlg::GetUsertimeToTime_t(const UserTime& u) const {
    // Local seconds count the wall-clock fields as if they were UTC. Going through the C
    // library (fields -> UTC instant, then + PC offset + daylight hour) gives the same value
    // except in the hours a daylight-saving change skips or repeats, where it breaks the
    // round trip; counting the fields directly keeps it exact.
    return UsertimeToSeconds(u);
}

time_t CCmsDlg::LocalSecondsNow() const {
    const time_t utc = UtcNow();
    return utc + m_nUtcOffsetHour * 3600 + m_nUtcOffsetMin * 60 + m_nUtcOffsetSec +
           (IsDaylightSaving(utc) ? 3600 : 0);
}

bool CCmsDlg::GetSaveDiskSpace(int& freeMB, int& totalMB) const {
    std::uint64_t freeB = 0, totalB = 0;
    bool readOnly = false;
    if (m_strSaveRoot.IsEmpty() || !GetDiskSpace(m_strSaveRoot.c_str(), &freeB, &totalB, &readOnly))
        return false;
    if (readOnly) return false;  // like a CD-ROM: nothing can be saved there
    const auto mb = [](std::uint64_t bytes) {
        const std::uint64_t v = bytes / 1048576u;
        return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
    };
    freeMB = mb(freeB);
    totalMB = mb(totalB);
    return true;
}

// ---- connection slots ------------------------------------------------------------------------------

ConnectResult CCmsDlg::ConnectSite(const SiteLogin& login, HTREEITEM item, int* slotOut) {
    if (!login.host[0] || login.port <= 0 || login.port > 65535) return ConnectResult::BadSite;
    // The login fields are 16 bytes on the wire; a longer text would be cut and fail in a way the
    // user cannot see, so it is refused here.
    if (login.fit == LoginFit::UserTooLong) return ConnectResult::UserTooLong;
    if (login.fit == LoginFit::PasswordTooLong) return ConnectResult::PasswordTooLong;
    CDvrConnection* c = nullptr;
    int slot = -1;
    {
        CCsGuard g(m_csSlots);
        if (m_bShuttingDown) return ConnectResult::NoFreeSlot;
        for (int i = 0; i < kMaxConnections; ++i)
            if (m_pConn[i] &&
                strcasecmp(m_pConn[i]->m_site.host, login.host) == 0)  // site keys differ in case only
                return ConnectResult::AlreadyConnected;
        for (int i = 0; i < kMaxConnections && slot < 0; ++i) {
            if (m_pConn[i]) continue;
            // A slot that a reconnect object still owns stays its own.
            if (HasAutoConnect(i) || GetSlotRecord(i).state == 2) continue;
            slot = i;
        }
        if (slot < 0) {
            DebugTrace("Excess socket max count!\n");
            return ConnectResult::NoFreeSlot;
        }
        c = new CDvrConnection(*this, login, slot, item);
        m_pConn[slot] = c;
        // Started under the slot lock: a DisconnectSlot of another thread then always finds the connect
        // thread running and waits for it, instead of freeing the object before Start.
        c->Start();
    }
    if (slotOut) *slotOut = slot;
    return ConnectResult::Started;
}

void CCmsDlg::DisconnectSlot(int slot, HTREEITEM /*item*/, DWORD connGen) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CDvrConnection* c = nullptr;
    {
        CCsGuard g(m_csSlots);
        c = m_pConn[slot];
        if (!c) return;
        if (connGen != 0 && c->m_nConnGen != connGen) {
            DebugTrace("DisconnectSlot...%d stale generation %u\n", slot, connGen);
            return;
        }
        if (c->m_bCloseClaimed.exchange(true)) return;  // another thread is closing it
        ++m_nClosing;
    }
    c->DestroyWindow();
    c->PostNcDestroy();
    {
        CCsGuard g(m_csSlots);
        m_nChannelItems[slot] = 0;
    }
    delete c;
    --m_nClosing;
}

void CCmsDlg::OnConnClosed(WPARAM wParam, LPARAM lParam) {
    const int slot = static_cast<int>(static_cast<std::intptr_t>(wParam));
    if (slot < 0) return;
    DisconnectSlot(slot, GetSlotRecord(slot).siteItem, static_cast<DWORD>(lParam));
}

void CCmsDlg::StartAutoConnect(int slot) {
    if (slot < 0 || slot >= kMaxConnections || m_bShuttingDown) return;
    const ConnSlotRecord r = GetSlotRecord(slot);
    // The previous object is stopped outside the lock: its thread may be the one that asks.
    StopAutoConnect(slot);
    auto* fresh = new CAutoConnectThread(*this, &r);
    CAutoConnectThread* extra = nullptr;
    {
        CCsGuard g(m_csAutoConnect);
        if (m_bShuttingDown) {
            extra = fresh;
        } else {
            extra = m_pAutoConnect[slot];
            m_pAutoConnect[slot] = fresh;
        }
    }
    if (extra) {
        extra->DestroyWindow();
        delete extra;
    }
}

void CCmsDlg::StopAutoConnect(int slot) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CAutoConnectThread* old = nullptr;
    {
        CCsGuard g(m_csAutoConnect);
        old = m_pAutoConnect[slot];
        m_pAutoConnect[slot] = nullptr;
    }
    if (old) {
        old->DestroyWindow();
        delete old;
    }
}

void CCmsDlg::DisconnectAll() {
    m_bShuttingDown = true;
    for (int i = 0; i < kMaxConnections; ++i) StopAutoConnect(i);
    for (int i = 0; i < kMaxConnections; ++i) {
        ClearSlotRecord(i);
        DisconnectSlot(i, nullptr, 0);
    }
    // A reconnect object that was starting a connection while the loop above ran.
    for (int i = 0; i < kMaxConnections; ++i) {
        StopAutoConnect(i);
        DisconnectSlot(i, nullptr, 0);
    }
    // A close claimed by another thread (a connect failure, the watchdog, the window's WM_CONN_CLOSED)
    // may still be running, and a thread that closed its own connection may not have returned yet:
    // nothing of theirs may touch this window or its poster once this returns.
    while (m_nWorkers.load() != 0 || m_nClosing.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool CCmsDlg::StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) {
    ++m_nWorkers;
    const bool started = BeginThread(
        [this, body = std::move(body)] {
            body();
            --m_nWorkers;  // last: the window may go as soon as the count is 0
        },
        idOut);
    if (!started) --m_nWorkers;
    return started;
}

void CCmsDlg::FillSiteChannels(int slot, int channels, HTREEITEM /*item*/) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csSlots);
    m_nChannelItems[slot] = channels;
}

void CCmsDlg::Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    if (!m_pPoster) return;
    if (who.slot >= 0 && who.slot < kMaxConnections) {
        CCsGuard g(m_csSlots);
        const CDvrConnection* c = m_pConn[who.slot];
        if (c && c->m_nConnGen != who.gen) {
            DebugTrace("Post...%d stale generation %u\n", who.slot, who.gen);
            return;
        }
    }
    m_pPoster->Post(target, msg, w, l);
}

ConnSlotRecord CCmsDlg::GetSlotRecord(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return {};
    CCsGuard g(m_csConnSlot);
    return m_ConnSlot[slot];
}

void CCmsDlg::SetSlotRecord(int slot, const ConnSlotRecord& r) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csConnSlot);
    m_ConnSlot[slot] = r;
}

void CCmsDlg::SetSlotState(int slot, int state) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csConnSlot);
    // A slot that never logged in holds nothing to reconnect with.
    if (m_ConnSlot[slot].state != 0) m_ConnSlot[slot].state = state;
}

void CCmsDlg::ClearSlotRecord(int slot) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csConnSlot);
    m_ConnSlot[slot] = ConnSlotRecord{};  // the password wipes itself as it is written over
}

CDvrConnection* CCmsDlg::SlotConnection(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return nullptr;
    CCsGuard g(m_csSlots);
    return m_pConn[slot];
}

bool CCmsDlg::PlaceConnection(int slot, CDvrConnection* c) {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(m_csSlots);
    if (m_bShuttingDown || m_pConn[slot]) return false;
    m_pConn[slot] = c;
    c->Start();
    return true;
}

bool CCmsDlg::HasAutoConnect(int slot) const {
    if (slot < 0 || slot >= kMaxConnections) return false;
    CCsGuard g(m_csAutoConnect);
    return m_pAutoConnect[slot] != nullptr;
}

void CCmsDlg::ClearSlotIf(int slot, const CDvrConnection* c) {
    if (slot < 0 || slot >= kMaxConnections) return;
    CCsGuard g(m_csSlots);
    if (m_pConn[slot] == c) m_pConn[slot] = nullptr;
}

int CCmsDlg::LiveConnectionCount() const {
    CCsGuard g(m_csSlots);
    int n = 0;
    for (auto* c : m_pConn) n += c ? 1 : 0;
    return n;
}

int CCmsDlg::Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) {
    CCsGuard g(m_csMpeg4Decoder);
    return Mpeg4Decode(handle, option, p1, p2);
}

int CCmsDlg::ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                                  int* width, int* height) {
    CCsGuard g(m_csMpeg4Decoder);
    return ParsePesHeader(kind, packet, length, pts, flags, width, height);
}
