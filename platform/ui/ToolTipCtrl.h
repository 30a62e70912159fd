// Tooltips: texts per control or rectangle, from the string table or the owner (TTN_NEEDTEXT).
#pragma once

#include <memory>
#include <vector>
#include <utility>

#include "platform/ui/Wnd.h"

#define LPSTR_TEXTCALLBACK (reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1)))
inline constexpr UINT TTF_IDISHWND = 0x1;
inline constexpr UINT TTF_SUBCLASS = 0x10;
struct NMTTDISPINFO {
    NMHDR hdr;
    LPSTR lpszText = nullptr;
    char szText[80] = {};
    HINSTANCE hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using TOOLTIPTEXT = NMTTDISPINFO;

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    // Text from the string table, read each time the tip shows (so it follows the language).
    BOOL AddTool(CWnd* pWnd, UINT nIDText, const RECT* lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    // A fixed text, or LPSTR_TEXTCALLBACK: the owner supplies it on TTN_NEEDTEXT.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, const RECT* lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    // The text the tip of this tool would show now.
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    void Activate(BOOL bActivate) { m_bActive = bActivate != 0; }
    int SetMaxTipWidth(int iWidth) { return std::exchange(m_maxWidth, iWidth); }
    void SetDelayTime(UINT nDelay) { m_delay = nDelay; }
    void RelayEvent(MSG*) {}

private:
    struct Tool {
        HWND hwnd;
        UINT_PTR id;
        UINT stringId;
        bool callback;
        CString text;
    };
    const Tool* FindTool(HWND h, UINT_PTR id) const;
    CString Resolve(const Tool& t) const;
    bool OnToolTipEvent(QWidget* w, QEvent* e);
    friend class ToolTipFilter;
    std::vector<Tool> m_tools;
    std::unique_ptr<QObject> m_filter;
    bool m_bActive = true;
    int m_maxWidth = -1;
    UINT m_delay = 0;
};
