// Single-line edits that keep out characters their field may not contain. Typed characters are
// checked one by one; text that arrives any other way (pasting) is filtered the same way.
#pragma once

#include "platform/ui/Controls.h"
#include "ui/SkinPainter.h"

enum class EditFilter { HostName, Digit, Color, FileName, Address };

// Whether a WM_CHAR character passes the filter.
bool EditFilterAccepts(EditFilter kind, unsigned nChar);
// The text with every printable character that the filter refuses removed.
CString EditFilterText(EditFilter kind, const CString& text);

class CFilterEditBase : public CEdit {
public:
    explicit CFilterEditBase(EditFilter kind, bool bColors) : m_kind(kind), m_bColors(bColors) {
        m_brBack.CreateSolidBrush(0xFFFFFF);
    }
    void SetTextColor(COLORREF crText) { m_crText = crText; }
    EditFilter Kind() const { return m_kind; }

protected:
    void OnReflectedChange() override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;

    CBrush m_brBack;
    COLORREF m_crText = SKIN_TEXT_DARK;

private:
    EditFilter m_kind;
    bool m_bColors;
};

class CHostNameEdit : public CFilterEditBase {
public:
    CHostNameEdit() : CFilterEditBase(EditFilter::HostName, true) {}
};
class CDigitEdit : public CFilterEditBase {
public:
    CDigitEdit() : CFilterEditBase(EditFilter::Digit, true) {}
};
class CColorEdit : public CFilterEditBase {
public:
    CColorEdit() : CFilterEditBase(EditFilter::Color, true) {}
};
class CFileNameEdit : public CFilterEditBase {
public:
    CFileNameEdit() : CFilterEditBase(EditFilter::FileName, true) {}
};
class CAddressEdit : public CFilterEditBase {
public:
    CAddressEdit() : CFilterEditBase(EditFilter::Address, false) {}
};
