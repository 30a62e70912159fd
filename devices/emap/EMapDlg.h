// The e-map window: a site plan with up to 100 camera icons, each pointing at one channel of one
// recorder. Icons are placed, moved, turned and edited here, and the map is saved to and loaded from
// e-map files.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "devices/emap/EMapFile.h"
#include "devices/emap/EMapIconDlg.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/Wnd.h"
#include "ui/GridItem.h"
#include "ui/GridTracker.h"
#include "ui/SkinButton.h"
#include "ui/SkinPainter.h"
#include "ui/SkinStatics.h"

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
};

class CEMapDlg : public CDialog, public CSkinPainter {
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

    const std::list<CGridItem>& Icons() const { return m_icons; }
    bool PictureLoaded() const { return m_bPictureLoaded; }
    bool Bound() const { return m_bBound; }
    const CString& Path() const { return m_strPath; }
    const std::vector<BYTE>& PictureBytes() const { return m_picture; }
    const CBitmap& Picture() const { return m_bmpPicture; }
    CString InfoTipText() const;

    // Runs the icon dialog; tests answer it here.
    std::function<INT_PTR(CEMapIconDlg&)> m_runIconDlg = [](CEMapIconDlg& d) { return d.DoModal(); };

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

private:
    CString SavedMapFolder() const;
    // Takes a decoded picture and its bytes as the map's.
    bool TakePicture(std::vector<BYTE> bytes);
    void InvalidateMap();

    IEMapHost* m_pHost;
    std::list<CGridItem> m_icons;
    CImageList m_imgIcon, m_imgIconSel;
    CBitmap m_bmpBack, m_bmpPad, m_bmpPicture;
    CString m_strPath;
    bool m_bBound = false;
    bool m_bPictureLoaded = false;
    std::vector<BYTE> m_picture;
    CString m_strTip;
};
