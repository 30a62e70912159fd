// The main window's Save image command: a name asked once, the shown tiles of the Single screen or of
// the current view's Multi screens handed to the snapshot workers, the button busy until the reaper
// has seen every worker end.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/CmsDlg.h"
#include "app/MainSingle.h"
#include "app/ZelkomApp.h"
#include "media/VideoThread.h"
#include "platform/resources/ResourceStrings.h"
#include "protocol/DvrConnection.h"
#include "resources/ResourceIds.h"
#include "ui/CommonDlgs.h"
#include "app/MainMessages.h"
#include "app/TopBar.h"

namespace {

constexpr int kSaveButtonBusy = 3;

bool AnyLiveConnection(CConnectionTable& conns) {
    CCsGuard g(conns.m_csSlots);
    for (const CDvrConnection* c : conns.m_pConn)
        if (c && !c->m_bCloseClaimed && c->m_bLoggedIn && c->m_bLiveOn) return true;
    return false;
}

}  // namespace

void CCmsDlg::SaveImageCommand() {
    CString name;
    if (m_askImageName) {
        m_askImageName(&name);
    } else {
        CInputBoxDlg box(this, this, 250, LoadResString(IDS_FILE_NAME), FALSE);
        box.DoModal();
        name = box.m_strText;
    }
    if (name.GetLength() > 259) name = name.Left(259);
    int started = 0;
    if (Screens().m_nScreenMode == 1) {
        if (AnyLiveConnection(App().Connections())) started = App().Live().Single().SaveImage(name);
    } else {
        const int view = Screens().m_nCurrentView;
        const int layout = view >= 0 && view < kViewCount ? Screens().m_nViewLayout[view] : 0;
        const int first = layout == 5 ? 1 : layout, last = layout == 5 ? 4 : layout;
        for (int k = first; layout >= 1 && layout <= 5 && k <= last; ++k) {
            CMultiScreenDlg* s = App().Live().Multi(view * 4 + k);
            if (s && s->Source() != 0) started += s->SaveImage(name);
        }
    }
    if (started > 0) {
        CStripButton& save = TopBar().m_btnTop[IDC_TOP_SAVE_IMAGE - IDC_TOP_REGISTRATION];
        save.EnableButton(FALSE);
        save.SetState(kSaveButtonBusy);
        Messages().StartSaveImageReaper();
    }
    App().Logs().WriteProgramLog(kProgramLogRecordSize, kLogKindLocalOperation, kLogSaveImage, 0, nullptr,
                                 nullptr);
}

void CCmsDlg::EndSaveImageBatch() {
    KillTimer(kSaveImageReapTimer);
    CStripButton& save = TopBar().m_btnTop[IDC_TOP_SAVE_IMAGE - IDC_TOP_REGISTRATION];
    save.EnableButton(TRUE);
    save.SetState(0);
}

bool CCmsDlg::CopyLivePicture(int slot, int channel, std::size_t bytes, std::vector<BYTE>* out) {
    if (channel < 0 || channel >= 16 || !out) return false;
    // The picture lock is only tried while the slot lock is held: a decode holding it may be waiting,
    // through its screen's tile look-ups, for the slot lock. A busy picture is tried again after both
    // locks are let go.
    constexpr int kPictureLockTries = 500;
    for (int attempt = 0; attempt < kPictureLockTries; ++attempt) {
        bool busy = false, copied = false;
        App().WithSlotConnection(slot, [&](CDvrConnection& c) {
            // The frame lock keeps the decode object in place; its picture lock keeps the loop out.
            CCsGuard frame(c.m_csFrame);
            auto* v = dynamic_cast<CVideoThread*>(c.m_pVideoThread[channel].load());
            if (!v) return;
            if (!v->m_csPicture.TryLock()) {
                busy = true;
                return;
            }
            // A Single object draws from its own pointer, a Multi object hands its mapping to the screen.
            const BYTE* p = v->m_pPicture ? v->m_pPicture : v->m_hPictureMap.View();
            const std::size_t n = std::min(bytes, v->m_hPictureMap.Size());
            if (p && n > 0) {
                out->assign(p, p + n);
                copied = true;
            }
            v->m_csPicture.Unlock();
        });
        if (!busy) return copied;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void CCmsDlg::GrabPicture(IPictureHolder& holder, int slot, int channel, void* owner) {
    if (slot < 0 || slot >= kMaxConnections || channel < 0 || channel >= 16) return;
    int family = -1, screen = -1;
    App().WithSlotConnection(slot, [&](CDvrConnection& c) {
        family = c.m_nModelFamily;
        screen = c.m_nScreenIdx;
    });
    if (family < 0) return;
    BYTE yuv = 0;
    int width = 0, height = 0;
    std::size_t capacity = 0;
    if (App().Live().m_nScreenMode == 1) {
        SingleTileInfo tile;
        if (!SingleScreenWindow() || !App().Live().Single().ShownTile(slot, channel, &tile)) return;
        App().Live().Single().GetDrawMode(&yuv);
        width = tile.width;
        height = tile.height;
        capacity = tile.bufferSize > 0 ? std::size_t(tile.bufferSize) : 0;
    } else {
        CMultiScreenDlg* m = screen >= 1 ? App().Live().Multi(screen) : nullptr;
        if (!m || !m->IsChannelShown(channel)) return;
        m->GetDrawMode(&yuv);
        width = m->m_nChannelWidth[channel];
        height = m->m_nChannelHeight[channel];
        capacity = TileBufferCapacity(family);
    }
    if (width <= 0 || height <= 0) return;
    // The picture is copied under its decode object's lock, then converted from the copy.
    std::vector<BYTE> picture;
    const std::size_t want = std::min(capacity, std::size_t(width) * std::size_t(height) * 3);
    if (!CopyLivePicture(slot, channel, want, &picture)) return;
    ::HandOverPicture(holder, owner, family, yuv != 0, picture.data(), picture.size(), width, height);
}

bool CCmsDlg::StartScreenSnapshot(int screen, ScreenSnapshot&& shot, const char* prefix) {
    SnapshotRequest r;
    r.screen = screen;
    r.tile = shot.tile;
    r.width = shot.width;
    r.height = shot.height;
    r.picture = std::move(shot.picture);
    BYTE yuv = 0;
    if (screen == 0) {
        App().Live().Single().GetDrawMode(&yuv);
    } else if (CMultiScreenDlg* s = App().Live().Multi(screen)) {
        s->GetDrawMode(&yuv);
    }
    r.yuv = yuv != 0;
    r.family = shot.family;
    r.layoutCode = shot.layout;
    r.saveFormat = App().Prefs().m_nSaveFormat;
    r.timeText = shot.timeText;
    r.prefix = prefix ? prefix : "";
    r.saveRoot = static_cast<const char*>(App().Prefs().m_strSaveRoot);
    r.localNow = App().Clock().LocalSecondsNow();
    return StartSaveImage(Messages().m_pSaveImage, std::move(r));
}

// ---- what the screens ask ----

bool CSingleScreenParts::StartSnapshot(SingleSnapshot&& shot, const char* prefix) {
    return m_main.StartScreenSnapshot(0, std::move(shot), prefix);
}

bool CSingleScreenParts::CopyLivePicture(int slot, int channel, std::size_t bytes, std::vector<BYTE>* out) {
    return m_main.CopyLivePicture(slot, channel, bytes, out);
}
