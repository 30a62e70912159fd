/*
 * Checks where the skinned dialog frame puts its parts and what it paints. One test compares the
 * rectangles computed for a given width and height; the other paints a dialog's frame into an
 * off-screen bitmap and compares pixels with the corner resources.
 */
#include <gtest/gtest.h>

#include "platform/resources/ResourceStrings.h"
#include "support/UiTestSupport.h"
#include "ui/SkinFrame.h"
#include "resources/ResourceIds.h"

TEST(SkinFrame, PlacesOfA651By430Dialog) {
    CSkinFrame f;
    f.ComputeRects(651, 430);
    // Buttons keep their distance from the right and bottom edges: OK starts at 651 - 227 = 424,
    // and both tops are at 430 - 28 = 402. The top edge runs on under its right corner to 651,
    // while the bottom edge stops at 626, where its corner begins.
    const std::pair<CRect, CRect> cases[] = {
        {f.m_rcOk, CRect(424, 402, 524, 426)},
        {f.m_rcCancel, CRect(531, 402, 631, 426)},
        {f.m_rcTitle, CRect(108, 0, 540, 20)},
        {f.m_rcDrag, CRect(0, 0, 651, 20)},
        {f.m_rcPiece[CSkinFrame::Top], CRect(21, 0, 651, 36)},
        {f.m_rcPiece[CSkinFrame::TopRight], CRect(626, 0, 651, 36)},
        {f.m_rcPiece[CSkinFrame::Left], CRect(0, 36, 21, 387)},
        {f.m_rcPiece[CSkinFrame::Bottom], CRect(21, 387, 626, 430)},
        {f.m_rcPiece[CSkinFrame::BottomRight], CRect(626, 387, 651, 430)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(cases[i].first == cases[i].second) << i;
}

TEST(SkinFrame, CornersDrawnUnscaledOverTheEdges) {
    class Dlg : public CDialog {
    public:
        CSkinFrame frame;
    };
    Dlg dlg;
    dlg.Create(100);
    dlg.MoveWindow(0, 0, 300, 200);
    dlg.frame.Layout(&dlg);
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateFromImage(QImage(300, 200, QImage::Format_RGB32)));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&canvas);
    dlg.frame.Paint(&dc);
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    const QImage& out = *canvas.Image();
    const QImage tr = ResLoadBitmap(IDB_FRAME_TR), bl = ResLoadBitmap(IDB_FRAME_BL);
    ASSERT_FALSE(tr.isNull());
    // the top-right corner covers the last 25 pixels of the top edge, copied from its own top-left part
    EXPECT_EQ(out.pixel(300 - 25 + 5, 7) | 0xFF000000, tr.pixel(5, 7) | 0xFF000000);
    // Row 200 - 43 + 10 = 167 is row 10 of the bottom-left piece. Setting the alpha byte on both
    // sides leaves only the colours to compare.
    EXPECT_EQ(out.pixel(3, 200 - 43 + 10) | 0xFF000000, bl.pixel(3, 10) | 0xFF000000);
}
