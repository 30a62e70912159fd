// The saved-picture loader of the preview control and the view window that shows a picture 1:1.
#include <gtest/gtest.h>

#include <QTimer>
#include <fstream>

#include "live/ImageView.h"
#include "live/SnapshotWriters.h"
#include "platform/base/ByteOrder.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A test colour per pixel that no stretch or slant can keep in place.
COLORREF Colour(int x, int y) {
    return RGB((x * 7) & 0xFF, (y * 5) & 0xFF, (x + y * 3) & 0xFF);
}

// A 32-bit bottom-up picture of Colour(), as the snapshot thread composes it.
SnapshotDib Picture(int w, int h) {
    SnapshotDib d;
    d.width = w, d.height = h, d.bytesPerLine = w * 4, d.planesBits = 1 | (32u << 16);
    d.bits.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = Colour(x, y);
            uint8_t* p = &d.bits[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 0;
        }
    return d;
}

// A channel of 2 or more comes back one lower from a TIFF (the alpha rule at full alpha).
COLORREF TiffColour(int x, int y) {
    const auto low = [](int v) { return v >= 2 ? v - 1 : v; };
    const COLORREF c = Colour(x, y);
    return RGB(low(GetRValue(c)), low(GetGValue(c)), low(GetBValue(c)));
}

struct Bmp {
    CBitmap b;
    explicit Bmp(HBITMAP h) { b.Attach(h); }
};

}  // namespace

TEST(ImageViewTest, LoaderTakesEachKindByItsOwnSuffixAndRefusesTheRest) {
    ztest::TempDir dir;
    const fs::path& d = dir.path();
    ASSERT_TRUE(WriteBmpSnapshot(d / "a", Picture(6, 4)));
    ASSERT_TRUE(WriteJpegSnapshot(d / "j", Picture(16, 8)));
    fs::rename(d / "j.jpg", d / "IMAGE.JPG");
    // 5 pixels of 3 bytes: rows padded in the DIB, so a slant would move every row after the first.
    ASSERT_TRUE(WriteTiffSnapshot(d / "t", Picture(5, 3)));
    fs::create_directories(d / "x.tif");
    fs::copy_file(d / "a.bmp", d / "x.tif" / "in.bmp");
    fs::copy_file(d / "a.bmp", d / "a.png");
    fs::create_directories(d / "folder.jpg");
    std::ofstream(d / "junk.jpg") << "not a picture";
    std::ofstream(d / "junk.bmp") << "BM";

    CImagePreviewStatic loader;
    {
        Bmp b(loader.LoadImageFile((d / "a.bmp").c_str()));
        ASSERT_NE(b.b.GetSafeHandle(), nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(b.b.GetPixel(x, y), Colour(x, y)) << x << "," << y;
    }
    {
        Bmp b(loader.LoadImageFile((d / "t.tif").c_str()));
        ASSERT_NE(b.b.GetSafeHandle(), nullptr);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(b.b.GetPixel(x, y), TiffColour(x, y)) << x << "," << y;
    }
    // Upper-case suffix; a folder named like a TIFF leaves its BMP a BMP.
    for (const fs::path& p : {d / "IMAGE.JPG", d / "x.tif" / "in.bmp"}) {
        ASSERT_TRUE(loader.ShowFile(p.c_str())) << p;
        EXPECT_EQ(loader.m_nWidth, p.extension() == ".JPG" ? 16 : 6);
        EXPECT_EQ(loader.m_nHeight, p.extension() == ".JPG" ? 8 : 4);
        EXPECT_EQ(loader.m_nBitsPixel, 32);
    }
    ASSERT_TRUE(loader.ShowFile((d / "t.tif").c_str()));
    EXPECT_EQ(loader.m_nBitsPixel, 24);
    // Another suffix, a folder, junk, a missing file, no path: nothing, and the sizes go back to 0.
    for (const fs::path& p :
         {d / "a.png", d / "folder.jpg", d / "junk.jpg", d / "junk.bmp", d / "none.bmp"}) {
        EXPECT_EQ(loader.LoadImageFile(p.c_str()), nullptr) << p;
        ASSERT_TRUE(loader.ShowFile((d / "a.bmp").c_str()));
        EXPECT_FALSE(loader.ShowFile(p.c_str())) << p;
        EXPECT_EQ(loader.m_nWidth + loader.m_nHeight + loader.m_nBitsPixel, 0) << p;
        EXPECT_EQ(loader.GetPicture().GetSafeHandle(), nullptr);
    }
    EXPECT_EQ(loader.LoadImageFile(nullptr), nullptr);
    EXPECT_EQ(loader.LoadImageFile(""), nullptr);
}

TEST(ImageViewTest, HostileTiffGivesNoPicture) {
    ztest::TempDir dir;
    ASSERT_TRUE(WriteTiffSnapshot(dir.path() / "p", Picture(4, 4)));
    std::vector<uint8_t> raw;
    {
        std::ifstream f(dir.path() / "p.tif", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Claims 65535 x 65535 pixels over a 64-byte strip; and a compression no reader knows.
    std::vector<uint8_t> huge = raw, unknown = raw;
    const uint32_t ifd = bo::ReadBE32(&raw[4]);
    const uint16_t count = bo::ReadBE16(&raw[ifd]);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = ifd + 2 + i * 12;
        const uint16_t tag = bo::ReadBE16(&raw[at]), type = bo::ReadBE16(&raw[at + 2]);
        if (tag == 256 || tag == 257) {
            if (type == 3)
                bo::WriteBE16(&huge[at + 8], 0xFFFF);
            else
                bo::WriteBE32(&huge[at + 8], 0xFFFF);
        }
        if (tag == 259) bo::WriteBE16(&unknown[at + 8], 65000);
    }
    const auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir.path() / name).string();
    };
    CImagePreviewStatic loader;
    EXPECT_FALSE(loader.ShowFile(put("huge.tif", huge).c_str()));
    EXPECT_EQ(loader.m_nWidth, 0);
    // Pixels that cannot be read give a black picture of the right size.
    ASSERT_TRUE(loader.ShowFile(put("unknown.tif", unknown).c_str()));
    EXPECT_EQ(loader.m_nWidth, 4);
    EXPECT_EQ(loader.GetPicture().GetPixel(2, 2), RGB(0, 0, 0));
    // Cut anywhere: never a crash, a picture only of the right size.
    for (size_t cut = 0; cut < raw.size(); cut += 7) {
        const std::vector<uint8_t> part(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(cut));
        if (loader.ShowFile(put("cut.tif", part).c_str())) {
            EXPECT_EQ(loader.m_nWidth, 4) << cut;
        }
    }
}

namespace {

struct ViewRun {
    INT_PTR result = 0;
    bool shown = false;
    CRect window;
    QImage image;
};

// Runs the view window on a file; once shown, takes its size and a rendering, then presses OK.
ViewRun RunView(const fs::path& file) {
    ViewRun run;
    CImageViewDlg view(nullptr);
    view.m_strPath = file.c_str();
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (run.shown || !view.IsWindow() || !view.IsWindowVisible()) return;
        run.shown = true;
        view.GetWindowRect(&run.window);
        run.image = ztest::RenderWindow(&view);
        ztest::MouseClick(&view.m_btnOk, CPoint(10, 10));
    });
    // A window that never closes fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { view.EndDialog(-2); });
    guard.start(20000);
    watch.start();
    run.result = view.DoModal();
    return run;
}

}  // namespace

TEST(ImageViewTest, ViewWindowFitsThePictureAndShowsItOneToOne) {
    ztest::TempDir dir;
    ASSERT_TRUE(WriteBmpSnapshot(dir.path() / "big", Picture(800, 600)));
    const ViewRun run = RunView(dir.path() / "big.bmp");
    ASSERT_TRUE(run.shown);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.window.Width(), 844);
    EXPECT_EQ(run.window.Height(), 676);
    ASSERT_EQ(run.image.width(), 844);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {123, 457}, {400, 300}})
        EXPECT_EQ(ztest::PixelAt(run.image, 20 + x, 34 + y), Colour(x, y)) << x << "," << y;

    // An odd-width TIFF, row by row in place.
    ASSERT_TRUE(WriteTiffSnapshot(dir.path() / "odd", Picture(101, 37)));
    const ViewRun tif = RunView(dir.path() / "odd.tif");
    ASSERT_TRUE(tif.shown);
    EXPECT_EQ(tif.window.Width(), 145);
    for (int y = 0; y < 37; y += 6)
        for (int x = 0; x < 101; x += 10)
            EXPECT_EQ(ztest::PixelAt(tif.image, 20 + x, 34 + y), TiffColour(x, y)) << x << "," << y;
}

TEST(ImageViewTest, ViewWindowOfAnUnreadableFileClosesAtOnce) {
    ztest::TempDir dir;
    std::ofstream(dir.path() / "bad.jpg") << "junk";
    for (const fs::path& p : {dir.path() / "bad.jpg", dir.path() / "none.bmp", dir.path()}) {
        CImageViewDlg view(nullptr);
        view.m_strPath = p.c_str();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] { view.EndDialog(-2); });
        guard.start(20000);
        EXPECT_EQ(view.DoModal(), IDCANCEL) << p;
        EXPECT_EQ(view.m_nImageWidth, 0);
    }
}
