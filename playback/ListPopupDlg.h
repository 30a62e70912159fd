// The list popup: a column, or four columns, of up to 39 texts just below the point where a date
// field was pressed; a click on one hands its index to the page that opened the popup.
#pragma once

#include <memory>

#include "playback/PopupOwner.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_LIST_POPUP = 240;
inline constexpr UINT IDC_POPUP_LABEL_FIRST = 790;  // 790-828
inline constexpr int kListPopupMax = 39;

// What the opening page hands over (copied whole into the popup).
struct ListPopupItems {
    int count = 0;  // 1-39
    char text[100][260] = {};
    RECT anchor{};               // the pressed field's window rectangle, screen coordinates
    int clickX = 0, clickY = 0;  // the press within the anchor
    int width = 0;
};

// A label of a popup that tells its parent of a click (WM_COMMAND, code 0).
class CPopupLabel : public CSkinLabel {
protected:
    void OnLButtonUp(UINT nFlags, CPoint point) override;
};

struct ListPopupLayout {
    bool refused = false;  // a count outside 1-39
    CRect window;          // screen coordinates, inside the work area
    int height = 0;        // the item area
    CRect rowPiece[kListPopupMax][3];
    CRect label[kListPopupMax];
    int count = 0;
};
ListPopupLayout ComputeListPopupLayout(const ListPopupItems& items, bool fourColumns, const RECT& workArea);
// Where a popup of that size goes: centred below the press, moved inside the work area.
CRect PlacePopup(const RECT& anchor, int clickX, int clickY, int w, int h, const RECT& workArea);

// The work area of the monitor the anchor lies on.
RECT PopupWorkArea(const RECT& anchor);

class CListPopupDlg : public CDialog, public CSkinPainter {
public:
    CListPopupDlg(IPopupOwner* owner, CWnd* opener, int listId, const ListPopupItems& items, int firstEnabled,
                  bool fourColumns, const RECT& workArea);
    BOOL Create();
    const ListPopupLayout& Layout() const { return m_layout; }
    CPopupLabel m_lbl[kListPopupMax];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnClose() override;
    void PostNcDestroy() override;

private:
    IPopupOwner* m_pOwner;
    CWnd* m_pOpener;
    int m_nListId, m_nFirstEnabled;
    bool m_bFour;
    std::unique_ptr<ListPopupItems> m_items;
    ListPopupLayout m_layout;
    CBitmap m_bmpFrame[9], m_bmpRow[3];
};

// Creates and shows a list popup on the anchor's monitor; nullptr when it could not.
CListPopupDlg* OpenListPopup(IPopupOwner* owner, CWnd* opener, int listId, const ListPopupItems& items,
                             int firstEnabled, bool fourColumns);
