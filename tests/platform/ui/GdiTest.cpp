/*
 * Draws into in-memory bitmaps and compares the pixels, sizes and return values with known
 * results. A canvas serves as the target and a colour strip or second canvas as the source; text
 * is checked against the same text drawn directly by QPainter. The printing test goes through a
 * printer DC into a PDF and reads its text with an external tool, and the last test writes small
 * BMP files to load. A bitmap, font, pen or brush has to be selected into a DC before the drawing
 * that relies on it.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "platform/ui/Gdi.h"

namespace {

// A memory DC over a fresh bitmap filled with one colour.
struct Canvas {
    CBitmap bmp;
    CDC dc;
    // The bitmap must be selected before the fill, since a memory DC draws into its selected
    // bitmap. Members are destroyed in reverse order, so the DC goes first and does not outlive
    // the bitmap it holds.
    Canvas(int w, int h, COLORREF fill) {
        bmp.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
};

// A strip of `frames` frames, each w x h, frame i filled with colours[i].
void MakeStrip(CBitmap& bmp, int w, int h, const std::vector<COLORREF>& colours) {
    QImage img(w * static_cast<int>(colours.size()), h, QImage::Format_RGB32);
    // Channels are passed one by one because the layouts differ: COLORREF keeps red in the lowest
    // byte, QRgb keeps blue there.
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(static_cast<int>(i) * w + x, y,
                             qRgb(GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i])));
    // A failed ASSERT in a helper returns from the helper alone; the calling test runs on.
    ASSERT_TRUE(bmp.CreateFromImage(img));
}

}  // namespace

TEST(Gdi, StripFrameNIsCopiedFromNTimesWidth) {
    const std::vector<COLORREF> colours = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    CBitmap strip;
    MakeStrip(strip, 100, 27, colours);
    CDC src;
    src.CreateCompatibleDC(nullptr);
    src.SelectObject(&strip);
    for (int frame = 0; frame < 4; ++frame) {
        Canvas c(100, 27, 0);
        // Frame 2 reads source columns 200 to 299. The two opposite corners checked below would
        // show a copy that starts or ends one pixel off.
        ASSERT_TRUE(c.dc.BitBlt(0, 0, 100, 27, &src, 100 * frame, 0, SRCCOPY));
        EXPECT_EQ(c.At(0, 0), colours[static_cast<size_t>(frame)]) << frame;
        EXPECT_EQ(c.At(99, 26), colours[static_cast<size_t>(frame)]) << frame;
    }
    // A target larger than what the bitmap holds keeps its own pixels outside the copy.
    Canvas big(500, 50, RGB(9, 9, 9));
    // The strip is 400 x 27, so from x = 300 there are 100 columns and 27 rows left to copy. (150,
    // 10) lies past them on the right and (50, 40) below them.
    big.dc.BitBlt(0, 0, 500, 50, &src, 300, 0, SRCCOPY);
    EXPECT_EQ(big.At(50, 10), colours[3]);
    EXPECT_EQ(big.At(150, 10), RGB(9, 9, 9));
    EXPECT_EQ(big.At(50, 40), RGB(9, 9, 9));
}

TEST(Gdi, RasterOperationsCombinePixels) {
    // Expected values are worked out per channel. For red: AND gives 0xF0 & 0x3C = 0x30, PAINT
    // gives 0xF0 | 0x0C = 0xFC, INVERT gives 0xFF ^ 0x0F = 0xF0. Equal channels cancel under
    // INVERT, as 0xAA ^ 0xAA = 0 does for blue.
    struct Case {
        DWORD rop;
        COLORREF dst, src, want;
    } cases[] = {
        {SRCCOPY, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0xF0, 0x0F, 0xAA)},
        {SRCAND, RGB(0xF0, 0xFF, 0x0F), RGB(0x3C, 0x0F, 0xFF), RGB(0x30, 0x0F, 0x0F)},
        {SRCPAINT, RGB(0xF0, 0x00, 0x0F), RGB(0x0C, 0x0F, 0xF0), RGB(0xFC, 0x0F, 0xFF)},
        {SRCINVERT, RGB(0xFF, 0x00, 0xAA), RGB(0x0F, 0xF0, 0xAA), RGB(0xF0, 0xF0, 0x00)},
    };
    for (const Case& c : cases) {
        Canvas dst(4, 4, c.dst), src(4, 4, c.src);
        ASSERT_TRUE(dst.dc.BitBlt(0, 0, 4, 4, &src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(1, 1), c.want) << std::hex << c.rop;
        // The result stays opaque, so later copies show it.
        Canvas again(4, 4, 0);
        again.dc.BitBlt(0, 0, 4, 4, &dst.dc, 0, 0, SRCCOPY);
        EXPECT_EQ(again.At(2, 2), c.want);
    }
}

TEST(Gdi, MaskedDrawingWithInvertAndInvert) {
    // picture XOR, mask AND, picture XOR: black mask pixels show the picture, white keep the background.
    Canvas back(2, 1, RGB(10, 20, 30));
    Canvas pic(2, 1, RGB(200, 100, 50));
    Canvas mask(2, 1, RGB(0, 0, 0));
    mask.dc.SetPixel(1, 0, RGB(255, 255, 255));
    // Red channel traced: 10 ^ 200 = 194. On the left the mask makes it 0, and 0 ^ 200 = 200, the
    // picture. On the right the mask keeps 194, and 194 ^ 200 = 10, the background.
    back.dc.BitBlt(0, 0, 2, 1, &pic.dc, 0, 0, SRCINVERT);
    back.dc.BitBlt(0, 0, 2, 1, &mask.dc, 0, 0, SRCAND);
    back.dc.BitBlt(0, 0, 2, 1, &pic.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(back.At(0, 0), RGB(200, 100, 50));
    EXPECT_EQ(back.At(1, 0), RGB(10, 20, 30));
}

TEST(Gdi, StretchColorOnColorKeepsHardEdges) {
    CBitmap two;
    MakeStrip(two, 1, 1, {RGB(255, 0, 0), RGB(0, 0, 255)});
    CDC src;
    src.CreateCompatibleDC(nullptr);
    src.SelectObject(&two);
    Canvas c(100, 10, 0);
    // This mode repeats source pixels without blending. Two pixels over 100 columns take 50 each,
    // so the colour must change exactly between columns 49 and 50.
    c.dc.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(c.dc.StretchBlt(0, 0, 100, 10, &src, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(c.At(0, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(49, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(50, 5), RGB(0, 0, 255));
    EXPECT_EQ(c.At(99, 5), RGB(0, 0, 255));
}

TEST(Gdi, UnknownBitmapIdDrawsNothing) {
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(64999));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
    CDC src;
    src.CreateCompatibleDC(nullptr);
    // The failed load is passed on by return values: no handle, so nothing is selected, so the
    // copy below reports failure and the canvas keeps its fill.
    EXPECT_EQ(src.SelectObject(&missing), nullptr);
    Canvas c(10, 10, RGB(1, 2, 3));
    EXPECT_FALSE(c.dc.BitBlt(0, 0, 10, 10, &src, 0, 0, SRCCOPY));
    EXPECT_EQ(c.At(5, 5), RGB(1, 2, 3));
}

TEST(Gdi, BitmapFromBottomUpDibRowsAndBackOut) {
    // 2 x 2, 24-bit, rows padded to 8 bytes; the first row in memory is the bottom line.
    const unsigned char rows[16] = {0,   0, 255, 0,   255, 0,   0, 0,   // bottom: red, green
                                    255, 0, 0,   255, 255, 255, 0, 0};  // top: blue, white
    BITMAPINFOHEADER h;
    h.biWidth = 2, h.biHeight = 2, h.biBitCount = 24;
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateFromDib(h, rows, sizeof rows));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bmp);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 255, 0));
    // Read back as the same bottom-up rows.
    BITMAPINFO bi;
    bi.bmiHeader.biBitCount = 24;
    // With a null buffer the call fills in the header and copies no pixels. It comes first because
    // it yields the buffer size: 2 rows of 8 bytes make 16.
    ASSERT_EQ(GetDIBits(&dc, bmp, 0, 2, nullptr, &bi, DIB_RGB_COLORS), 2);
    ASSERT_EQ(bi.bmiHeader.biSizeImage, 16u);
    unsigned char back[16] = {};
    ASSERT_EQ(GetDIBits(&dc, bmp, 0, 2, back, &bi, DIB_RGB_COLORS), 2);
    // Bytes 6, 7, 14 and 15 are row padding and are left out of the comparison.
    for (int i : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(back[i], rows[i]) << i;
    // Rows shorter than the header promises are refused, not read past.
    EXPECT_FALSE(bmp.CreateFromDib(h, rows, 15));
}

TEST(Gdi, BitmapDeletedWhileSelectedLeavesTheDcSafe) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    {
        // The bitmap is destroyed at the end of this block while the DC still has it selected.
        CBitmap b;
        b.CreateCompatibleBitmap(nullptr, 8, 8);
        dc.SelectObject(&b);
    }
    EXPECT_EQ(dc.GetCurrentBitmap(), nullptr);
    dc.FillSolidRect(0, 0, 8, 8, 0);  // no painter any more: nothing happens
    // 0xFFFFFFFF is CLR_INVALID, the answer for a pixel that cannot be read.
    EXPECT_EQ(dc.GetPixel(0, 0), 0xFFFFFFFFu);
}

TEST(Gdi, FontsResolveFacesAndPixelHeights) {
    // A negative height asks for a character height in pixels, so -12 becomes a pixel size of 12.
    // The last row has weight 0 and must still be bold, which leaves the face name as the source
    // of the boldness.
    struct Case {
        const char* face;
        LONG height, weight;
        const char* family;
        bool bold;
        int pixels;
    } cases[] = {
        {"Arial Bold", -12, 700, "Liberation Sans", true, 12},
        {"Arial", -16, 400, "Liberation Sans", false, 16},
        {"Tahoma", -13, 400, "DejaVu Sans", false, 13},
        {"Arial Bold", -21, 0, "Liberation Sans", true, 21},
    };
    for (const Case& c : cases) {
        LOGFONT lf;
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        lf.lfQuality = ANTIALIASED_QUALITY;
        SetFaceName(lf, c.face);
        CFont f;
        ASSERT_TRUE(f.CreateFontIndirect(&lf));
        const QFont q = f.ToQFont();
        // QFontInfo reports the font really matched, not the one requested, so the result depends
        // on the fonts available where the test runs.
        const QFontInfo info(q);
        EXPECT_EQ(info.family(), c.family) << c.face;
        EXPECT_EQ(q.bold(), c.bold) << c.face;
        EXPECT_EQ(q.pixelSize(), c.pixels) << c.face;
    }
    LOGFONT lf;
    SetFaceName(lf, "A face name that is far longer than thirty-one characters");
    // The face name field holds 32 characters, the last one being the terminating zero.
    EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);
}

namespace {
// Rows of the canvas holding pixels of colour c.
std::pair<int, int> InkRows(const Canvas& cv, int w, int h, COLORREF c) {
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (cv.At(x, y) == c) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}
}  // namespace

TEST(Gdi, DrawTextCentresSingleLinesOnlyAndMeasures) {
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = FW_BOLD;
    // Without antialiasing the glyphs are drawn in pure black, which the exact colour match in
    // InkRows needs.
    lf.lfQuality = NONANTIALIASED_QUALITY;
    SetFaceName(lf, "Arial");
    CFont font;
    font.CreateFontIndirect(&lf);
    // DT_VCENTER takes effect only together with DT_SINGLELINE. In a 60 pixel high box a centred
    // 12 pixel font leaves the top rows empty, while without the flag the text stays at the top.
    struct Case {
        UINT flags;
        bool nearTop;
    } cases[] = {{DT_CENTER | DT_VCENTER | DT_SINGLELINE, false}, {DT_CENTER | DT_VCENTER, true}};
    for (const Case& c : cases) {
        Canvas cv(100, 60, RGB(255, 255, 255));
        cv.dc.SelectObject(&font);
        cv.dc.SetBkMode(TRANSPARENT);
        cv.dc.SetTextColor(RGB(0, 0, 0));
        CRect rc(0, 0, 100, 60);
        cv.dc.DrawText("Hq", &rc, c.flags);
        const auto [first, last] = InkRows(cv, 100, 60, RGB(0, 0, 0));
        ASSERT_GE(first, 0);
        if (c.nearTop)
            EXPECT_LT(last, 20);
        else
            EXPECT_GT(first, 15);
    }
    Canvas cv(10, 10, 0);
    cv.dc.SelectObject(&font);
    CRect calc(5, 5, 6, 6);
    // DT_CALCRECT draws nothing; it resizes the rectangle, here 1 x 1 at first, to fit the text.
    cv.dc.DrawText("Connect", &calc, DT_CALCRECT | DT_SINGLELINE);
    const CSize ext = cv.dc.GetTextExtent("Connect");
    EXPECT_EQ(calc.Width(), ext.cx);
    EXPECT_EQ(calc.Height(), ext.cy);
    EXPECT_GT(ext.cx, 30);
}

TEST(Gdi, TextOutDrawsWhatThePainterDrawsAcrossFontChanges) {
    LOGFONT lf;
    lf.lfHeight = -17;
    SetFaceName(lf, "Tahoma");
    CFont font, other;
    font.CreateFontIndirect(&lf);
    lf.lfHeight = -9;
    other.CreateFontIndirect(&lf);
    // The same texts through TextOut and straight through QPainter at the font's baseline; the kept
    // fonts and laid-out texts must follow a font that is selected or remade in between.
    auto reference = [](QImage& img, const CFont& f, int x, int y, const char* text) {
        QPainter p(&img);
        const QFont q = f.ToQFont();
        p.setFont(q);
        p.setPen(QColor(0, 255, 255));
        p.drawText(QPointF(x, y + QFontMetricsF(q).ascent()), QString::fromLatin1(text));
    };
    Canvas cv(200, 80, 0);
    QImage expected(200, 80, QImage::Format_RGB32);
    expected.fill(Qt::black);
    cv.dc.SetBkMode(TRANSPARENT);
    // COLORREF is 0x00BBGGRR, so 0xFFFF00 is full blue and green: the cyan pen of the reference.
    cv.dc.SetTextColor(0xFFFF00);
    ASSERT_TRUE(cv.dc.Painter());
    // Kept to show at the end that the text calls leave the painter's pen as they found it.
    const QPen penBefore = cv.dc.Painter()->pen();
    for (int round = 0; round < 2; ++round) {
        cv.dc.SelectObject(&font);
        cv.dc.TextOut(7, 3, "LIVE  25");
        cv.dc.SelectObject(&other);
        cv.dc.TextOut(7, 30, "LIVE  25");
    }
    for (int round = 0; round < 2; ++round) {  // antialiased ink drawn twice is darker than once
        reference(expected, font, 7, 3, "LIVE  25");
        reference(expected, other, 7, 30, "LIVE  25");
    }
    lf.lfHeight = -12;
    // The font is remade while still selected in the DC and is not selected again, so the next
    // TextOut must pick up the new height by itself.
    other.CreateFontIndirect(&lf);
    cv.dc.TextOut(7, 50, "LIVE  25");
    reference(expected, other, 7, 50, "LIVE  25");
    // Mismatches are counted and checked once, rather than reported for each of the 16000 pixels.
    int differ = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb e = expected.pixel(x, y);
            differ += cv.At(x, y) != RGB(qRed(e), qGreen(e), qBlue(e));
        }
    EXPECT_EQ(differ, 0);
    ASSERT_TRUE(cv.dc.Painter());
    EXPECT_EQ(cv.dc.Painter()->pen(), penBefore);
    // A font kept by one thread measures the same on another.
    int elsewhere = 0;
    // The thread is joined at once, so the captured locals outlive it and the font is not used by
    // two threads at the same time.
    std::thread([&] {
        Canvas c2(10, 10, 0);
        c2.dc.SelectObject(&font);
        elsewhere = c2.dc.GetTextExtent("LIVE  25").cx;
    }).join();
    // The canvas still has the other font selected, so this one must be selected before measuring.
    // If that fails, -1 makes the comparison fail.
    EXPECT_EQ(elsewhere, cv.dc.SelectObject(&font) ? cv.dc.GetTextExtent("LIVE  25").cx : -1);
}

TEST(Gdi, ShapesWithPensAndBrushes) {
    Canvas cv(40, 40, RGB(255, 255, 255));
    // A 3 pixel inside frame covers columns 10 to 12. The right edge is exclusive, so column 30
    // stays white.
    CPen pen(PS_INSIDEFRAME, 3, RGB(255, 0, 0));
    CBrush brush(RGB(0, 255, 0));
    cv.dc.SelectObject(&pen);
    cv.dc.SelectObject(&brush);
    cv.dc.Rectangle(10, 10, 30, 30);
    EXPECT_EQ(cv.At(10, 20), RGB(255, 0, 0));  // the frame lies inside the rectangle
    EXPECT_EQ(cv.At(12, 20), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(20, 20), RGB(0, 255, 0));
    EXPECT_EQ(cv.At(30, 20), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(9, 20), RGB(255, 255, 255));
    POINT tri[3] = {{0, 0}, {8, 0}, {0, 8}};
    // With the null pen the polygon gets no outline, only the fill of the brush selected earlier.
    // (2, 2) lies inside the triangle and (7, 7) beyond its long side.
    cv.dc.SelectObject(CPen::GetStockPen(NULL_PEN));
    cv.dc.Polygon(tri, 3);
    EXPECT_EQ(cv.At(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(cv.At(7, 7), RGB(255, 255, 255));

    CRgn a, b, u;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 20, 20);
    // CombineRgn writes into a region that already exists, so the target is first created empty.
    u.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(u.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(u.PtInRegion(15, 15));
    // (15, 2) is inside the bounding box of the union but in neither square. This is why the
    // region is complex while its box is a plain 20 x 20.
    EXPECT_FALSE(u.PtInRegion(15, 2));
    CRect box;
    u.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 20, 20));
}

TEST(Gdi, PrintsToPdfThatReadsBack) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext not installed";
    ztest::TempDir dir;
    const std::string pdf = (dir.path() / "log.pdf").string();
    // The output path is set on the class, not on a dialog object, and comes before the dialog
    // that creates the printer DC.
    CPrintDialog::SetPdfOutputForDefaultPrinter(pdf.c_str());
    CPrintDialog pd(FALSE, PD_RETURNDEFAULT | PD_RETURNDC);
    ASSERT_TRUE(pd.GetDefaults());
    std::unique_ptr<CDC> dc(pd.CreatePrinterDC());
    ASSERT_TRUE(dc);
    EXPECT_TRUE(dc->IsPrinting());
    ASSERT_GT(dc->StartDoc("Remote Log All"), 0);
    // One unit is 1/1440 inch and y grows upwards, so positions down the page are negative: (1440,
    // -1440) is one inch in and one inch down.
    dc->SetMapMode(MM_TWIPS);
    LOGFONT lf;
    lf.lfHeight = -240;  // 12 pt in twips
    SetFaceName(lf, "Arial");
    CFont f;
    f.CreateFontIndirect(&lf);
    dc->SelectObject(&f);
    dc->SetBkMode(TRANSPARENT);
    for (int page = 1; page <= 2; ++page) {
        dc->StartPage();
        CString line;
        line.Format("- %d / %d -", page, 2);
        CRect rc(1440, -1440, 9000, -1800);
        dc->DrawText("Remote Log All", &rc, DT_LEFT | DT_SINGLELINE);
        dc->TextOut(1440, -2000, line);
        dc->Rectangle(1440, -2400, 4000, -2800);
        dc->EndPage();
    }
    ASSERT_GT(dc->EndDoc(), 0);
    dc.reset();
    CPrintDialog::SetPdfOutputForDefaultPrinter("");
    QProcess p;
    // The "-" argument sends the extracted text to standard output, where it is read below.
    p.start(pdftotext, {QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The title is drawn once on each of the two pages.
    EXPECT_EQ(text.count("Remote Log All"), 2) << text.toStdString();
    // Spaces are removed because text extraction may space the characters differently; "- 2 / 2 -"
    // is compared as "-2/2-".
    EXPECT_TRUE(QString(text).remove(' ').contains("-2/2-")) << text.toStdString();
}

// The key colour stays out of a transparent copy, whatever the source rectangle reaches past; the
// bitmap's own pixels read back by position.
TEST(Gdi, TransparentBltLeavesTheKeyOutAndBitmapsReadBack) {
    CBitmap src;
    MakeStrip(src, 2, 2, {RGB(255, 0, 255), RGB(10, 200, 30)});  // key frame, then a green one
    EXPECT_EQ(src.GetPixel(0, 0), RGB(255, 0, 255));
    EXPECT_EQ(src.GetPixel(3, 1), RGB(10, 200, 30));
    // The strip is 4 x 2, so x = 3 is the last column. Positions on either side of it, and a
    // bitmap without pixels, answer CLR_INVALID.
    EXPECT_EQ(src.GetPixel(4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(src.GetPixel(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CBitmap().GetPixel(0, 0), 0xFFFFFFFFu);

    Canvas c(8, 4, RGB(1, 2, 3));
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    mem.SelectObject(&src);
    // Source columns 0 and 1 hold the key and would land on x = 1 and 2; columns 2 and 3 are green
    // and land on 3 and 4. Columns 4 and 5 do not exist, so x = 5 and 6 keep the background.
    ASSERT_TRUE(c.dc.TransparentBlt(1, 1, 6, 2, &mem, 0, 0, 6, 2, RGB(255, 0, 255)));
    for (int x = 0; x < 8; ++x) {
        const COLORREF want =
            x == 3 || x == 4 ? RGB(10, 200, 30) : RGB(1, 2, 3);  // beyond the source: nothing
        EXPECT_EQ(c.At(x, 1), want) << x;
        EXPECT_EQ(c.At(x, 0), RGB(1, 2, 3)) << x;
    }
    EXPECT_FALSE(c.dc.TransparentBlt(0, 0, 2, 2, nullptr, 0, 0, 2, 2, 0));
}

namespace {

// A 24-bit bottom-up BMP of w x h whose pixels are all `rgb`, or only its headers when `pixels` is false.
std::string BmpBytes(std::uint32_t w, std::uint32_t h, bool pixels, std::uint32_t rgb = 0) {
    // Rows are padded to a multiple of 4 bytes: for w = 2, (6 + 3) & ~3 = 8.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t bits = pixels ? stride * h : 0;
    // The file header takes 14 bytes and the info header 40, so pixel data starts at 54. Numbers
    // are stored lowest byte first.
    std::string b(54, '\0');
    auto put16 = [&](int at, std::uint32_t v) { b[at] = char(v & 0xFF); b[at + 1] = char(v >> 8 & 0xFF); };
    auto put32 = [&](int at, std::uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    b[0] = 'B', b[1] = 'M';
    put32(2, 54 + bits);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, 24);
    put32(34, bits);
    // The position within a row picks the channel, lowest byte first: 0x00C08040 is written as 40,
    // 80, C0, which is blue, green, red. Bytes past w * 3 are padding.
    for (std::uint32_t i = 0; i < bits; ++i)
        b.push_back(i % stride < w * 3 ? char(rgb >> (8 * (i % stride % 3)) & 0xFF) : '\0');
    return b;
}

}  // namespace

// A file's header can claim millions of pixels in a few bytes: such a picture is refused before it is
// decoded, at the same bound as pictures held in memory.
TEST(Gdi, PictureFilesBeyondTheSideBoundAreRefusedUndecoded) {
    const std::string path = testing::TempDir() + "gdi-bound.bmp";
    // The bound is inclusive: a side of kPictureMaxSide loads and one more does not. The third row
    // carries all its pixels, so its width is the reason for the refusal and not missing data.
    struct Case {
        std::uint32_t w, h;
        bool pixels, loads;
    } cases[] = {
        {2, 2, true, true},
        {static_cast<std::uint32_t>(kPictureMaxSide), 1, true, true},
        {static_cast<std::uint32_t>(kPictureMaxSide) + 1, 1, true, false},
        {2, static_cast<std::uint32_t>(kPictureMaxSide) + 1, false, false},
        {4325378, 2, false, false},  // 66 bytes that once decoded to 34 MB of pixels
    };
    for (const Case& c : cases) {
        {
            // The inner block closes the stream, so the bytes are written out before the bitmap
            // loads the file. Truncating drops what the previous case left.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            const std::string bytes = BmpBytes(c.w, c.h, c.pixels, 0x00C08040);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        CBitmap b;
        EXPECT_EQ(b.LoadFromFile(path.c_str()), c.loads ? TRUE : FALSE) << c.w << " x " << c.h;
        if (c.loads) {
            BITMAP info{};
            ASSERT_TRUE(b.GetBitmap(&info));
            EXPECT_EQ(info.bmWidth, static_cast<LONG>(c.w));
            EXPECT_EQ(b.GetPixel(0, 0), RGB(0xC0, 0x80, 0x40));
        }
    }
    std::remove(path.c_str());
}
