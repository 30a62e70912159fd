// Report list drawn in the skin font and colours, and the drop-down that edits one of its cells.
#pragma once

#include <vector>

#include "platform/ui/ComboBox.h"
#include "platform/ui/ListCtrl.h"
#include "ui/SkinPainter.h"

class CSkinListCtrl : public CListCtrl {
public:
    CSkinListCtrl();
    // Only the column count and the colour take effect: the row font is always the 9-point skin font.
    void SetSkin(int nColumns, COLORREF crText, BOOL bBold, int nFontHeight, const CString& strFace);
    void SetTextColor(COLORREF crText) { m_crText = crText; }
    void SetFontHeight(int nHeight);
    // Whether a row is drawn in the highlight look, from its state and the list's focus.
    static bool RowHighlighted(UINT itemState, bool listFocused, bool showSelAlways);

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

private:
    void RebuildFont();
    COLORREF m_crText;
    LOGFONT m_lf;
    CFont m_font;
    int m_nColumns = 0;
};

// Made with new over a cell; reports the choice as LVN_ENDLABELEDIT to the list's parent (NULL text
// when cancelled with Escape) and deletes itself.
class CCellComboBox : public CComboBox {
public:
    CCellComboBox(int nItem, int nSubItem, const std::vector<CString>* pChoices, int nSel);
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    int OnCreate() override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;
    void PostNcDestroy() override { delete this; }

private:
    void Finish();
    int m_nItem, m_nSubItem;
    std::vector<CString> m_choices;
    int m_nSel;
    BOOL m_bCancelled = FALSE;
    bool m_bDone = false;
};
