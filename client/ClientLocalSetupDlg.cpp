/*
 * Turns the client's preferences into the record that the shared setup dialog edits and back
 * again, and adds opacity, audio buffer and deinterlace pages to that dialog. Global and camera
 * name settings pass through the record, so they reach the caller's working preferences only when
 * TakeRecord runs; the added pages are given the working preferences directly. One page shows at a
 * time: ShowPage destroys the previous added page, whose end is reported back through PageGone,
 * before it makes the next. On the deinterlace page a click changes the flags through
 * ApplyDeinterlaceChoice and then sets each channel's buttons from them.
 */
#include "client/ClientLocalSetupDlg.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"

namespace {

// Clamping comes before the narrowing, as a bare cast would wrap: 256 would become 0, while with
// hi = 2 it becomes 2, and -1 becomes 0.
BYTE RecordByte(int v, int hi) {
    return static_cast<BYTE>(std::clamp(v, 0, hi));
}

// Text longer than size - 1 bytes is cut, and the zero fill leaves the last byte as the terminator
// that strncpy does not write for such text. size must be at least 1.
void CopyText(char* out, std::size_t size, const CString& text) {
    std::memset(out, 0, size);
    std::strncpy(out, text.c_str(), size - 1);
}

// strnlen keeps the read inside a field whose bytes are all used and that has no terminator.
CString TextOf(const char* field, std::size_t size) {
    return CString(std::string(field, strnlen(field, size)));
}

}  // namespace

LocalSetupRecord ClientRecordFromPrefs(const ClientLocalPrefs& prefs) {
    LocalSetupRecord rec{};
    rec.drawMode = RecordByte(prefs.m_nDrawMode, 1);
    rec.dateFormat = RecordByte(prefs.m_nDateFormat, 2);
    rec.saveFormat = RecordByte(prefs.m_nSaveFormat, 2);
    rec.maxAlarm = RecordByte(prefs.m_nMaxAlarm, 1);
    CopyText(rec.location, sizeof rec.location, prefs.m_strSaveRoot);
    rec.hourSystem = RecordByte(prefs.m_nHourSystem, 1);
    rec.watermark = RecordByte(prefs.m_bWatermark, 1);
    for (int ch = 0; ch < kClientChannels; ++ch)
        CopyText(rec.cameraName[ch], sizeof rec.cameraName[ch], prefs.m_astrCameraName[ch]);
    return rec;
}

// Numbers are copied without a range check here, and preferences that the record does not carry
// keep their values.
void ClientPrefsFromRecord(const LocalSetupRecord& rec, ClientLocalPrefs* prefs) {
    prefs->m_nDrawMode = rec.drawMode;
    prefs->m_nDateFormat = rec.dateFormat;
    prefs->m_nSaveFormat = rec.saveFormat;
    prefs->m_nMaxAlarm = rec.maxAlarm;
    const CString location = TextOf(rec.location, sizeof rec.location);
    // An emptied location keeps the folder in force.
    if (!location.IsEmpty()) prefs->m_strSaveRoot = location;
    prefs->m_nHourSystem = rec.hourSystem;
    prefs->m_bWatermark = rec.watermark;
    for (int ch = 0; ch < kClientChannels; ++ch)
        prefs->m_astrCameraName[ch] = TextOf(rec.cameraName[ch], sizeof rec.cameraName[ch]);
}

// The base gets the addresses of m_record and m_localNames before these members are constructed,
// so its constructor may only store them. m_record is filled from the preferences afterwards.
CClientLocalSetupDlg::CClientLocalSetupDlg(CWnd* pParent, ClientLocalPrefs* work, BYTE nAlpha,
                                           bool audioBufAllowed, DrawModeRule rule, int channels)
    : CLocalSetupDlg(pParent, &m_record, nAlpha, &m_localNames, rule),
      m_pWork(work),
      m_bAudioBufAllowed(audioBufAllowed),
      m_nChannels(std::clamp(channels, 1, kClientChannels)),
      m_record(ClientRecordFromPrefs(*work)) {
    auto local = std::make_unique<SiteNameEntry>();
    std::memset(local.get(), 0, sizeof *local);
    // The name the Camera Name page takes for the record's own names.
    std::strcpy(local->displayName, "Local");
    m_localNames.push_back(std::move(local));
    m_menuTexts = {LoadResString(IDS_GLOBAL), "Opacity", "Audio buffer", LoadResString(IDS_CAMERA_NAME),
                   LoadResString(IDS_DEINTERLACE)};
}

CClientLocalSetupDlg::~CClientLocalSetupDlg() {
    if (m_pSliderPage) m_pSliderPage->DestroyWindow();
    if (m_pDeintPage) m_pDeintPage->DestroyWindow();
}

void CClientLocalSetupDlg::ShowPage(int nPage) {
    // The audio buffers stay while a player may be using them.
    if (nPage == kClientSetupAudioBuf && !m_bAudioBufAllowed) {
        // The menu keeps showing the page that stays.
        if (m_pMenu)
            for (int i = 0; i < CLocalSetupMenu::kMaxEntries; ++i)
                if (m_pMenu->m_btn[i].IsWindow()) m_pMenu->m_btn[i].SetState(i == m_nShown ? 1 : 0);
        return;
    }
    if (m_pSliderPage) m_pSliderPage->DestroyWindow();
    if (m_pDeintPage) m_pDeintPage->DestroyWindow();
    // Stays -1 when the number is unknown or the page cannot be made, so m_nShown names a page
    // only once it has really been shown.
    m_nShown = -1;
    switch (nPage) {
        case kClientSetupGlobal:
            if (ShowSharedPage(0)) m_nShown = nPage;
            return;
        case kClientSetupDeinterlace: {
            ShowSharedPage(-1);
            // The page writes straight into the working preferences' flags; a cancelled dialog
            // loses these changes only because the caller then drops that copy.
            auto* page = new CClientDeinterlacePage(m_pWork->m_abDeinterlace, m_nChannels, this);
            if (!page->Create(this)) {
                delete page;
                return;
            }
            m_pDeintPage = page;
            m_nShown = nPage;
            page->ShowWindow(SW_SHOW);
            return;
        }
        case kClientSetupCameraName:
            // One recorder's names: no site to choose.
            if (ShowSharedPage(2)) {
                if (m_pCameraName && m_pCameraName->m_cbSite.IsWindow())
                    m_pCameraName->m_cbSite.ShowWindow(SW_HIDE);
                m_nShown = nPage;
            }
            return;
        case kClientSetupOpacity:
        case kClientSetupAudioBuf:
            break;
        default:
            return;
    }
    ShowSharedPage(-1);
    CLocalSliderPage* page = nPage == kClientSetupOpacity
                                 ? static_cast<CLocalSliderPage*>(new CLocalOpacityPage(m_pWork, this))
                                 : static_cast<CLocalSliderPage*>(new CLocalAudioBufPage(m_pWork, this));
    if (!page->Create(this)) {
        delete page;
        return;
    }
    m_pSliderPage = page;
    m_nShown = nPage;
    page->ShowWindow(SW_SHOW);
}

// Called from a page's PostNcDestroy just before it deletes itself; clearing the pointer keeps
// ShowPage and the destructor from destroying the page a second time.
void CClientLocalSetupDlg::PageGone(CWnd* page) {
    if (page == m_pSliderPage) m_pSliderPage = nullptr;
    if (page == m_pDeintPage) m_pDeintPage = nullptr;
}

void CClientLocalSetupDlg::TakeRecord() {
    ClientPrefsFromRecord(m_record, m_pWork);
}

// ---------------------------------------------------------------- Deinterlace

void ApplyDeinterlaceChoice(BYTE* flags, const bool* checked, int channels, int ch, BYTE value) {
    if (ch < 0 || ch >= channels) return;
    // The clicked channel changes even when unchecked; the others follow only if it is checked.
    // With 0 and 2 checked, a click on 2 sets 0 and 2, while a click on 1 sets 1 alone.
    flags[ch] = value;
    if (checked[ch])
        for (int c = 0; c < channels; ++c)
            if (checked[c]) flags[c] = value;
}

// `flags` is kept as a pointer, not copied: the array has to outlive the page and hold at least
// `channels` bytes.
CClientDeinterlacePage::CClientDeinterlacePage(BYTE* flags, int channels, ILocalSetupPageOwner* owner)
    : CDialog(IDD_CLIENT_DEINTERLACE),
      m_pFlags(flags),
      m_nChannels(std::clamp(channels, 1, kClientChannels)),
      m_pOwner(owner) {}

BOOL CClientDeinterlacePage::Create(CWnd* parent) {
    SetDialogStyle(WS_CHILD | WS_VISIBLE);
    return CDialog::Create(IDD_CLIENT_DEINTERLACE, parent);
}

BOOL CClientDeinterlacePage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_bmpBack.LoadBitmap(IDB_LOCALSETUP_DEINTERLACE_BG);
    MoveWindow(&kLocalSliderPageRect);
    const COLORREF ink[4] = {0xFFFFFF, 0xF1EB62, 0xF1EB62, 0xBEB9B3};
    const struct {
        CSkinTextButton* b;
        UINT id;
        const char* text;
        int x;
    } buttons[] = {{&m_btnAll, IDC_DEINT_ALL, "All Check", 2},
                   {&m_btnNone, IDC_DEINT_NONE, "Beturn All", 103}};
    for (const auto& b : buttons) {
        b.b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(b.x, 396, b.x + 97, 418), this, b.id);
        b.b->SetBitmap(IDB_SAVEDPOS_BUTTON);
        b.b->MoveWindow(b.x, 396, 97, 22);
        b.b->SetCaptionFont(9, 0, 700, "Arial Bold");
        std::copy(std::begin(ink), std::end(ink), b.b->m_crCaption);
        b.b->SetCaption(0, b.text, TRUE);
    }
    const CString ch = LoadResString(IDS_CH);
    const CString on = LoadResString(IDS_ON), off = LoadResString(IDS_OFF);
    for (int c = 0; c < m_nChannels; ++c) {
        // Rows are 23 pixels apart: channel index 15 gives y = 345, so its buttons span 351 to 368
        // and stay above the button row at 396.
        const int y = 23 * c;
        // Each control's id is its group's first id plus the channel; OnCommand subtracts the
        // first id again, so the id groups must not overlap.
        const UINT n = static_cast<UINT>(c);
        m_chk[c].Create("", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(6, 7 + y, 21, 22 + y), this,
                        IDC_DEINT_CHECK_FIRST + n);
        m_chk[c].SetSkin(IDB_CHECK, IDB_CHECK_DOWN, IDB_CHECK, IDB_CHECK, IDB_CHECK, IDB_CHECK_MASK, 0, 0, 0);
        m_chk[c].SetCheck(BST_UNCHECKED);
        m_lbl[c].Create("", WS_CHILD | WS_VISIBLE, CRect(28, 9 + y, 98, 23 + y), this,
                        IDC_DEINT_LABEL_FIRST + n);
        m_lbl[c].SetStyle(RGB(90, 90, 120), RGB(90, 90, 120), 0, FALSE, TRUE, 9, "Arial Bold");
        CString caption;
        caption.Format("%s%02d", ch.c_str(), c + 1);
        m_lbl[c].SetText(caption);
        const struct {
            CSkinTextButton* b;
            UINT id, strip;
            const CString& text;
            int x;
        } pair[2] = {{&m_btnOn[c], IDC_DEINT_ON_FIRST + n, IDB_LOCALSETUP_ON, on, 135},
                     {&m_btnOff[c], IDC_DEINT_OFF_FIRST + n, IDB_LOCALSETUP_OFF, off, 236}};
        for (const auto& p : pair) {
            p.b->Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(p.x, 6 + y, p.x + 100, 23 + y), this,
                        p.id);
            p.b->SetBitmap(p.strip);
            p.b->SetCaptionFont(9, 0, 700, "Arial Bold");
            p.b->SetCaption(38, p.text, FALSE);
            p.b->MoveWindow(p.x, 6 + y, 100, 17);
        }
        ShowChannel(c);
    }
    return TRUE;
}

void CClientDeinterlacePage::ShowChannel(int ch) {
    // The flag is inverted: 0 means on, any other value off.
    const bool on = m_pFlags[ch] == 0;
    m_btnOn[ch].SetState(on ? 1 : 0);
    m_btnOff[ch].SetState(on ? 0 : 1);
}

bool CClientDeinterlacePage::IsChecked(int ch) const {
    return ch >= 0 && ch < m_nChannels && m_chk[ch].GetCheck() == BST_CHECKED;
}

BOOL CClientDeinterlacePage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        if (id == static_cast<int>(IDC_DEINT_ALL) || id == static_cast<int>(IDC_DEINT_NONE)) {
            for (int c = 0; c < m_nChannels; ++c)
                m_chk[c].SetCheck(id == static_cast<int>(IDC_DEINT_ALL) ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        const int onCh = id - static_cast<int>(IDC_DEINT_ON_FIRST);
        const int offCh = id - static_cast<int>(IDC_DEINT_OFF_FIRST);
        const bool on = onCh >= 0 && onCh < m_nChannels;
        // An id outside the On range is tried as an Off id, and the range check below rejects it
        // if it is neither. IDC_DEINT_ON_FIRST + 3 gives channel 3 and flag 0; IDC_DEINT_OFF_FIRST
        // + 3 gives channel 3 and flag 1.
        const int ch = on ? onCh : offCh;
        if (ch >= 0 && ch < m_nChannels) {
            bool checked[kClientChannels] = {};
            for (int c = 0; c < m_nChannels; ++c) checked[c] = IsChecked(c);
            ApplyDeinterlaceChoice(m_pFlags, checked, m_nChannels, ch, on ? 0 : 1);
            for (int c = 0; c < m_nChannels; ++c) ShowChannel(c);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CClientDeinterlacePage::OnEraseBkgnd(CDC* pDC) {
    const CRect rc(kLocalSliderPageRect);
    DrawSkinBitmap(pDC, m_bmpBack, 0, 0, rc.Width(), rc.Height(), TRUE, 0);
    return TRUE;
}

BOOL CClientDeinterlacePage::PreTranslateMessage(MSG* pMsg) {
    return DialogPreTranslateMessage(this, pMsg);
}

void CClientDeinterlacePage::PostNcDestroy() {
    // The owner must forget the page before the delete, and nothing may touch a member after it;
    // the page therefore has to be made with new.
    if (m_pOwner) m_pOwner->PageGone(this);
    delete this;
}
