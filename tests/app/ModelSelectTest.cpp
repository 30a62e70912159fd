// The model chooser: its two forms and what OK returns, the forms' layout, and where the radios,
// captions and backgrounds paint; a picture of each form in the build folder.
#include <gtest/gtest.h>

#include <QTimer>
#include <string>

#include "app/ModelSelectDlg.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

void Shot(CWnd* w, const char* name) {
    ztest::Pump(50);
    const QImage img = ztest::RenderWindow(w);
    EXPECT_FALSE(img.isNull());
    img.save(QString::fromStdString((ztest::BinaryDir() / name).string()), "PNG");
}

// Where radio i stands, written out from the window's design: two columns, five rows 35 apart, each
// caption to the right of its radio and 2 pixels lower.
CRect RadioRect(int i) {
    const int xs[2] = {44, 266}, ys[5] = {49, 84, 119, 154, 189};
    return CRect(CPoint(xs[i % 2], ys[i / 2]), CSize(16, 16));
}
CRect CaptionRect(int i) {
    const int xs[2] = {68, 291}, ys[5] = {51, 86, 121, 156, 191};
    return CRect(CPoint(xs[i % 2], ys[i / 2]), CSize(182, 17));
}

CRect ClientRectOf(CWnd& parent, CWnd& child) {
    CRect rc;
    child.GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    return rc;
}

}  // namespace

TEST(ModelSelect, FormsAndChoices) {
    struct Case {
        int form;
        int radio;  // -1: press OK at once
        int generation, family, choice;
    };
    const Case cases[] = {
        {kModelFormSearch, -1, 1, 1, -1}, {kModelFormSearch, 0, 0, 0, -1},  {kModelFormSearch, 7, 1, 7, -1},
        {kModelFormSearch, 8, 1, 9, -1},  {kModelFormSearch, 9, 1, 10, -1}, {kModelFormLocal, -1, -1, 0, 0},
        {kModelFormLocal, 1, -1, 0, 1},
    };
    for (const Case& c : cases) {
        CModelSelectDlg dlg(c.form, nullptr);
        QTimer::singleShot(0, [&] {
            ztest::Pump(20);  // the radios' own unchecking of the others, posted at the start
            if (c.radio >= 0)
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MODEL_RADIO_FIRST + c.radio, BN_CLICKED), 0);
            if (c.form == kModelFormLocal && c.radio < 0) Shot(&dlg, "modelselect_local.png");
            if (c.form == kModelFormSearch && c.radio == 7) Shot(&dlg, "modelselect_search.png");
            dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.form << " " << c.radio;
        EXPECT_EQ(dlg.m_nGeneration, c.generation) << c.radio;
        EXPECT_EQ(dlg.m_nFamily, c.family) << c.radio;
        EXPECT_EQ(dlg.m_nChoice, c.choice) << c.radio;
    }
    for (int r = 0; r < kModelRadioCount; ++r) EXPECT_NE(ModelChoiceForRadio(r).family, 8);
    CModelSelectDlg cancelled(kModelFormSearch, nullptr);
    QTimer::singleShot(0, [&] { cancelled.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_nGeneration, -1);
}

TEST(ModelSelectLayout, FormsDifferInHeightRadiosAndBackground) {
    struct Case {
        int form;
        CSize client;
        int shown;
        CRect back;
        UINT backBitmap;
    };
    const Case cases[] = {
        {kModelFormSearch, CSize(516, 258), 10, CRect(16, 29, 500, 223), IDB_MODELSELECT_SEARCH_BG},
        {kModelFormLocal, CSize(516, 113), 2, CRect(16, 29, 500, 84), IDB_MODELSELECT_LOCAL_BG},
    };
    for (const Case& c : cases) {
        const ModelSelectLayout l = ComputeModelSelectLayout(c.form);
        EXPECT_TRUE(l.client == c.client) << c.form;
        EXPECT_EQ(l.shown, c.shown) << c.form;
        EXPECT_TRUE(l.back == c.back) << c.form;
        EXPECT_EQ(l.backBitmap, c.backBitmap) << c.form;
        // The shown radios and captions sit on the background; the frame's OK and Cancel below it.
        for (int i = 0; i < l.shown; ++i) {
            CRect both;
            both.UnionRect(RadioRect(i), CaptionRect(i));
            CRect inside;
            inside.IntersectRect(both, l.back);
            EXPECT_TRUE(inside == both) << c.form << " radio " << i;
        }
        CSkinFrame frame;
        frame.ComputeRects(l.client.cx, l.client.cy);
        for (const CRect& b : {frame.m_rcOk, frame.m_rcCancel}) {
            EXPECT_GE(b.top, l.back.bottom) << c.form;
            EXPECT_LE(b.bottom, l.client.cy) << c.form;
        }
    }
}

TEST(ModelSelect, EachFormPaintsItsRadiosCaptionsAndBackgroundInPlace) {
    const QImage radio = ResLoadBitmap(IDB_RADIO), radioDown = ResLoadBitmap(IDB_RADIO_DOWN);
    const QImage caption = ResLoadBitmap(IDB_MODELSELECT_CAPTION), title = ResLoadBitmap(IDB_TITLE_LABEL);
    ASSERT_FALSE(radio.isNull() || radioDown.isNull() || caption.isNull() || title.isNull());
    ASSERT_NE(ztest::PixelAt(radio, 8, 8), ztest::PixelAt(radioDown, 8, 8));  // checked shows apart
    for (const int form : {kModelFormSearch, kModelFormLocal}) {
        CModelSelectDlg dlg(form, nullptr);
        ASSERT_TRUE(dlg.Create(IDD_MODEL_SELECT, nullptr));
        ztest::ShowAndWait(&dlg);
        const int checked = form == kModelFormLocal ? 0 : 1;
        ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.CheckedRadio() == checked; }));
        const ModelSelectLayout l = ComputeModelSelectLayout(form);
        const QImage img = ztest::RenderWindow(&dlg);
        ASSERT_EQ(img.width(), l.client.cx);
        ASSERT_EQ(img.height(), l.client.cy);

        const QImage back = ResLoadBitmap(l.backBitmap);
        for (const CPoint p : {CPoint(2, 2), CPoint(470, 3), CPoint(5, l.back.Height() - 3)})
            EXPECT_EQ(ztest::PixelAt(img, l.back.left + p.x, l.back.top + p.y),
                      ztest::PixelAt(back, p.x, p.y))
                << form << " background " << p.x << "," << p.y;
        EXPECT_EQ(ztest::PixelAt(img, 10 + 196, 3 + 8), ztest::PixelAt(title, 196, 8)) << form << " title";

        for (int i = 0; i < kModelRadioCount; ++i) {
            const bool shown = i < l.shown;
            EXPECT_EQ(dlg.m_radio[i].IsWindowVisible() != FALSE, shown) << form << " radio " << i;
            EXPECT_EQ(dlg.m_lbl[i + 1].IsWindowVisible() != FALSE, shown) << form << " caption " << i;
            if (!shown) continue;
            EXPECT_TRUE(ClientRectOf(dlg, dlg.m_radio[i]) == RadioRect(i)) << form << " radio " << i;
            EXPECT_TRUE(ClientRectOf(dlg, dlg.m_lbl[i + 1]) == CaptionRect(i)) << form << " caption " << i;
            const CRect r = RadioRect(i), c = CaptionRect(i);
            const QImage& face = i == checked ? radioDown : radio;
            EXPECT_EQ(ztest::PixelAt(img, r.left + 8, r.top + 8), ztest::PixelAt(face, 8, 8))
                << form << " radio " << i;
            // The caption's right end, past its text, is its bitmap.
            EXPECT_EQ(ztest::PixelAt(img, c.right - 3, c.top + 8), ztest::PixelAt(caption, 179, 8))
                << form << " caption " << i;
        }
        if (form == kModelFormLocal) {
            // The third radio's place is bare in the local form.
            const CRect hidden = RadioRect(2);
            EXPECT_NE(ztest::PixelAt(img, hidden.left + 8, hidden.top + 8), ztest::PixelAt(radio, 8, 8));
        }
        dlg.DestroyWindow();
    }
}
