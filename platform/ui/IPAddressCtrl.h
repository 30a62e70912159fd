// IP address control: four fields of 0..255 side by side, IPM_ messages, IPN_FIELDCHANGED to the
// parent (WM_NOTIFY) when the user changes a field.
#pragma once

#include "platform/ui/Wnd.h"

inline constexpr UINT IPM_CLEARADDRESS = WM_USER + 100;
inline constexpr UINT IPM_SETADDRESS = WM_USER + 101;  // lParam: MAKEIPADDRESS
inline constexpr UINT IPM_GETADDRESS = WM_USER + 102;  // lParam: DWORD*; returns the non-blank fields
inline constexpr UINT IPM_SETFOCUS = WM_USER + 104;    // wParam: the field
inline constexpr UINT IPM_ISBLANK = WM_USER + 105;
inline constexpr UINT IPN_FIELDCHANGED = static_cast<UINT>(-860);

struct NMIPADDRESS {
    NMHDR hdr;
    int iField = 0;
    int iValue = 0;  // the field's value, -1 when blank
};

constexpr LPARAM MAKEIPADDRESS(int b1, int b2, int b3, int b4) {
    return static_cast<LPARAM>((static_cast<DWORD>(b1 & 0xFF) << 24) | (static_cast<DWORD>(b2 & 0xFF) << 16) |
                               (static_cast<DWORD>(b3 & 0xFF) << 8) | static_cast<DWORD>(b4 & 0xFF));
}
constexpr int FIRST_IPADDRESS(LPARAM x) {
    return static_cast<int>((static_cast<DWORD>(x) >> 24) & 0xFF);
}
constexpr int SECOND_IPADDRESS(LPARAM x) {
    return static_cast<int>((static_cast<DWORD>(x) >> 16) & 0xFF);
}
constexpr int THIRD_IPADDRESS(LPARAM x) {
    return static_cast<int>((static_cast<DWORD>(x) >> 8) & 0xFF);
}
constexpr int FOURTH_IPADDRESS(LPARAM x) {
    return static_cast<int>(static_cast<DWORD>(x) & 0xFF);
}

class CIPAddressCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetAddress(BYTE b1, BYTE b2, BYTE b3, BYTE b4);
    void SetAddress(DWORD dwAddress);
    // The number of non-blank fields; blank fields read 0.
    int GetAddress(BYTE& b1, BYTE& b2, BYTE& b3, BYTE& b4) const;
    int GetAddress(DWORD& dwAddress) const;
    void ClearAddress();
    BOOL IsBlank() const;
    // Puts the caret into field 0..3 (typing goes there).
    void SetFieldFocus(WORD nField);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FieldEdited(int field);
};
