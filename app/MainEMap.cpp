/*
 * Runs the e-map dialog modally and serves it through a host object that lives only as long as the
 * dialog. The dialog takes a slot's connection number from SlotConnGen and hands it back with
 * later calls, so a slot that has since gone to another connection is refused. Those calls go
 * through WithLinked, which holds the slot lock while the connection is used. Live requests and
 * stops go out on the recorder's own connection and change the same live flags that the main
 * window's screens use.
 */
#include "app/MainEMap.h"

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "devices/emap/EMapDlg.h"
#include "live/TileRender.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/Live.h"

namespace {

// The main window as the e-map's host: its save root, its connected recorders, its primary monitor.
class CMainEMapHost final : public IEMapHost {
public:
    explicit CMainEMapHost(CCmsDlg& main) : m_main(main) {}
    CString SaveRoot() const override { return m_main.App().Prefs().m_strSaveRoot; }
    std::vector<EMapSite> Sites() const override {
        std::vector<EMapSite> sites;
        for (int slot = 0; slot < kMaxConnections; ++slot)
            m_main.App().WithSlotConnection(slot, [&](CDvrConnection& c) {
                EMapSite s;
                // The length is bounded because the fixed-size field may be filled to its end with
                // no closing zero.
                s.slot = slot;
                // The site key already ends in its port ("127.0.0.1:2000"): the icons compare with it.
                s.key =
                    CString(c.m_site.host, static_cast<int>(strnlen(c.m_site.host, sizeof c.m_site.host)));
                s.name =
                    CString(c.m_site.name, static_cast<int>(strnlen(c.m_site.name, sizeof c.m_site.name)));
                sites.push_back(s);
            });
        return sites;
    }
    BOOL GetPrimaryMonitor(RECT& monitor, RECT& work) const override {
        const int p = m_main.PrimaryMonitor();
        const std::vector<MONITORINFO> mons = m_main.Monitors();
        // PrimaryMonitor gives -1 when no monitor is known, and Monitors stops at kMaxMonitors, so
        // the index is checked at both ends; on FALSE the rectangles stay as they were.
        if (p < 0 || p >= static_cast<int>(mons.size())) return FALSE;
        monitor = mons[static_cast<std::size_t>(p)].rcMonitor;
        work = mons[static_cast<std::size_t>(p)].rcWork;
        return TRUE;
    }

    // 0 means that no logged-in connection was found. As 0 also turns off the number check in
    // WithLinked, it can't be used later to recognise a connection.
    DWORD SlotConnGen(int slot) const override {
        DWORD gen = 0;
        WithLinked(slot, 0, [&](CDvrConnection& c) { gen = c.m_nConnGen; });
        return gen;
    }
    bool LinkState(int slot, DWORD gen, int channel, EMapLinkState* out) const override {
        // On false nothing is written to out.
        return WithLinked(slot, gen, [&](CDvrConnection& c) {
            *out = EMapLinkState{};
            out->connected = true;
            out->generation = c.m_nGeneration;
            out->family = c.m_nModelFamily;
            out->liveOn = c.m_bLiveOn != 0;
            // A channel out of range still gets the connection's own state; only video loss and
            // covert stay false, as there is no camera entry to read.
            const bool inRange = channel >= 0 && channel < kMaxChannels;
            out->videoLoss = inRange && c.m_bCamConnected[channel] == 0;
            out->covert = inRange && (((c.m_wCovertMask >> channel) & 1) ||
                                      (!c.MayViewCovert() && c.CovertSetting(channel)));
            out->wholePictures = c.m_bFunc2B2 != 0;
        });
    }
    bool SendLiveRequest(int slot, DWORD gen, int channel) override {
        if (channel < 0 || channel > 15) return false;
        // WithLinked tells only that the connection was there, so this flag separately records
        // that the request got past the stall check.
        bool sent = false;
        const bool linked = WithLinked(slot, gen, [&](CDvrConnection& c) {
            // A recorder that has stopped reading would hold the slot lock, and every window with it,
            // for as long as it stalls.
            if (SendWouldWait(c.m_hSocket)) return;
            sent = true;
            const bool older = c.m_nGeneration == 0;
            // One bit per channel: channel 3 asks with 0x0008.
            const auto mask = static_cast<std::uint16_t>(1u << channel);
            m_main.m_nEMapLiveSeq = 0;
            // Set for every channel and before the request goes out, so the first answer already
            // meets the flags.
            for (auto& skip : c.m_bSkipToKey) skip = 1;
            LiveRequestRecord payload;
            ProtocolHeader h = MakeLiveRequest(older, mask, &payload);
            // An older recorder gets the header alone, a newer one the header and the payload
            // record.
            c.SendToRecorder(h, older ? nullptr : payload.Data(),
                             older ? 0 : static_cast<int>(LiveRequestRecord::kSize));
            if (!older) c.m_bLiveOn = 1;
            c.m_bLiveFrozen = 0;
        });
        return linked && sent;
    }
    bool SendLiveStop(int slot, DWORD gen) override {
        return WithLinked(slot, gen, [&](CDvrConnection& c) {
            ProtocolHeader h = MakeLiveStop();
            c.SendToRecorder(h, nullptr, 0);
            c.m_nLiveSeq = 0;
            c.m_bLiveOn = 0;
        });
    }
    IVideoThreadHost* DecodeHost() override { return m_main.App().VideoThreadHost(); }
    bool DrawYuv() const override {
        return m_main.App().Prefs().m_nDrawMode == 0 && !CTileRenderer::SurfacesFail();
    }
    bool HasAudioOut() const override { return m_main.App().HasAudioOut(); }
    std::atomic<int>* EMapLiveSeq() override { return &m_main.m_nEMapLiveSeq; }
    void SetEMapLive(IEMapLive* live) override { m_main.App().SetEMapLive(live); }

private:
    // Runs f on the slot's connection under the slot lock while it is logged in and, with gen not 0,
    // still the connection of that generation.
    template <class F>
    bool WithLinked(int slot, DWORD gen, F f) const {
        // f runs with the slot lock held, so it should be short and must not keep the reference
        // after it returns. With gen 7, a slot whose connection now has number 8 gives false and f
        // is not run.
        if (slot < 0 || slot >= kMaxConnections) return false;
        CCsGuard g(m_main.App().Connections().m_csSlots);
        CDvrConnection* c = m_main.App().Connections().m_pConn[slot];
        if (!c || c->m_bCloseClaimed || !c->m_bLoggedIn || (gen != 0 && c->m_nConnGen != gen)) return false;
        f(*c);
        return true;
    }

    CCmsDlg& m_main;
};

}  // namespace

void RunEMapWindow(CCmsDlg& main) {
    // Declared before the dialog so that it is destroyed after it: the dialog holds a pointer to
    // it.
    CMainEMapHost host(main);
    CEMapDlg dlg(&host, &main);
    // Points to a local object, so it is set only around the modal run and cleared before the
    // dialog goes.
    main.m_pSiteDialog = &dlg;
    dlg.DoModal();
    main.m_pSiteDialog = nullptr;
}
