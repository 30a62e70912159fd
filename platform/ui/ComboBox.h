// Combo box: drop-down lists of texts with item data and CBN_ notifications.
#pragma once

#include "platform/ui/Wnd.h"

// Puts Win32-style calls in front of a Qt combo box. While the class itself changes the list or
// the selection it raises m_bQuiet, so the parent gets no CBN_SELCHANGE for its own calls.
// ZComboWidget, a friend, tells the parent when the list opens and closes.
class CComboBox : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddString(LPCSTR text);
    int InsertString(int nIndex, LPCSTR text);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    void GetLBText(int nIndex, CString& text) const;
    int GetLBTextLen(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR data);
    DWORD_PTR GetItemData(int nIndex) const;
    int FindStringExact(int nStartAfter, LPCSTR text) const;
    int SelectString(int nStartAfter, LPCSTR text);
    void ShowDropDown(BOOL bShow = TRUE);
    BOOL GetDroppedState() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void ApplyText(const CString& text) override;
    CString ReadText() const override;

private:
    friend class ZComboWidget;
    bool m_bQuiet = false;
};
