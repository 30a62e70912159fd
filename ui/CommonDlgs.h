// The shared modal boxes: message box (one to three lines, OK / Cancel), input box and password box.
// Unlike the other windows they keep the standard dialog keys: Enter gives IDOK, Escape IDCANCEL.
#pragma once

#include "ui/FilterEdit.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

class CCmsDlg;

// The main window's GetSkinFont: a box given the main window draws its prompt in it. The program's
// main window sets it (this layer does not see that window's class); unset, the parent's font is used.
using MainSkinFontFn = void (*)(const CCmsDlg* pMain, LOGFONT* out, int nPointSize);
void SetMainSkinFontFn(MainSkinFontFn fn);

// Longest stored site password; a re-entry of it must fit.
inline constexpr int PASSWORD_MAX_CHARS = 15;

// Control ids of the boxes.
inline constexpr UINT IDC_MSGBOX_LINE1 = 790, IDC_MSGBOX_LINE2 = 791, IDC_MSGBOX_LINE3 = 792;
inline constexpr UINT IDC_BOX_TEXT = 383;  // the input box's and the password box's edit

// Places the buttons of a box by its button mode: 1 OK only, 2 Cancel only, else both.
struct MessageBoxLayout {
    CRect line[3];
    UINT lineBitmap[3] = {0, 0, 0};
    bool showOk = false, showCancel = false;
    CPoint ok, cancel;
};
MessageBoxLayout ComputeMessageBoxLayout(int nLineCount, const int nLineWidth[3], int nButtonMode);

class CMessageBoxDlg : public CDialog, public CSkinPainter {
public:
    CMessageBoxDlg(CWnd* pParent, BYTE nAlpha);

    CSkinTextButton m_btnCancel, m_btnOk;
    CSkinLabel m_lblLine[3];
    char m_szLine[3][260] = {};
    int m_nLineWidth[3] = {0, 0, 0};
    int m_nLineCount = 0;
    int m_nButtonMode = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

    BYTE m_nAlpha;
    CBitmap m_bmpBack;
    CRect m_rcBack{0, 0, 308, 136};
};

class CInputBoxDlg : public CDialog, public CSkinPainter {
public:
    // The prompt is kept up to its first 259 characters.
    CInputBoxDlg(CWnd* pParent, CCmsDlg* pMain, BYTE nAlpha, LPCSTR szPrompt, BOOL bShowCancel);
    // The client program's box: its own template and only the OK button, at the bottom right.
    CInputBoxDlg(CWnd* pParent, CCmsDlg* pMain, BYTE nAlpha, LPCSTR szPrompt);

    CFileNameEdit m_edText;
    CString m_strText;
    CSkinTextButton m_btnOk, m_btnCancel;
    const char* GetPrompt() const { return m_szPrompt; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

    CBitmap m_bmpBack, m_bmpPrompt;
    CCmsDlg* m_pMain;
    CRect m_rcBack{0, 0, 356, 86}, m_rcDrag{0, 0, 356, 86}, m_rcPrompt{14, 22, 120, 37};
    BOOL m_bShowCancel;
    BYTE m_nAlpha;
    char m_szPrompt[260] = {};
};

class CPasswordDlg : public CDialog, public CSkinPainter {
public:
    CPasswordDlg(CWnd* pParent, BYTE nAlpha, BOOL bViaOwner);

    CHostNameEdit m_edPassword;
    CString m_strPassword;
    // Characters the box takes; set before DoModal (a login's password takes 16).
    int m_nMaxChars = PASSWORD_MAX_CHARS;
    CSkinTextButton m_btnOk, m_btnCancel;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

    CBitmap m_bmpBack, m_bmpPrompt;
    CRect m_rcBack{0, 0, 356, 86}, m_rcDrag{0, 0, 356, 86}, m_rcPrompt{14, 22, 120, 37};
    BYTE m_nAlpha;
    BOOL m_bViaOwner;
};
