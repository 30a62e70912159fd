// The client's local setup window: the shared frame with five entries, "Global", "Opacity", "Audio
// buffer", "Camera Name" and "Deinterlace". The shared Global and Camera Name pages edit a record made
// from the working copy of the preferences; the client's own pages edit the copy itself. Nothing is
// applied here: the main window takes the copy on OK.
#pragma once

#include <memory>
#include <vector>

#include "app/LocalSetup.h"
#include "app/LocalSetupDlg.h"
#include "app/SiteRegistry.h"
#include "client/ClientSettings.h"
#include "client/LocalSetupPages.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

// The menu entries of the client's window, in their order.
enum ClientLocalSetupEntry : int {
    kClientSetupGlobal = 0,
    kClientSetupOpacity = 1,
    kClientSetupAudioBuf = 2,
    kClientSetupCameraName = 3,
    kClientSetupDeinterlace = 4,
};

// The shared pages' record from the preferences, and back. The one deinterlace byte stands for every
// channel: it shows channel 1's value, and a change goes to all sixteen.
LocalSetupRecord ClientRecordFromPrefs(const ClientLocalPrefs& prefs);
void ClientPrefsFromRecord(const LocalSetupRecord& rec, const LocalSetupRecord& opened,
                           ClientLocalPrefs* prefs);

class CClientLocalSetupDlg : public CLocalSetupDlg, public ILocalSetupPageOwner {
public:
    // work: the copy edited; audioBufAllowed: the video window shows nothing, so the audio buffers may
    // change; channels: the recorder's (the Deinterlace page's rows).
    CClientLocalSetupDlg(CWnd* pParent, ClientLocalPrefs* work, BYTE nAlpha, bool audioBufAllowed,
                         DrawModeRule rule = {}, int channels = kClientChannels);
    ~CClientLocalSetupDlg() override;

    void ShowPage(int nPage) override;
    void PageGone(CWnd* page) override;
    // The shared pages' edits folded into the working copy (after IDOK).
    void TakeRecord();

    CLocalSliderPage* SliderPage() const { return m_pSliderPage; }
    CClientDeinterlacePage* DeinterlacePage() const { return m_pDeintPage; }
    int ShownEntry() const { return m_nShown; }

private:
    ClientLocalPrefs* m_pWork;
    bool m_bAudioBufAllowed;
    int m_nChannels;
    LocalSetupRecord m_record;
    // The Camera Name page's one entry: the recorder's names, which are the record's own.
    std::vector<std::unique_ptr<SiteNameEntry>> m_localNames;
    CLocalSliderPage* m_pSliderPage = nullptr;
    CClientDeinterlacePage* m_pDeintPage = nullptr;
    int m_nShown = -1;
};
