// The e-map window: a site plan with up to 100 camera icons, each pointing at one channel of one
// recorder. Icons are placed, moved, turned and edited here, and the map is saved to and loaded from
// e-map files.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "devices/emap/EMapFile.h"
#include "devices/emap/EMapIconDlg.h"
#include "devices/emap/EMapLiveDlg.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/Wnd.h"
#include "ui/GridItem.h"
#include "ui/GridTracker.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"
#include "ui/SkinStatics.h"

class CAudioListenThread;
class IVideoThreadHost;

inline constexpr UINT IDD_EMAP = 21534;
inline constexpr UINT IDC_EMAP_NEW = 21520;
inline constexpr UINT IDC_EMAP_LOAD = 21521;
inline constexpr UINT IDC_EMAP_SAVE = 21522;
inline constexpr UINT IDC_EMAP_ADD = 21523;
inline constexpr UINT IDC_EMAP_DIR1 = 21524;  // "1" to "8": 21524-21531
inline constexpr UINT IDC_EMAP_DIR8 = 21531;
inline constexpr UINT IDC_EMAP_DELETE = 21532;
inline constexpr UINT IDC_EMAP_VIEW = 21533;
inline constexpr UINT IDC_EMAP_CLOSE = 21546;
inline constexpr int kEMapButtonCount = 15;

// The direction code a direction button sets; -1 for any other id.
int EMapDirectionOfButton(UINT id);
// The string id of a button's tooltip; 0 for any other id.
UINT EMapButtonTipId(UINT id);
// Where a new icon goes: 21 x 22 centred in the map area.
CRect EMapNewIconRect(const CRect& area = kEMapArea);
// The first icon in list order under pt; null when none.
CGridItem* EMapIconAt(std::list<CGridItem>& icons, CPoint pt);
// A drag that moved the tracker from `before` to `after`: every selected icon of the tracker's size is
// moved by the same displacement and brought back inside the area.
void ApplyEMapDrag(std::list<CGridItem>& icons, const CRect& before, const CRect& after,
                   const CRect& area = kEMapArea);
// Whether New takes the file: its name ends in jpg, bmp or gif in any letter case.
bool IsEMapPictureName(const CString& path);
// The window's 651 x 450 on the primary monitor: x = (right - 651) / 2, y = (bottom - 768) / 2, then
// moved inside the work area where that leaves it partly outside (a monitor under 768 lines). At
// (0, 0) without a monitor.
CRect ComputeEMapWindowRect(const RECT* monitor, const RECT* workArea);

// A connected recorder as the icons see it: its slot, its site key ("host:port") and description.
struct EMapSite {
    int slot = -1;
    CString key;
    CString name;
};
// The slot whose site key equals "%s:%d" of address and port, byte for byte (a host written by name
// never matches one written by number); -1 when none. The description goes to *name when found.
int FindEMapConnection(const std::vector<EMapSite>& sites, const CString& address, int port, CString* name);
// The icon information tip: status, address:port, two-digit channel, and the description when found.
CString EMapTipText(const CGridItem& icon, bool connected, const CString& description);

// What the window needs of the program; the main window is one, tests pass a fake.
class IEMapHost {
public:
    virtual ~IEMapHost() = default;
    virtual CString SaveRoot() const = 0;
    // The connected recorders now.
    virtual std::vector<EMapSite> Sites() const = 0;
    // FALSE without a primary monitor.
    virtual BOOL GetPrimaryMonitor(RECT& monitor, RECT& workArea) const = 0;
    // A file chosen by the user in an open (bOpen) or save dialog with this filter in this folder;
    // empty after Cancel.
    virtual CString ChooseFile(CWnd* pOwner, BOOL bOpen, const char* filter, const CString& folder);

    // ---- the live popup ----
    // The identity of the slot's connection, 0 when the slot holds none.
    virtual DWORD SlotConnGen(int slot) const = 0;
    // The slot's connection while it is still the one of `gen`; false when it has gone.
    virtual bool LinkState(int slot, DWORD gen, int channel, EMapLinkState* out) const = 0;
    // LIVE_REQ of `channel` through that connection, its live flag on and its freeze cleared; LIVE_STOP
    // with its live sequence 0 and live flag off. False when the connection has gone.
    virtual bool SendLiveRequest(int slot, DWORD gen, int channel) = 0;
    virtual bool SendLiveStop(int slot, DWORD gen) = 0;
    // The decoders and settings the popup's loops and audio object use.
    virtual IVideoThreadHost* DecodeHost() = 0;
    virtual bool DrawYuv() const = 0;
    virtual bool HasAudioOut() const = 0;
    // The program's e-map live sequence; null: the window keeps its own.
    virtual std::atomic<int>* EMapLiveSeq() = 0;
    // While the window runs the connections route live video to it; null as it goes.
    virtual void SetEMapLive(IEMapLive* live) = 0;
};

class CEMapDlg : public CDialog, public CSkinPainter, public IEMapLive, public IEMapPopupOwner {
public:
    // pHost must outlive the window.
    CEMapDlg(IEMapHost* pHost, CWnd* pParent);
    ~CEMapDlg() override;

    // The commands, as their buttons run them.
    void OnNew();
    void OnLoad();
    void OnSave();
    void OnAdd();
    void OnDelete();
    void OnDirection(int code);
    void DeselectAll();
    void OnView();

    // IEMapLive (the receive threads read the popup; StopLiveView runs on this thread).
    IEMapLivePopup* LivePopup() override { return m_popupGate.Current(); }
    CEMapPopupGate::Use UsePopup() override { return m_popupGate.Enter(); }
    std::atomic<int>& LiveSeq() override;
    void StopLiveView() override;
    // IEMapPopupOwner
    int LinkedSlot() const override { return m_nLinkedSlot.load(); }
    bool LinkState(int channel, EMapLinkState* out) const override;
    IVideoThreadHost* DecodeHost() override { return m_pHost ? m_pHost->DecodeHost() : nullptr; }
    bool HasAudioOut() const override { return m_pHost && m_pHost->HasAudioOut(); }
    bool HasLinkAudio() const override;
    bool PushLinkAudio(FrameBlockPtr block) override;

    CEMapLiveDlg* LiveDlg() const { return m_bViewOn ? m_pLiveDlg.get() : nullptr; }
    bool ViewOn() const { return m_bViewOn; }
    int FoundSlot() const { return m_nFoundSlot; }
    bool HasAudioObject() const { return m_pAudio.load() != nullptr; }

    const std::list<CGridItem>& Icons() const { return m_icons; }
    bool PictureLoaded() const { return m_bPictureLoaded; }
    bool Bound() const { return m_bBound; }
    const CString& Path() const { return m_strPath; }
    const std::vector<BYTE>& PictureBytes() const { return m_picture; }
    const CBitmap& Picture() const { return m_bmpPicture; }
    CString InfoTipText() const;

    // Runs the icon dialog; tests answer it here.
    std::function<INT_PTR(CEMapIconDlg&)> m_runIconDlg = [](CEMapIconDlg& d) { return d.DoModal(); };
    // Told of each popup as it opens, before it is linked (tests).
    std::function<void(CEMapLiveDlg&)> m_onPopupOpened;
    // Answers the file dialogs in place of the host when set (tests of the program's own host).
    std::function<CString(BOOL bOpen, const char* filter)> m_chooseFile;

    CStripButton m_btn[kEMapButtonCount];
    CSkinToolTip m_tipButtons;
    CToolTipCtrl m_tipInfo;
    CGridTracker m_tracker;

protected:
    BOOL OnInitDialog() override;
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    LRESULT OnNcHitTest(CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CString SavedMapFolder() const;
    CString ChooseFile(BOOL bOpen, const char* filter, const CString& folder);
    // Takes a decoded picture and its bytes as the map's.
    bool TakePicture(std::vector<BYTE> bytes);
    void InvalidateMap();
    void OpenPopup();
    void ClosePopup();
    // Starts the icon's live view in the open popup, when its recorder is connected.
    void LinkIcon(const CGridItem& icon);
    void StartAudio(int slot);
    void StopAudio();

    IEMapHost* m_pHost;
    std::list<CGridItem> m_icons;
    CImageList m_imgIcon, m_imgIconSel;
    CBitmap m_bmpBack, m_bmpPad, m_bmpPicture;
    CString m_strPath;
    bool m_bBound = false;
    bool m_bPictureLoaded = false;
    std::vector<BYTE> m_picture;
    CString m_strTip;

    std::unique_ptr<CEMapLiveDlg> m_pLiveDlg;
    CEMapPopupGate m_popupGate;  // m_pLiveDlg as the receive threads reach it
    bool m_bViewOn = false;
    int m_nFoundSlot = -1;
    std::atomic<int> m_nLinkedSlot{-1};
    std::atomic<DWORD> m_nLinkedGen{0};
    mutable CCriticalSection m_csAudio;
    std::atomic<CAudioListenThread*> m_pAudio{nullptr};
    std::atomic<int> m_nOwnLiveSeq{0};
};
