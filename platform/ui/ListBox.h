// List box: a list of texts with item data and LBN_ notifications.
#pragma once

#include "platform/ui/Wnd.h"

class CListBox : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddString(LPCSTR text);
    int InsertString(int nIndex, LPCSTR text);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetText(int nIndex, CString& text) const;
    int GetTextLen(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR data);
    DWORD_PTR GetItemData(int nIndex) const;
    int FindStringExact(int nStartAfter, LPCSTR text) const;

protected:
    // Must return a QListWidget, since the other methods cast GetWidget() to that type unchecked.
    QWidget* CreateWidget(QWidget* parent) override;

private:
    // True while the class itself changes rows or selection; the currentRowChanged handler then
    // sends no LBN_SELCHANGE.
    bool m_bQuiet = false;
};
