// Edit: one-line and multi-line text fields with EN_ notifications.
#pragma once

#include "platform/ui/Wnd.h"

// A text field whose widget is chosen at creation from ES_MULTILINE; changing that style later
// does not swap the widget. Selection and length limit work on the one-line form.
class CEdit : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetLimitText(UINT nMax);
    void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
    UINT GetLimitText() const;
    void SetPasswordChar(char ch);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE);
    // Positions count characters of the Qt text, not bytes of the 8-bit string.
    void GetSel(int& nStart, int& nEnd) const;
    void ReplaceSel(LPCSTR text, BOOL bCanUndo = FALSE);
    int GetLineCount() const;
    bool IsEditControl() const override { return true; }

protected:
    // EN_CHANGE reflected to the edit itself, before the parent is told.
    virtual void OnReflectedChange() {}
    QWidget* CreateWidget(QWidget* parent) override;
    void ApplyText(const CString& text) override;
    CString ReadText() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    // Colours last put into the palette. The start value is outside what RGB() yields, so the
    // first paint applies its colours.
    COLORREF m_lastText = 0xFFFFFFFF, m_lastBack = 0xFFFFFFFF;
};
