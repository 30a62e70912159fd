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

inline constexpr UINT IDD_CLIENT_DEINTERLACE = 1024;
inline constexpr UINT IDC_DEINT_ALL = 480, IDC_DEINT_NONE = 481, IDC_DEINT_CHECK_FIRST = 490,
                      IDC_DEINT_ON_FIRST = 550, IDC_DEINT_OFF_FIRST = 570, IDC_DEINT_LABEL_FIRST = 790;

// The shared pages' record from the preferences, and back (the deinterlace flags are the client
// page's own, one per channel).
LocalSetupRecord ClientRecordFromPrefs(const ClientLocalPrefs& prefs);
void ClientPrefsFromRecord(const LocalSetupRecord& rec, ClientLocalPrefs* prefs);

// Channel `ch` set to `value` (0 On, 1 Off): when its box is checked, every checked channel takes it.
void ApplyDeinterlaceChoice(BYTE* flags, const bool* checked, int channels, int ch, BYTE value);

// One On/Off pair per channel of the recorder, with a check box each; a checked channel's choice goes to
// every checked channel.
class CClientDeinterlacePage : public CDialog, public CSkinPainter {
public:
    CClientDeinterlacePage(BYTE* flags, int channels, ILocalSetupPageOwner* owner);
    BOOL Create(CWnd* parent);
    bool IsChecked(int ch) const;
    int Channels() const { return m_nChannels; }

    CSkinTextButton m_btnAll, m_btnNone;
    CSkinCheckButton m_chk[kClientChannels];
    CSkinTextButton m_btnOn[kClientChannels], m_btnOff[kClientChannels];
    CSkinLabel m_lbl[kClientChannels];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override { DestroyWindow(); }
    void PostNcDestroy() override;

private:
    void ShowChannel(int ch);

    BYTE* m_pFlags;
    int m_nChannels;
    ILocalSetupPageOwner* m_pOwner;
    CBitmap m_bmpBack;
};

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
