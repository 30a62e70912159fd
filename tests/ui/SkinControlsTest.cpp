/*
 * Tests the skinned controls and dialogs at two levels: plain functions for frames, filters, fonts
 * and layouts, and live windows driven by synthetic input. The window tests place a control in a
 * host dialog, send it mouse or key events, pump the queue and only then read its state, its
 * pixels or the host's log. Modal boxes block their caller, so a timer started beforehand presses
 * their keys. The string table is global, so the test that fills it also empties it before it
 * ends.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "platform/resources/ResourceStrings.h"
#include "support/UiTestSupport.h"
#include "ui/CommonDlgs.h"
#include "resources/ResourceIds.h"

using namespace ztest;

namespace {

// A parent that records the button notifications in the order they arrive.
class Host : public CDialog {
public:
    std::vector<std::string> log;
    Host() {
        Create(100);
        MoveWindow(40, 40, 400, 300);
        ShowAndWait(this);
    }

protected:
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        // A non-zero lParam is logged as "up" and zero as "down". The sender is not recorded, so a
        // log is only clear with one button in the host.
        if (m == WM_SKINBUTTON_STATE) log.push_back(l ? "up" : "down");
        return CDialog::WindowProc(m, w, l);
    }
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (HIWORD(w) == BN_CLICKED) log.push_back("clicked");
        return CDialog::OnCommand(w, l);
    }
};

// A strip whose pixel at column x has the colour x, so a copy shows which source columns it took.
QImage ColumnStrip(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // Blue holds the low eight bits of x and green the bits above them, so columns past 255 stay
    // distinct. Column 299 gets green 1 and blue 43, which read together as 1 * 256 + 43 = 299.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) img.setPixel(x, y, qRgb(0, x >> 8, x & 0xFF));
    return img;
}

}  // namespace

TEST(SkinPainter, FontHeightRule) {
    // The heights are points * 96 / 72, rounded to the nearest whole number and negated: 10 points
    // give 13.33, so -13. In a LOGFONT a negative height means character height rather than cell
    // height.
    const std::pair<int, LONG> cases[] = {{9, -12}, {12, -16}, {16, -21}, {10, -13}};
    for (auto [pt, h] : cases) EXPECT_EQ(SkinFontHeight(pt), h) << pt;
}

TEST(SkinPainter, FrameCopyTakesColumnsOfTheFrameAndLeavesTheRest) {
    CBitmap strip;
    ASSERT_TRUE(strip.CreateFromImage(ColumnStrip(400, 27)));
    CBitmap canvas;
    ASSERT_TRUE(canvas.CreateFromImage(QImage(150, 40, QImage::Format_RGB32)));
    // A QImage made from a size alone has undefined pixels, so a known colour is needed to show
    // what the copy left untouched.
    canvas.Image()->fill(qRgb(9, 9, 9));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&canvas);
    // Frame 2 of width 100 starts at source column 200, so canvas columns 0 to 99 must receive
    // source columns 200 to 299.
    CSkinPainter::DrawSkinBitmap(&dc, strip, 0, 0, 100, 27, FALSE, 2);
    CSkinPainter::DrawSkinBitmap(&dc, nullptr, 0, 0, 150, 40, FALSE, 0);  // draws nothing
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    const QImage& out = *canvas.Image();
    // The mask drops alpha and red and leaves the column number that ColumnStrip stored in green
    // and blue.
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFF, 200u);
    EXPECT_EQ(out.pixel(99, 26) & 0xFFFF, 299u);
    // Column 100 is the first one right of the frame, and row 30 below lies under its 27 rows.
    EXPECT_EQ(out.pixel(100, 5), qRgb(9, 9, 9));
    EXPECT_EQ(out.pixel(5, 30), qRgb(9, 9, 9));
}

TEST(SkinPainter, PageKeepsOpenOnAltF4EnterEscapeWhileAPlainDialogCloses) {
    class Page : public CDialog {
    public:
        // This hook sees a message before it is dispatched, so a key can be consumed here before
        // the dialog's default handling closes the window.
        BOOL PreTranslateMessage(MSG* m) override { return DialogPreTranslateMessage(this, m); }
    };
    Page page;
    page.Create(100);
    ShowAndWait(&page);
    KeyClick(&page, Qt::Key_F4, Qt::AltModifier);
    KeyClick(&page, Qt::Key_Return);
    KeyClick(&page, Qt::Key_Escape);
    Pump(50);
    EXPECT_TRUE(page.IsWindow() && page.IsWindowVisible());

    // The counterpart to the page: it shows that a synthetic Escape does close an ordinary dialog,
    // so the page did not stay open merely because keys have no effect.
    CDialog plain;
    plain.Create(100);
    ShowAndWait(&plain);
    KeyClick(&plain, Qt::Key_Escape);
    Pump(50);
    // Passes whether the window was destroyed or only hidden, and asks for visibility only while
    // there is a window.
    EXPECT_FALSE(plain.IsWindow() && plain.IsWindowVisible());
}

TEST(SkinButton, FramesByState) {
    // States 8 and -1 have no frame of their own and fall back to frame 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                         {6, 6}, {7, 7}, {8, 0}, {-1, 0}};
    for (auto [state, frame] : cases) EXPECT_EQ(SkinButtonFrame(state), frame) << state;
}

TEST(SkinButton, HoverLeaveAndDisabledStates) {
    struct Case {
        int start;
        bool disable;
        int hovered, left;
    };
    // Hovering adds 2 to states 0 and 4, and leaving takes it off again: 4, 6, 4. State 1 is not
    // changed by the pointer, and a disabled button holds state 3 throughout.
    const Case cases[] = {{0, false, 2, 0}, {4, false, 6, 4}, {1, false, 1, 1}, {0, true, 3, 3}};
    for (const Case& c : cases) {
        Host host;
        CSkinButton b;
        b.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 37), &host, 1001);
        b.SetState(c.start);
        if (c.disable) {
            b.EnableButton(FALSE);
            b.SetState(0);  // ignored while disabled
        }
        // The button covers x 10 to 110 and y 10 to 37, so this point is over it. The later move
        // to (300, 200) leaves the button but stays inside the host.
        MouseMove(&host, CPoint(50, 20));
        Pump(20);
        EXPECT_EQ(b.m_nState, c.hovered) << c.start;
        MouseMove(&host, CPoint(300, 200));
        Pump(20);
        EXPECT_EQ(b.m_nState, c.left) << c.start;
    }
}

TEST(SkinButton, StateNotificationsComeBeforeTheClick) {
    struct Case {
        CPoint release;
        bool strip, disable;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {CPoint(40, 20), false, false, {"down", "up", "clicked"}},
        {CPoint(300, 200), false, false, {"down", "up"}},  // released outside
        {CPoint(40, 20), true, false, {"down", "up", "clicked"}},
        {CPoint(40, 20), true, true, {}},  // a disabled strip button stays silent
    };
    for (const Case& c : cases) {
        Host host;
        CSkinButton skin;
        CStripButton strip;
        // Both classes run through the same steps by way of a base reference. The conditional
        // yields the object itself, so the strip button is not sliced, and only the chosen one
        // gets a window.
        CSkinButton& b = c.strip ? strip : skin;
        b.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 37), &host, 1001);
        // Acts on the strip button directly, so a row that sets disable must set strip too.
        if (c.disable) strip.EnableButton(FALSE);
        if (c.strip) {
            // EnableButton(FALSE) must leave the window itself enabled. The silence expected in
            // the last row therefore has to come from the button's own state.
            EXPECT_TRUE(b.IsWindowEnabled());
        }
        MousePress(&host, CPoint(40, 20));
        MouseRelease(&host, c.release);
        Pump(20);
        EXPECT_EQ(host.log, c.expect);
    }
}

TEST(SkinButton, DrawsTheStateFrameOfItsStrip) {
    Host host;
    CSkinTextButton b;
    b.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 37), &host, IDOK);
    ASSERT_TRUE(b.SetBitmap(IDB_MSGBOX_BUTTON));
    // The size is set to exactly one frame after the bitmap is loaded, so window column x matches
    // strip column frame * 100 + x. For state 3 the columns compared are 302 and 397.
    b.MoveWindow(10, 10, 100, 27);
    const QImage strip = ResLoadBitmap(IDB_MSGBOX_BUTTON);
    ASSERT_EQ(strip.width(), 400);
    for (int state : {0, 1, 3, 5}) {
        b.SetState(state);
        Pump(10);
        const QImage img = RenderWindow(&b);
        // State 5 has no frame of its own and is drawn with frame 0.
        const int frame = state == 5 ? 0 : state;
        // Corners carry no caption text.
        EXPECT_EQ(PixelAt(img, 2, 2), PixelAt(strip, frame * 100 + 2, 2)) << state;
        EXPECT_EQ(PixelAt(img, 97, 24), PixelAt(strip, frame * 100 + 97, 24)) << state;
    }
}

TEST(PercentBar, PiecesByPosition) {
    CPercentBar bar;
    bar.SetBackBitmap(IDB_PERCENT_BACK);
    bar.SetBarBitmap(IDB_PERCENT_BAR);
    bar.SetTextMode(TRUE, SKIN_TEXT_DARK);
    bar.SetRange(0, 100, FALSE);
    // Before the first SetPos the text has no decimal, while SetPos(0) in the last row below gives
    // "0.0 %".
    EXPECT_EQ(bar.GetText(), CString("0 %"));
    struct Case {
        int pos;
        std::vector<std::pair<int, CRect>> bar;  // piece, rectangle
        const char* text;
    };
    // Width 200, pieces 10 wide: the middle runs to trunc(pos / 102 * 190) + 10 (51: 95 + 10).
    const Case cases[] = {
        {1, {{0, CRect(0, 0, 10, 18)}}, "1.0 %"},
        {51, {{0, CRect(0, 0, 10, 18)}, {1, CRect(10, 0, 105, 18)}}, "51.0 %"},
        {100, {{0, CRect(0, 0, 10, 18)}, {1, CRect(10, 0, 190, 18)}, {2, CRect(190, 0, 200, 18)}}, "100.0 %"},
        {250, {{0, CRect(0, 0, 10, 18)}, {1, CRect(10, 0, 190, 18)}, {2, CRect(190, 0, 200, 18)}}, "100.0 %"},
        {0, {}, "0.0 %"},
    };
    // Position 250 is limited to the range and gives the same result as 100. There the end piece
    // takes the last 10 columns, so the middle stops at 190.
    for (const Case& c : cases) {
        bar.SetPos(c.pos);
        std::vector<std::pair<int, CRect>> got;
        // Layout also returns entries that are not part of the bar, and these are left out of the
        // comparison.
        for (const auto& p : bar.Layout(200))
            if (p.bar) got.push_back({p.piece, p.rc});
        EXPECT_EQ(got.size(), c.bar.size()) << c.pos;
        // Bounded by both lists, so a wrong count is reported above without reading past the end
        // of either.
        for (size_t i = 0; i < got.size() && i < c.bar.size(); ++i) {
            EXPECT_EQ(got[i].first, c.bar[i].first) << c.pos;
            EXPECT_TRUE(got[i].second == c.bar[i].second) << c.pos << " piece " << i;
        }
        EXPECT_EQ(bar.GetText(), CString(c.text)) << c.pos;
    }
}

TEST(FilterEdit, TypedAndPastedTextPassTheSameFilter) {
    struct Case {
        EditFilter kind;
        const char* typed;
        const char* kept;
    };
    // Rejected characters are dropped one at a time and the rest close up, so "-1.5" becomes "15"
    // rather than being refused as a whole.
    const Case cases[] = {
        {EditFilter::FileName, "a:b", "ab"},
        {EditFilter::FileName, "c\\d/e*?\"<>|f", "cdef"},
        {EditFilter::Digit, "-1.5", "15"},
        {EditFilter::HostName, "my-host.lan_1@x!#", "my-host.lan_1@x"},
        {EditFilter::Address, "a b@c.d", "ab@c.d"},
        {EditFilter::Color, "a:b", "a:b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditFilterText(c.kind, c.typed), CString(c.kept)) << c.typed;
        Host host;
        // Declared after the host so that the edits are destroyed before their parent.
        std::unique_ptr<CFilterEditBase> typed, pasted;
        auto make = [&](UINT id) -> std::unique_ptr<CFilterEditBase> {
            std::unique_ptr<CFilterEditBase> e;
            switch (c.kind) {
                case EditFilter::FileName:
                    e = std::make_unique<CFileNameEdit>();
                    break;
                case EditFilter::Digit:
                    e = std::make_unique<CDigitEdit>();
                    break;
                case EditFilter::HostName:
                    e = std::make_unique<CHostNameEdit>();
                    break;
                case EditFilter::Address:
                    e = std::make_unique<CAddressEdit>();
                    break;
                case EditFilter::Color:
                    e = std::make_unique<CColorEdit>();
                    break;
            }
            // The id also picks the row: 400 spans y 10 to 30 and 401 spans y 40 to 60, so the two
            // edits do not overlap.
            e->Create(
                WS_CHILD | WS_VISIBLE,
                CRect(10, 10 + 30 * static_cast<int>(id - 400), 200, 30 + 30 * static_cast<int>(id - 400)),
                &host, id);
            return e;
        };
        typed = make(400);
        pasted = make(401);
        typed->SetFocus();
        TypeText(typed.get(), c.typed);
        // What a paste does: text inserted at the cursor in one go.
        qobject_cast<QLineEdit*>(pasted->GetWidget())->insert(QString::fromLatin1(c.typed));
        Pump(10);
        CString a, b;
        typed->GetWindowText(a);
        pasted->GetWindowText(b);
        EXPECT_EQ(a, CString(c.kept)) << c.typed;
        EXPECT_EQ(b, CString(c.kept)) << c.typed;
    }
}

TEST(MessageBox, LayoutsForLinesAndButtonModes) {
    const int widths[3] = {101, 61, 209};
    struct Case {
        int lines;
        std::vector<CRect> rects;
    };
    // Lines are centred by left = (309 - width) / 2, so width 101 starts at 104 and width 61 at
    // 124. Rows are 23 apart, and a single line takes the middle row at y 45.
    const Case cases[] = {
        {1, {CRect(104, 45, 205, 65)}},
        {2, {CRect(104, 22, 205, 42), CRect(124, 45, 185, 65)}},
        {3, {CRect(104, 22, 205, 42), CRect(124, 45, 185, 65), CRect(50, 68, 259, 88)}},
    };
    for (const Case& c : cases) {
        const MessageBoxLayout l = ComputeMessageBoxLayout(c.lines, widths, 0);
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_TRUE(l.line[i] == c.rects[static_cast<size_t>(i)]) << c.lines << " line " << i;
            // The bitmap goes with the row, not the line number: a single line sits in the middle
            // row and so uses 1642, the same as the second of several.
            EXPECT_EQ(l.lineBitmap[i], (c.lines == 1 ? 1642u : 1641u + static_cast<UINT>(i)));
        }
    }
    struct Mode {
        int mode;
        bool ok, cancel;
        CPoint okAt, cancelAt;
    };
    // A lone button goes to x 111. With both shown, OK moves to 50 and Cancel to 158.
    const Mode modes[] = {{1, true, false, CPoint(111, 103), CPoint()},
                          {2, false, true, CPoint(), CPoint(111, 103)},
                          {0, true, true, CPoint(50, 103), CPoint(158, 103)}};
    for (const Mode& m : modes) {
        const MessageBoxLayout l = ComputeMessageBoxLayout(1, widths, m.mode);
        EXPECT_EQ(l.showOk, m.ok);
        EXPECT_EQ(l.showCancel, m.cancel);
        // The position of a hidden button is not part of the contract, so only shown ones are
        // compared.
        if (m.ok) {
            EXPECT_TRUE(l.ok == m.okAt) << m.mode;
        }
        if (m.cancel) {
            EXPECT_TRUE(l.cancel == m.cancelAt) << m.mode;
        }
    }
}

namespace {
// Runs a modal box and presses keys into its focus once it is up.
template <class Dlg>
INT_PTR RunWithKeys(Dlg& dlg, std::function<void(Dlg&)> keys) {
    // DoModal does not return until the box ends, so the keys are queued first and run from inside
    // its event loop. The lambda holds dlg and keys by reference and must therefore run before
    // this function returns.
    QTimer::singleShot(100, [&] {
        // The delay alone does not prove that the box is up, and keys sent earlier would have no
        // window to go to.
        PumpUntil([&] { return dlg.IsWindow() && dlg.IsWindowVisible(); });
        keys(dlg);
    });
    return dlg.DoModal();
}
}  // namespace

TEST(CommonDialogs, EnterGivesOkEscapeGivesCancel) {
    ResSetStringTable({{IDS_OK, "OK"}, {IDS_CANCEL, "Cancel"}, {IDS_PASSWORD, "Password"}});
    {
        CMessageBoxDlg box(nullptr, 255);
        std::strcpy(box.m_szLine[0], "Saved.");
        box.m_nLineWidth[0] = 60;
        box.m_nLineCount = 1;
        // Mode 2 lays out Cancel alone, yet Enter must still end the box with IDOK.
        box.m_nButtonMode = 2;
        EXPECT_EQ(RunWithKeys<CMessageBoxDlg>(box, [](CMessageBoxDlg& d) { KeyClick(&d, Qt::Key_Return); }),
                  IDOK);
        EXPECT_FALSE(box.m_btnOk.IsWindow() && box.m_btnOk.IsWindowVisible());
    }
    {
        CMessageBoxDlg box(nullptr, 255);
        box.m_nLineCount = 1;
        EXPECT_EQ(RunWithKeys<CMessageBoxDlg>(box, [](CMessageBoxDlg& d) { KeyClick(&d, Qt::Key_Escape); }),
                  IDCANCEL);
    }
    {
        CInputBoxDlg in(nullptr, nullptr, 255, "Name", TRUE);
        const INT_PTR r = RunWithKeys<CInputBoxDlg>(in, [](CInputBoxDlg& d) {
            TypeText(&d.m_edText, "cam:1");
            KeyClick(&d.m_edText, Qt::Key_Return);
        });
        EXPECT_EQ(r, IDOK);
        // The colon is gone, so the box filters what is typed. The text is read after the box has
        // closed, so it must be kept in the member and not just in the edit window.
        EXPECT_EQ(in.m_strText, CString("cam1"));
    }
    {
        CInputBoxDlg in(nullptr, nullptr, 255, "Name", TRUE);
        EXPECT_EQ(
            RunWithKeys<CInputBoxDlg>(in, [](CInputBoxDlg& d) { KeyClick(&d.m_edText, Qt::Key_Escape); }),
            IDCANCEL);
    }
    // Only EXPECT checks are used above, so a failed comparison does not return early and skip
    // this reset.
    ResSetStringTable({});
}

TEST(CommonDialogs, PromptIsCutAndPasswordTakesTheStoredLength) {
    const std::string longPrompt(300, 'p');
    CInputBoxDlg in(nullptr, nullptr, 255, longPrompt.c_str(), FALSE);
    // The 300 characters are cut to 259 without an error.
    EXPECT_EQ(std::strlen(in.GetPrompt()), 259u);

    CPasswordDlg pw(nullptr, 255, FALSE);
    const INT_PTR r = RunWithKeys<CPasswordDlg>(pw, [](CPasswordDlg& d) {
        TypeText(&d.m_edPassword, "abcdefghijklmnopq");  // 17 typed, 15 kept
        KeyClick(&d.m_edPassword, Qt::Key_Return);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(pw.m_strPassword, CString("abcdefghijklmno"));
}

TEST(CommonDialogs, PasswordBoxTakesTheLengthItIsGiven) {
    CPasswordDlg pw(nullptr, 255, FALSE);
    // Must be set before DoModal. The same 17 letters now end at "p", one later than with the
    // default limit of 15.
    pw.m_nMaxChars = 16;  // the reboot confirmation: a login's 16 characters
    const INT_PTR r = RunWithKeys<CPasswordDlg>(pw, [](CPasswordDlg& d) {
        TypeText(&d.m_edPassword, "abcdefghijklmnopq");
        KeyClick(&d.m_edPassword, Qt::Key_Return);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(pw.m_strPassword, CString("abcdefghijklmnop"));
}

TEST(SkinFont, PointSizeOverTheWindowsFont) {
    struct Case {
        int points;
        LONG height;
    };
    // Fractions round to the nearest: 8 points give 10.67 and so -11, 1 point gives 1.33 and so
    // -1.
    for (const Case& c : {Case{9, -12}, Case{12, -16}, Case{8, -11}, Case{1, -1}}) {
        LOGFONT lf;
        // With no window font to start from, GetSkinFont has to supply the checked fields itself.
        GetSkinFont(nullptr, &lf, c.points);
        EXPECT_EQ(lf.lfHeight, c.height) << c.points;
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
        EXPECT_STREQ(lf.lfFaceName, "Arial Bold");
    }
    LOGFONT base;
    // Height and width are far from the expected -12 and 0, so a value carried over from this font
    // would show. Italic and character set are the fields that must carry over.
    base.lfHeight = -30;
    base.lfWidth = 9;
    base.lfItalic = 1;
    base.lfCharSet = ANSI_CHARSET;
    SetFaceName(base, "Tahoma");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&base));
    LOGFONT lf;
    GetSkinFont(&font, &lf, 9);
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfItalic, 1);  // the rest comes from the window's font
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "Arial Bold");
}
