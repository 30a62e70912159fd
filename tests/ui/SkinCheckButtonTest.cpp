/*
 * Puts check, radio and push buttons into a live dialog, feeds them synthetic mouse and keyboard
 * input, and compares the check state with the BN_CLICKED commands that reached the dialog. The
 * dialog counts those commands, so the tests see both what a button stores and what it tells its
 * parent. Input is followed by a pump of the event queue before results are read. The mask region
 * test at the end needs no window and works on a small bitmap.
 */
#include <gtest/gtest.h>

#include "support/UiTestSupport.h"
#include "ui/SkinCheckButton.h"
#include "resources/ResourceIds.h"

using namespace ztest;

namespace {

class Host : public CDialog {
public:
    int clicks = 0;
    Host() {
        Create(100);
        MoveWindow(40, 40, 300, 200);
        ShowAndWait(this);
    }

protected:
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        // The high word of wParam is the notification code. The control id in the low word is
        // ignored, so a click from any child counts.
        if (HIWORD(w) == BN_CLICKED) ++clicks;
        return CDialog::OnCommand(w, l);
    }
};

}  // namespace

TEST(SkinCheckButton, CheckStateByKindAndInput) {
    enum Action { ClickIn, ReleaseOut, Space, SetOne, DoubleClick };
    struct Case {
        DWORD style;
        int kind;
        bool startChecked;
        Action action;
        int checked, clicks;
    };
    // A double click toggles twice, 0 to 1 to 0, and counts two clicks. A checked radio stays at 1
    // but still reports its click, and a push button stays at 0 even after SetCheck(1).
    const Case cases[] = {
        {BS_AUTOCHECKBOX, CSkinCheckButton::Check, false, ClickIn, 1, 1},
        {BS_AUTOCHECKBOX, CSkinCheckButton::Check, true, ClickIn, 0, 1},
        {BS_AUTOCHECKBOX, CSkinCheckButton::Check, false, ReleaseOut, 0, 0},
        {BS_AUTOCHECKBOX, CSkinCheckButton::Check, false, Space, 1, 1},
        {BS_AUTOCHECKBOX, CSkinCheckButton::Check, false, DoubleClick, 0, 2},
        {BS_AUTORADIOBUTTON, CSkinCheckButton::Radio, true, ClickIn, 1, 1},
        {BS_AUTORADIOBUTTON, CSkinCheckButton::Radio, true, Space, 1, 1},
        {BS_PUSHBUTTON, CSkinCheckButton::Push, false, SetOne, 0, 0},
        {BS_PUSHBUTTON, CSkinCheckButton::Push, false, ClickIn, 0, 1},
    };
    for (const Case& c : cases) {
        // A new host for each row starts the count at zero. It is declared before the button, so
        // the button is destroyed first.
        Host host;
        CSkinCheckButton b;
        b.Create("x", WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style, CRect(10, 10, 40, 40), &host, 500);
        b.SetSkin(IDB_CHECK, IDB_CHECK_DOWN, 0, 0, 0, 0, 1, 0, 0);
        // Only the style differs between the rows up to here, so the kind must follow from it.
        EXPECT_EQ(b.GetKind(), c.kind);
        if (c.startChecked) b.SetCheck(1);
        switch (c.action) {
            case ClickIn:
                MouseClick(&host, CPoint(20, 20));
                break;
            case ReleaseOut:
                MousePress(&host, CPoint(20, 20));
                // This point is outside the button but inside the host, so the press is abandoned:
                // no toggle and no click.
                MouseRelease(&host, CPoint(200, 150));
                break;
            case Space:
                b.SetFocus();
                KeyClick(&b, Qt::Key_Space);
                break;
            case SetOne:
                b.SetCheck(1);
                break;
            case DoubleClick:
                MouseDoubleClick(&host, CPoint(20, 20));
                break;
        }
        Pump(20);
        EXPECT_EQ(b.GetCheck(), c.checked) << c.style << " action " << c.action;
        EXPECT_EQ(host.clicks, c.clicks) << c.style << " action " << c.action;
    }
}

TEST(SkinCheckButton, CheckingARadioUnchecksTheRestOfItsGroup) {
    Host host;
    CSkinCheckButton r[3];
    CButton after;
    // Only the first radio carries WS_GROUP, which opens the group for all three. The third one
    // spans x 90 to 120, so the click at x 100 lands on it.
    for (int i = 0; i < 3; ++i)
        r[i].Create("", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0u),
                    CRect(10 + 40 * i, 10, 40 + 40 * i, 40), &host, 600 + static_cast<UINT>(i));
    // Its own WS_GROUP ends the radio group, so its check must survive the click.
    after.Create("", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTOCHECKBOX, CRect(200, 10, 230, 40), &host, 700);
    r[0].SetCheck(1);
    after.SetCheck(1);
    Pump(10);
    MouseClick(&host, CPoint(100, 20));  // the third radio
    Pump(20);
    EXPECT_EQ(r[0].GetCheck(), 0);
    EXPECT_EQ(r[1].GetCheck(), 0);
    EXPECT_EQ(r[2].GetCheck(), 1);
    EXPECT_EQ(after.GetCheck(), 1);  // outside the group
}

TEST(SkinCheckButton, MaskRegionHasHolesAndKeepsTheLastPixelOfARow) {
    QImage m(6, 2, QImage::Format_RGB32);
    m.fill(Qt::white);
    // White is the colour left out of the region. Column 5 is the last of six, so no white pixel
    // follows to close that run.
    for (int x : {1, 2, 5}) m.setPixel(x, 0, qRgb(0, 0, 0));  // the row ends on a solid pixel
    m.setPixel(0, 1, qRgb(0, 0, 0));
    CBitmap mask;
    ASSERT_TRUE(mask.CreateFromImage(m));
    CRgn rgn;
    ASSERT_TRUE(BuildMaskRegion(mask, 0xFFFFFF, rgn));
    const std::pair<CPoint, bool> cases[] = {{{0, 0}, false}, {{1, 0}, true}, {{2, 0}, true}, {{3, 0}, false},
                                             {{5, 0}, true},  {{0, 1}, true}, {{1, 1}, false}};
    for (auto [pt, in] : cases) EXPECT_EQ(rgn.PtInRegion(pt) != 0, in) << pt.x << "," << pt.y;
}
