/*
 * Checks the skinned label, tooltip and picture control on a shown host dialog. The label and
 * picture tests compare rendered pixels with resource bitmaps or the system face colour, while the
 * tooltip test reads the text back after changing the string table.
 */
#include <gtest/gtest.h>

#include "platform/resources/ResourceStrings.h"
#include "support/UiTestSupport.h"
#include "ui/SkinLabel.h"
#include "ui/SkinStatics.h"
#include "resources/ResourceIds.h"

using namespace ztest;

namespace {
class Host : public CDialog {
public:
    Host() {
        Create(100);
        MoveWindow(40, 40, 300, 200);
        ShowAndWait(this);
    }
};
}  // namespace

TEST(SkinLabel, HoverCapShowsOnlyWhileHovered) {
    Host host;
    CSkinLabel label;
    label.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 200, 30), &host);
    label.SetStyle(0x00FFFF00, 0xFFFFFF, 0, TRUE, TRUE, 9, "Arial Bold");
    ASSERT_TRUE(label.SetBitmap(0, IDB_MSGBOX_LINE2));
    ASSERT_TRUE(label.SetBitmap(1, IDB_INPUTBOX_PROMPT));
    // Sets the width to 200 after the bitmaps are in, so the 9-pixel cap covers columns 191 to 199
    // and column 195 is the cap's column 4.
    label.MoveWindow(10, 10, 200, 20);
    const QImage cap = ResLoadBitmap(IDB_INPUTBOX_PROMPT), back = ResLoadBitmap(IDB_MSGBOX_LINE2);
    // If the cap and the background had the same colour at the sampled points, the hover
    // comparison below would prove nothing.
    ASSERT_NE(PixelAt(cap, 4, 2), PixelAt(back, 0, 2));
    struct Step {
        CPoint mouse;
        bool hovered;
    };
    // The order matters: the second point is outside the label, so it shows that leaving takes
    // away the cap drawn by the first.
    for (const Step& s : {Step{CPoint(50, 20), true}, Step{CPoint(280, 150), false}}) {
        MouseMove(&host, s.mouse);
        Pump(20);
        EXPECT_EQ(label.IsHovered() != 0, s.hovered);
        const QImage img = RenderWindow(&label);
        // the 9-pixel cap at the right edge, drawn from the cap's top-left corner
        EXPECT_EQ(PixelAt(img, 195, 2) == PixelAt(cap, 4, 2), s.hovered);
    }
    // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels; the minus sign asks for character height
    // rather than cell height.
    EXPECT_EQ(label.GetLogFontDesc().lfHeight, -12);
}

TEST(SkinToolTip, TipTextFollowsTheStringTable) {
    Host host;
    CButton b;
    b.Create("x", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &host, 50);
    CSkinToolTip tip;
    ASSERT_TRUE(tip.Create(&host));
    ASSERT_TRUE(tip.AddControlTool(&b, IDS_OK));
    ResSetStringTable({{IDS_OK, "OK"}});
    CString text;
    tip.GetText(text, &b);
    EXPECT_EQ(text, CString("OK"));
    // The tool is not added again, so the new text can only come from looking up its string id at
    // the time of the call.
    ResSetStringTable({{IDS_OK, "Bestätigen"}});
    tip.GetText(text, &b);
    EXPECT_EQ(text, CString("Bestätigen"));
    // The table outlives the test, so it is emptied to keep these strings from later tests.
    ResSetStringTable({});
}

TEST(PictureStatic, StretchesThePictureAndKeepsItAcrossColourChanges) {
    Host host;
    CPictureStatic pic;
    pic.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &host);
    EXPECT_FALSE(pic.SetBitmap(64999u));
    ASSERT_TRUE(pic.SetBitmap(1640u));
    // The width is the picture's own, not that of the 100-pixel control it is stretched to.
    EXPECT_EQ(pic.GetBitmapInfo().bmWidth, 308);
    pic.SendMessage(0x0015);  // WM_SYSCOLORCHANGE reloads it
    EXPECT_EQ(pic.GetBitmapInfo().bmWidth, 308);
    CPictureStatic empty;
    empty.Create("", WS_CHILD | WS_VISIBLE, CRect(120, 10, 220, 60), &host);
    Pump(20);
    // with a picture the face colour never shows; without one it fills the control
    const QImage img = RenderWindow(&pic), none = RenderWindow(&empty);
    EXPECT_EQ(PixelAt(none, 50, 25), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(PixelAt(img, 50, 25), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(PixelAt(img, 2, 2), GetSysColor(COLOR_BTNFACE));
}
