// The local setup window: a menu column and one page at a time (Global, Deinterlace, Camera Name),
// and the popup list from which a Global row's value is picked. Everything edits the record and the
// site-name working copies in place; the caller applies on OK and restores otherwise.
#pragma once

#include <memory>
#include <vector>

#include "app/LocalSetup.h"
#include "app/SiteRegistry.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Wnd.h"
#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_LOCAL_SETUP = 200;
inline constexpr UINT IDC_LOCAL_SET = 430;
inline constexpr UINT IDC_LOCAL_CLOSE = 435;
inline constexpr UINT IDC_LOCAL_MENU_FIRST = 450;  // 450-452
inline constexpr UINT IDC_LOCAL_ON = 550;
inline constexpr UINT IDC_LOCAL_OFF = 570;
inline constexpr UINT IDC_LOCAL_SITE = 10027;
inline constexpr UINT IDC_LOCAL_CAMNAME_FIRST = 530;  // 530-545
inline constexpr UINT IDC_LABEL_FIRST = 790;
inline constexpr UINT kStnClicked = 0;

class CLocalSetupDlg;
class CLocalGlobalPage;

// A label that tells its parent of a click (WM_COMMAND, code 0) and keeps where it was pressed.
class CClickLabel : public CSkinLabel {
public:
    CPoint GetPressPoint() const { return m_ptPress; }

protected:
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};

struct PickerRequest {
    int count = 0;
    char items[100][260] = {};
    RECT rcLabel{};   // screen rectangle of the clicked value
    POINT ptClick{};  // the last press in the label's client coordinates
    int width = 0;
};

// Where a picker lies and where its rows are.
struct PickerLayout {
    CRect window;  // screen coordinates
    int height = 0;
    CRect item[31];
    CRect label[31];
    int shown = 0;
};
PickerLayout ComputePickerLayout(const PickerRequest& req);

// A child of the local setup window on a template and background of its own, at a fixed place; the
// owner forgets it when it goes.
class CLocalSetupPart : public CDialog, public CSkinPainter {
public:
    BOOL Create();

protected:
    CLocalSetupPart(CLocalSetupDlg* pOwner, UINT nTemplate, UINT nBack, const CRect& rcPlace)
        : CDialog(nTemplate), m_pOwner(pOwner), m_nBack(nBack), m_rcPlace(rcPlace) {}
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void PostNcDestroy() override;
    CLocalSetupDlg* m_pOwner;

private:
    UINT m_nBack;
    CRect m_rcPlace;  // in the owner's client area
    CBitmap m_bmpBack;
};

class CLocalValuePicker : public CDialog, public CSkinPainter {
public:
    CLocalValuePicker(CLocalSetupDlg* pOwner, CWnd* pPage, int nRow, const PickerRequest& req);
    BOOL Create();
    int Row() const { return m_nRow; }
    CClickLabel m_lbl[31];
    const PickerLayout& Layout() const { return m_layout; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void PostNcDestroy() override;

private:
    CLocalSetupDlg* m_pOwner;
    CWnd* m_pPage;
    int m_nRow;
    PickerRequest m_req;
    PickerLayout m_layout;
    CBitmap m_bmpFrame[9], m_bmpRow[3];
};

// The Global page's rows: caption and value statics, string ids, fixed texts and picker width.
struct GlobalRow {
    UINT caption, value, captionText;
    int count;
    const char* fixed[3];
    UINT texts[3];
    int width;
};
extern const GlobalRow kGlobalRows[7];

// The draw-mode row's state, from the deciding screen and the sources shown.
struct DrawModeRule {
    bool forceRgb = false;  // the deciding screen exists without a working video surface
    bool enabled = true;
};

class CLocalGlobalPage : public CLocalSetupPart {
public:
    explicit CLocalGlobalPage(CLocalSetupDlg* pOwner);
    void OnPickerResult(int nRow, int nItem);
    CClickLabel m_lbl[14];  // 790-803
    // The value label of a row (0-6).
    CClickLabel& Value(int nRow);
    static CString ValueText(int nRow, int nValue);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;

private:
    void OnValueClicked(int nRow);
    void ChooseLocation();
    CBitmap m_bmpRow;
};

class CLocalDeinterlacePage : public CLocalSetupPart {
public:
    explicit CLocalDeinterlacePage(CLocalSetupDlg* pOwner);
    CSkinTextButton m_btnOn, m_btnOff;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CLocalCameraNamePage : public CLocalSetupPart {
public:
    explicit CLocalCameraNamePage(CLocalSetupDlg* pOwner);
    CComboBox m_cbSite;
    CColorEdit m_edName[16];
    CSkinLabel m_lbl[16];
    int m_nSites = 0;
    void LoadNames();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The camera names the selected entry edits, or null.
    char (*SelectedNames())[kTitleSize];
    bool m_bLoading = false;
};

class CLocalSetupMenu : public CLocalSetupPart {
public:
    explicit CLocalSetupMenu(CLocalSetupDlg* pOwner);
    static constexpr int kMaxEntries = 5;
    CSkinTextButton m_btn[kMaxEntries];
    void Select(int n);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CLocalSetupDlg : public CDialog, public CSkinPainter {
public:
    CLocalSetupDlg(CWnd* pParent, LocalSetupRecord* pRecord, BYTE nAlpha,
                   std::vector<std::unique_ptr<SiteNameEntry>>* pSiteNames, DrawModeRule rule = {});
    ~CLocalSetupDlg() override;

    // The menu's entry n chose its page.
    virtual void ShowPage(int nPage);
    void ClosePicker();
    void OpenPicker(CWnd* pPage, int nRow, const PickerRequest& req);
    void OnPickerSelect(CWnd* pPage, int nRow, int nItem);
    // A child window going: its slot is emptied.
    void Forget(const CWnd* pPart);

    CSkinButton m_btnSet, m_btnClose;
    CSkinTextButton m_btnOk, m_btnCancel;
    CLocalSetupMenu* m_pMenu = nullptr;
    CLocalGlobalPage* m_pGlobal = nullptr;
    CLocalDeinterlacePage* m_pDeinterlace = nullptr;
    CLocalCameraNamePage* m_pCameraName = nullptr;
    CLocalValuePicker* m_pPicker = nullptr;
    LocalSetupRecord* m_pRecord;
    std::vector<std::unique_ptr<SiteNameEntry>>* m_pSiteNames;
    DrawModeRule m_drawRule;
    // The menu's captions, top to bottom (at most CLocalSetupMenu::kMaxEntries).
    std::vector<CString> m_menuTexts;

protected:
    // Shows Global (0), Deinterlace (1) or Camera Name (2) and destroys the other two; any other number
    // destroys all three. Returns the page shown, or null.
    CDialog* ShowSharedPage(int nPage);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void OnSet();
    BYTE m_nAlpha;
    CBitmap m_bmpBack;
    CRect m_rcBack{0, 0, 618, 546};
};
