// The owner of the list and slider popups (the remote panel, the local search window): it keeps one
// popup at a time and hands a pick to the page that opened the popup, while that page is still there.
#pragma once

#include "platform/ui/Wnd.h"

class IPopupOwner {
public:
    virtual ~IPopupOwner() = default;
    virtual void OnListPopupPick(CWnd* opener, int listId, int index) = 0;
    virtual void OnSliderPopupPick(CWnd* opener, int id, int v1, int v2, int v3) = 0;
    // The popup is going; its slot is emptied.
    virtual void ForgetPopup(const CWnd* popup) = 0;
    // The owner as the popups' parent window.
    virtual CWnd* PopupParent() = 0;
};
