// The remote panel as the main window makes it: its host reads and asks the connection of the panel's
// slot and generation under the slot lock, so a connection that has gone is asked nothing.
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "app/CmsDlg.h"
#include "app/HostReads.h"
#include "app/MainLogPages.h"
#include "app/MainMulti.h"
#include "app/ZelkomApp.h"
#include "live/MultiScreenDlg.h"
#include "playback/RemotePanelDlg.h"
#include "playback/SearchPages.h"
#include "protocol/DvrConnection.h"
#include "app/ScreenControls.h"

namespace {

constexpr int kSearchRight = 2, kBackupRight = 3;

}  // namespace

// The caller must keep the connection alive during the call; the panel's host does so by holding
// the slot lock. The fields are filled in even when the connection is not logged in, so present
// has to be looked at first.
PanelConnInfo ReadPanelConnInfo(CDvrConnection& c) {
    PanelConnInfo i;
    i.present = c.m_bLoggedIn != 0;
    i.family = c.m_nModelFamily;
    {
        // The state lock covers only the bytes taken from the hello record, so that the four
        // values come from one and the same record.
        CCsGuard s(c.m_csState);
        i.productNumber = c.m_hello_480[Hello48AckRecord::product_number.f.base];
        i.major = c.m_hello_480[Hello48AckRecord::product_major_ver.f.base];
        i.minor = c.m_hello_480[Hello48AckRecord::product_minor_ver.f.base];
        i.account = c.m_hello_480[Hello48AckRecord::account.f.base];
    }
    i.channels = c.m_nChannelNum;
    i.userIndex = c.m_nAccountIndex;
    i.search = c.AccountRight(kSearchRight) != 0;
    i.backup = c.AccountRight(kBackupRight) != 0;
    i.transferOn = c.m_bTransferOn != 0;
    i.archiveLog = c.m_bPanelEx != 0;
    i.extendedLog = c.m_bFuncB4 != 0;
    i.productV11 = c.m_bProductV11 != 0;
    return i;
}

PanelSystemInfo ReadPanelSystemInfo(CDvrConnection& c) {
    PanelSystemInfo i;
    // Without a login the result is returned as constructed, with nothing read from the
    // connection.
    if (!c.m_bLoggedIn) return i;
    i.present = true;
    {
        CCsGuard s(c.m_csState);
        // The whole hello record and the firmware versions are copied under the state lock, so the
        // panel works on a snapshot that later answers cannot change.
        i.hello.assign(c.m_hello_480, c.m_hello_480 + sizeof c.m_hello_480);
        std::copy(std::begin(c.m_FirmVer), std::end(c.m_FirmVer), i.firmVer.begin());
    }
    i.siteKey = CString(c.m_site.host);
    i.name = CString(c.m_site.name);
    i.port = c.m_site.port;
    return i;
}

bool ArchivePasswordMatchesOf(CDvrConnection& c, const char* typed) {
    CCsGuard s(c.m_csState);
    // The length is bounded by the field's size, as a completely filled field would have no
    // terminating zero.
    const std::size_t n = strnlen(c.m_szArchivePass, sizeof c.m_szArchivePass);
    // The order of the tests matters: null is ruled out before strlen, and the lengths must agree
    // before sodium_memcmp, which reads n bytes from both sides. It takes the same time wherever
    // the bytes differ.
    return typed && std::strlen(typed) == n && sodium_memcmp(c.m_szArchivePass, typed, n) == 0;
}

void SetCapacityFiguresOf(CDvrConnection& c, int requiredMB, int limitedMB, int marginMB) {
    // The notice box reads the volumes in KB, as the recorder's "Big data!" gives them.
    const auto kb = [](int mb) { return mb > 0 ? static_cast<DWORD>(std::min(mb, 4194303)) << 10 : 0u; };
    c.m_nBigDataRequired = kb(requiredMB);
    c.m_nBigDataLimit = kb(limitedMB);
    // The margin stays in MB, unlike the two volumes above.
    c.m_nCapacityMarginMB = marginMB;
}

namespace {

// Keeps the slot and generation instead of a pointer, so it may outlive the connection it was made
// for. From then on a query of that connection gives the default its method starts with, and a
// command to it does nothing.
class CMainPanelHost final : public IRemotePanelHost {
public:
    CMainPanelHost(CCmsDlg& main, int slot) : m_main(main), m_slot(slot) {
        // The generation is taken once, under the slot lock, and ties the host to the connection
        // present now. An empty slot leaves it at 0.
        CCsGuard g(Table().m_csSlots);
        if (const CDvrConnection* c = Table().m_pConn[slot]) m_gen = c->m_nConnGen;
    }
    PanelConnInfo ConnInfo() const override {
        PanelConnInfo i;
        With([&](CDvrConnection& c) { i = ReadPanelConnInfo(c); });
        return i;
    }
    PanelSystemInfo SystemInfo() const override {
        PanelSystemInfo i;
        With([&](CDvrConnection& c) { i = ReadPanelSystemInfo(c); });
        return i;
    }
    PlayOrigin GetPlayOrigin() const override {
        PlayOrigin o;
        With([&](CDvrConnection& c) { o = c.GetPlayOrigin(); });
        return o;
    }
    void ClearPlayOrigin() override {
        With([](CDvrConnection& c) { c.ClearPlayOrigin(); });
    }
    ConnSearchState::OriginAnswers OriginAnswers() const override {
        ConnSearchState::OriginAnswers a;
        With([&](CDvrConnection& c) { a = c.GetOriginAnswers(); });
        return a;
    }
    // False means either that the connection has gone or that SendPanelRequest itself returned
    // false.
    bool SendRequest(const IRemotePanel* panel, const PanelRequest& r, unsigned flags) override {
        bool sent = false;
        With([&](CDvrConnection& c) {
            sent = c.SendPanelRequest(panel, r.code, r.payload.data(), static_cast<int>(r.payload.size()),
                                      flags);
        });
        return sent;
    }
    bool OriginStaysOnClose() const override {
        const CScreenControls& s = m_main.Screens();
        const int view = std::clamp(s.m_nCurrentView, 0, kViewCount - 1);
        const int screen = view * 4 + std::clamp(s.m_nViewScreen[view], 1, 4) - 1;
        const CMultiScreenDlg* m = m_main.m_pMulti ? m_main.m_pMulti->Screen(screen) : nullptr;
        // The leading colons call the free function; without them the name would find this member
        // instead.
        return ::OriginStaysOnClose(s.m_nScreenMode == 1, m && m->IsWindow(), m && m->Source() == 2);
    }
    void SetRemotePlayMask(DWORD mask) override {
        With([&](CDvrConnection& c) { c.m_dwPlayChannelMask = mask; });
    }
    void RegisterWindow(PostTarget target, HWND hWnd) override {
        m_main.App().Routes().Register(target, m_slot, hWnd);
    }
    // This does not go through With, so a window can be unregistered after its connection has
    // gone.
    void UnregisterWindow(HWND hWnd) override { m_main.App().Routes().UnregisterWindow(hWnd); }
    void ShowMessage(CWnd* parent, const CString& text) override {
        if (m_main.m_showBox) return m_main.m_showBox(text);  // a test's capture
        m_main.RunMainBox(1, &text, 1, 255, parent);
    }
    PanelScreens PlayScreens() const override {
        PanelScreens r;
        const CScreenControls& s = m_main.Screens();
        r.singleMode = s.m_nScreenMode == 1;
        const int view = std::clamp(s.m_nCurrentView, 0, kViewCount - 1);
        r.currentScreen = view * 4 + std::clamp(s.m_nViewScreen[view], 1, 4) - 1;
        With([&](CDvrConnection& c) { r.connPlaying = c.m_bLiveOn != 0 || c.RemotePlayOn(); });
        r.anyIdle = false;
        // The search starts at the current screen and wraps around, so from 14 it tries 14, 15, 0,
        // 1 and on, and it ends at the first idle one.
        for (int k = 0; k < 16 && !r.anyIdle; ++k) {
            const CMultiScreenDlg* m =
                m_main.m_pMulti ? m_main.m_pMulti->Screen((r.currentScreen + k) % 16) : nullptr;
            // A screen that is missing or has no window counts as idle here, whereas the older
            // recorders' FreeScreen takes a missing one as busy.
            r.anyIdle = !m || !m->IsWindow() || m->Source() < 1;
        }
        return r;
    }
    void SetPlayOrigin(const PlayOrigin& origin, int eventPage, int eventLastPage) override {
        With([&](CDvrConnection& c) { c.SetPlayOrigin(origin, eventPage, eventLastPage); });
    }
    void SetEventWords(DWORD w0, DWORD w1) override {
        // Both words are written under one hold of the slot lock, so code that reads them under
        // that lock never sees half of a change.
        With([&](CDvrConnection& c) {
            c.m_EventWords[0] = w0;
            c.m_EventWords[1] = w1;
        });
    }
    void SetPlayEventIndex(int kind, int row) override {
        With([&](CDvrConnection& c) {
            c.m_nPendingEventRow = row;
            c.m_nPendingEventKind = kind;
        });
    }
    void PostErrorNotice(int kind) override {
        // Through the application's poster, as the connections' notices go (tests capture them there).
        m_main.App().Post(PostTarget::Main, WM_ERROR_NOTICE, 0,
                          static_cast<LPARAM>((static_cast<DWORD>(m_slot) << 24) |
                                              (static_cast<DWORD>(kind & 0xFF) << 16)));
    }
    int DateFormat() const override { return m_main.App().Prefs().m_nDateFormat; }
    CString LogFolder() const override { return CString(m_main.App().Logs().LogFolder().string().c_str()); }
    bool ArchivePasswordMatches(const char* typed) const override {
        bool same = false;
        With([&](CDvrConnection& c) { same = ArchivePasswordMatchesOf(c, typed); });
        return same;
    }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>& records) override {
        With([&](CDvrConnection& c) { c.SaveExtendedLogRecords(records); });
    }
    void SaveLogCache(int size, const std::vector<std::vector<BYTE>>& blocks) override {
        With([&](CDvrConnection& c) { c.SaveLogRecords(size, blocks); });
    }
    void GrabChannelPicture(IPictureHolder& holder, int channel) override {
        // Only the panel's own connection: the slot may hold another recorder by now.
        bool same = false;
        With([&](CDvrConnection&) { same = true; });
        // The callback only confirms that the connection is still the panel's; the picture is
        // taken after the slot lock has been released. Channels outside 0-15 are ignored.
        if (same && channel >= 0 && channel < 16) m_main.GrabChannelPicture(holder, m_slot, channel);
    }
    bool SaveDiskSpaceMB(int* freeMB) const override {
        int total = 0;
        if (m_main.m_freeSpaceStandIn) return m_main.m_freeSpaceStandIn(*freeMB);
        return m_main.GetSaveDiskSpace(*freeMB, total);
    }
    // Looks at the connections of all slots, not just the panel's own, and leaves out those that
    // are closing or logged out.
    bool AnyTransferRunning() const override {
        CCsGuard g(Table().m_csSlots);
        for (const CDvrConnection* c : Table().m_pConn)
            if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_bTransferOn) return true;
        return false;
    }
    void SetCapacityFigures(int requiredMB, int limitedMB, int marginMB) override {
        With([&](CDvrConnection& c) { SetCapacityFiguresOf(c, requiredMB, limitedMB, marginMB); });
    }
    bool StartBackupWriter(DWORD sizeKB, const std::string& fileName) override {
        bool present = false;
        // The login is tested under the slot lock, but the writer is started after it is released.
        // A null writer is reported as false, the same as a missing connection.
        With([&](CDvrConnection& c) { present = c.m_bLoggedIn != 0; });
        return present && m_main.StartBackupWriter(m_slot, sizeKB, fileName) != nullptr;
    }
    std::vector<std::vector<BYTE>> LogCache(int size) const override {
        std::vector<std::vector<BYTE>> b;
        With([&](CDvrConnection& c) { b = c.SavedLogRecords(size); });
        return b;
    }

private:
    CConnectionTable& Table() const { return m_main.App().Connections(); }
    // Runs f at once, with the slot lock held, if the slot still has the panel's connection. A
    // panel made for generation 7 finds nothing once the slot holds generation 8. The caller is
    // not told whether f ran, so results need a default beforehand. Keep f short, and never let it
    // wait for a thread that takes this lock.
    template <class F>
    void With(F f) const {
        CCsGuard g(Table().m_csSlots);
        CDvrConnection* c = Table().m_pConn[m_slot];
        if (c && c->m_nConnGen == m_gen && !c->m_bCloseClaimed) f(*c);
    }
    CCmsDlg& m_main;
    int m_slot;
    DWORD m_gen = 0;
};

// The host first, so that the panel's constructor can read it.
struct PanelHostHolder {
    PanelHostHolder(CCmsDlg& main, int slot) : m_panelHost(main, slot) {}
    CMainPanelHost m_panelHost;
};
// Bases are built in the order listed and destroyed in reverse, so the host also outlives the
// dialog's destructor. As a plain member it would be built after the dialog and destroyed before
// it.
class CMainRemotePanel final : private PanelHostHolder, public CRemotePanelDlg {
public:
    CMainRemotePanel(CCmsDlg& main, int slot)
        : PanelHostHolder(main, slot), CRemotePanelDlg(slot, &m_panelHost, &main) {}
};

}  // namespace

IRemotePanel* CCmsDlg::MakeRemotePanel(int slot) {
    // The host's constructor indexes the connection table with the slot unchecked, so the range
    // has to be tested here.
    if (slot < 0 || slot >= kMaxConnections) return nullptr;
    RegisterSearchPages();
    RegisterLogPages();
    // The panel is handed out as a raw pointer that is neither kept nor deleted here.
    return new CMainRemotePanel(*this, slot);
}
