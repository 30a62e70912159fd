// Snapshots: names, the pixel rules, each writer read back by another reader, the composed picture and
// the workers' table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QImage>
#include <tiffio.h>

#include "support/ByteFixture.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"
#include "live/SaveImageThread.h"
#include "live/SnapshotComposer.h"
#include "live/SnapshotWriters.h"
#include "platform/base/ByteOrder.h"

namespace fs = std::filesystem;

namespace {

// The fields go through timegm, so they are taken as UTC and the machine's time zone cannot move
// them. The expected names and time texts repeat the same digits, so whatever formats such a value
// must not apply a zone shift either. tm counts years from 1900 and months from 0: 2012 and 4 are
// stored as 112 and 3.
time_t At(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    return timegm(&tm);
}

// A file that cannot be opened gives an empty vector and no error, so callers check the size or
// compare the whole content before they index into it.
std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A 32-bit bottom-up DIB whose pixel (x, y from the top) is `colour(x, y)` as 0x00RRGGBB.
template <typename F>
SnapshotDib Dib32(int w, int h, F colour) {
    SnapshotDib d;
    // planesBits packs two 16-bit header fields into one value: planes (1) in the low half, bits
    // per pixel in the high half. Rows of 4-byte pixels are multiples of 4 already, so
    // bytesPerLine needs no padding.
    d.width = w, d.height = h, d.bytesPerLine = w * 4, d.planesBits = 1 | (32u << 16);
    d.bits.resize(static_cast<size_t>(w) * h * 4);
    // Row y from the top lands in buffer row h - 1 - y, so with h = 2 the top row is stored
    // second. Writing 0x00RRGGBB little-endian puts the bytes in the order B, G, R, 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bo::WriteLE32(&d.bits[(static_cast<size_t>(h - 1 - y) * w + x) * 4], colour(x, y));
    return d;
}

TEST(SnapshotTest, NamesAndTimeTexts) {
    // With an empty prefix the name starts with this time; otherwise the prefix takes its place.
    // Two digits of screen and two of tile + 1 follow, so screen 3, tile 4 ends in _0305.
    const time_t t = At(2012, 4, 17, 9, 8, 7);
    struct Case {
        int screen, tile;
        const char* prefix;
        const char* name;
    } cases[] = {
        {0, 4, "", "20120417090807_0005"},
        {3, 4, "", "20120417090807_0305"},
        {16, 15, "", "20120417090807_1616"},
        {0, 0, "door", "door_0001"},
        {12, 15, "door", "door_1216"},
        {0, 2, "../up", ".._up_0003"},
        {0, 0, "a\\b/c", "a_b_c_0001"},
        {0, 0, "..", ".._0001"},
        {1, 0, "/", "__0101"},
    };
    for (const auto& c : cases) {
        const CString n = SnapshotFileName(c.screen, c.tile, c.prefix, t);
        EXPECT_STREQ(n.c_str(), c.name) << c.prefix;
        // Slashes and backslashes in a prefix become underscores, so the name stays a single path
        // component. "../up" turns into ".._up_0003", which is an ordinary file name and does not
        // climb out of the folder.
        EXPECT_EQ((fs::path("/r/Saved") / n.c_str()).parent_path(), fs::path("/r/Saved")) << c.prefix;
    }
    // The second argument picks the date order: 0 year first, 1 month first, 2 day first. Two
    // spaces separate date and time.
    EXPECT_STREQ(SnapshotTimeText(t, 0).c_str(), "2012-04-17  09:08:07");
    EXPECT_STREQ(SnapshotTimeText(t, 1).c_str(), "04-17-2012  09:08:07");
    EXPECT_STREQ(SnapshotTimeText(t, 2).c_str(), "17-04-2012  09:08:07");
}

TEST(SnapshotTest, SourceRectanglesMarginAndFont) {
    struct Case {
        // The insets are 6 left and top, 5 right and 4 bottom, and they double for the larger
        // widths: 352 - 11 = 341, but 704 - 22 = 682. The 700 and 720 rows, equal in height, show
        // that the change lies between those two widths. A margin is taken off the width alone:
        // 682 - 32 = 650.
        int w, h, margin, x, y, sw, sh;
    } cases[] = {
        {704, 576, 0, 12, 12, 682, 556}, {704, 576, 32, 12, 12, 650, 556}, {352, 288, 0, 6, 6, 341, 278},
        {352, 288, 32, 6, 6, 309, 278},  {700, 480, 0, 6, 6, 689, 470},    {720, 480, 0, 12, 12, 698, 460},
    };
    for (const auto& c : cases) {
        const SnapshotSourceRect r = SnapshotSourceRectFor(c.w, c.h, c.margin);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.sw) << c.w << " " << c.margin;
        EXPECT_EQ(r.height, c.sh);
    }
    // A margin needs both a true first argument and a layout code other than 0 or 2; with false,
    // even code 5 gives 0.
    EXPECT_EQ(SnapshotMargin(true, 0), 0);
    EXPECT_EQ(SnapshotMargin(true, 2), 0);
    EXPECT_EQ(SnapshotMargin(true, 1), 32);
    EXPECT_EQ(SnapshotMargin(true, 5), 32);
    EXPECT_EQ(SnapshotMargin(false, 5), 0);
    // Points become pixels at 96 per 72 points: 16 * 96 / 72 = 21.33, hence 21, and 9 gives
    // exactly 12. The negative sign is the GDI way to ask for character height instead of cell
    // height.
    EXPECT_EQ(SnapshotFontHeight(16), -21);
    EXPECT_EQ(SnapshotFontHeight(9), -12);
    EXPECT_STREQ(SnapshotExtension(0), ".jpg");
    EXPECT_STREQ(SnapshotExtension(1), ".bmp");
    EXPECT_STREQ(SnapshotExtension(2), ".tif");
    // A format code beyond the known ones falls through to TIFF.
    EXPECT_STREQ(SnapshotExtension(7), ".tif");
}

TEST(SnapshotTest, ProbeAndPixelConversions) {
    // White sets each bit a format uses, so 15 set bits mean 5-5-5 and 16 mean 5-6-5. 0xFFDF has a
    // gap at bit 5 and fits neither.
    EXPECT_EQ(Pixel16FormatFromWhite(0x7FFF), kPixel16_555);
    EXPECT_EQ(Pixel16FormatFromWhite(0xFFFF), kPixel16_565);
    EXPECT_EQ(Pixel16FormatFromWhite(0xFFDF), kPixel16Other);
    struct Case {
        // 16-bit pixels are listed low byte first, so {0xFF, 0x7F} is 0x7FFF. Channels are widened
        // by a plain shift: 31 << 3 = 248 and 63 << 2 = 252, which is why white does not reach
        // 255.
        std::vector<uint8_t> px;
        int bits, format;
        uint8_t b, g, r;
    } cases[] = {
        {{1, 2, 3, 4}, 32, kPixelNot16, 1, 2, 3},
        {{9, 8, 7}, 24, kPixelNot16, 9, 8, 7},
        {{0xFF, 0x7F}, 16, kPixel16_555, 248, 248, 248},
        {{0x1F, 0x00}, 16, kPixel16_555, 248, 0, 0},  // blue
        {{0x00, 0x7C}, 16, kPixel16_555, 0, 0, 248},  // red
        {{0xFF, 0xFF}, 16, kPixel16_565, 248, 252, 248},
        {{0xE0, 0x07}, 16, kPixel16_565, 0, 252, 0},  // green: 6 bits
        {{0x00, 0xF8}, 16, kPixel16_565, 0, 0, 248},  // red
        {{0xFF, 0xFF}, 16, kPixel16Other, 0, 0, 0},   // unknown: black
    };
    for (const auto& c : cases) {
        // The filler differs from each expected result, so the black expected for an unknown
        // format proves that the converter wrote zeros and did not just leave the output alone.
        uint8_t bgr[3] = {0xAA, 0xAA, 0xAA};
        DibPixelToBgr(c.px.data(), c.bits, c.format, bgr);
        EXPECT_EQ(bgr[0], c.b) << c.bits << "/" << c.format;
        EXPECT_EQ(bgr[1], c.g) << c.bits << "/" << c.format;
        EXPECT_EQ(bgr[2], c.r) << c.bits << "/" << c.format;
    }
}

// The BMP file byte for byte: headers as laid out, then B, G, R in the DIB's bottom-up row order.
TEST(SnapshotTest, BmpBytesFromHandFixture) {
    ztest::TempDir dir;
    // 4 x 2, top row 0x010203.. increasing, bottom row 0x800000 + x.
    const SnapshotDib dib = Dib32(4, 2, [](int x, int y) { return y == 0 ? 0x102030u + x : 0x800000u + x; });
    // The writers take the path without its extension and append their own, here ".bmp".
    ASSERT_TRUE(WriteBmpSnapshot(dir.path() / "a", dib));
    // 78 bytes are 54 of headers plus two rows of 4 * 3 = 12 bytes. 12 is a multiple of 4, so
    // these rows carry no padding; the 2-pixel DIB below covers that case.
    const auto expected = ztest::Fixture(
        78, {{0, {'B', 'M', 78, 0, 0, 0}},
             {10, {54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0}},
             // bottom row first: B G R
             {54, {0, 0, 0x80, 1, 0, 0x80, 2, 0, 0x80, 3, 0, 0x80}},
             {66, {0x30, 0x20, 0x10, 0x31, 0x20, 0x10, 0x32, 0x20, 0x10, 0x33, 0x20, 0x10}}});
    EXPECT_EQ(ReadAll(dir.path() / "a.bmp"), expected);

    // A 16-bit 5-6-5 DIB and one of an unknown 16-bit format.
    SnapshotDib d16;
    d16.width = 2, d16.height = 1, d16.bytesPerLine = 4, d16.planesBits = 1 | (16u << 16);
    // Two little-endian pixels: 0xF800 is pure red and 0x07E0 pure green in 5-6-5.
    d16.bits = {0x00, 0xF8, 0xE0, 0x07};
    d16.format16 = kPixel16_565;
    ASSERT_TRUE(WriteBmpSnapshot(dir.path() / "b", d16));
    auto b = ReadAll(dir.path() / "b.bmp");
    ASSERT_EQ(b.size(), 54u + 8u);  // 6 bytes of pixels padded to 8
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()),
              (std::vector<uint8_t>{0, 0, 248, 0, 252, 0, 0, 0}));
    // An unknown 16-bit layout is not a failure: the file is still written at full size, with
    // black pixels.
    d16.format16 = kPixel16Other;
    ASSERT_TRUE(WriteBmpSnapshot(dir.path() / "c", d16));
    b = ReadAll(dir.path() / "c.bmp");
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.end()), std::vector<uint8_t>(8, 0));

    // Depths other than 16, 24, 32 and rows that do not fit the buffer write nothing.
    SnapshotDib bad = dib;
    bad.planesBits = 1 | (8u << 16);
    SnapshotDib shortRows = dib;
    // One byte too few is enough to be refused, since the last row would run past the end of the
    // buffer.
    shortRows.bits.resize(shortRows.bits.size() - 1);
    for (const SnapshotDib* d : {&bad, &shortRows})
        for (int format : {0, 1, 2}) EXPECT_FALSE(WriteSnapshot(format, dir.path() / "bad", *d));
    // Each extension is looked for because a refused picture must not leave even an empty file
    // behind.
    for (const char* ext : {".jpg", ".bmp", ".tif"})
        EXPECT_FALSE(fs::exists(dir.path() / (std::string("bad") + ext)));
}

// libtiff reads back what we wrote: big-endian, the tags' values, the pixels exactly.
TEST(SnapshotTest, TiffReadsBackExactly) {
    ztest::TempDir dir;
    const int w = 5, h = 3;  // 15 bytes a row: no padding helps
    // The largest channel values are 160, 140 and 22, so none spills into its neighbour. Pixels
    // differ by row, column and channel, so flipped rows or swapped channels would show.
    auto colour = [](int x, int y) {
        return static_cast<uint32_t>((x * 40) << 16 | (y * 70) << 8 | (x + y * 9));
    };
    ASSERT_TRUE(WriteTiffSnapshot(dir.path() / "t", Dib32(w, h, colour)));
    const auto raw = ReadAll(dir.path() / "t.tif");
    ASSERT_GE(raw.size(), 8u);
    // "MM" is the TIFF mark for big-endian data; "II" would be little-endian.
    EXPECT_EQ(raw[0], 'M');
    EXPECT_EQ(raw[1], 'M');
    TIFF* tif = TIFFOpen((dir.path() / "t.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, length = 0, rows = 0;
    uint16_t bits = 0, compression = 0, photometric = 0, spp = 0, planar = 0, unit = 0, orientation = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
    // The numbers below are TIFF codes: compression 32773 is PackBits, photometric 2 is RGB,
    // planar 1 keeps the samples of a pixel together, unit 1 means no absolute unit, and
    // orientation 1 puts row 0 at the top left. With one row per strip, each row is packed on its
    // own.
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(compression, 32773);
    EXPECT_EQ(photometric, 2);
    EXPECT_EQ(spp, 3);
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(planar, 1);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(orientation, 1);
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            // TIFF samples run R, G, B from the top row down, while the DIB holds B, G, R from the
            // bottom row up, so the writer has to reverse both orders.
            EXPECT_EQ(row[3 * x], (c >> 16) & 0xFF);
            EXPECT_EQ(row[3 * x + 1], (c >> 8) & 0xFF);
            EXPECT_EQ(row[3 * x + 2], c & 0xFF);
        }
    }
    TIFFClose(tif);
}

// Mean squared error over the three colour channels, set against the peak of 255. Both pictures
// must have the same size, as the loops follow the first one. The 35 dB asked for below allows a
// mean squared error of about 20.6, or roughly 4.5 levels per channel. Identical pictures divide
// by zero, which gives infinity in IEEE doubles and still passes a lower bound.
double Psnr(const QImage& a, const QImage& b) {
    double se = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The shifts reach blue, green and red of a QRgb; alpha is left out.
            for (int s : {0, 8, 16}) {
                const double d = double((p >> s) & 0xFF) - double((q >> s) & 0xFF);
                se += d * d;
            }
        }
    const double mse = se / (3.0 * a.width() * a.height());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// Qt's reader decodes our JPEG; the luma and chroma tables are the quality-75 ones.
TEST(SnapshotTest, JpegReadsBackWithinPsnrAtQuality75) {
    ztest::TempDir dir;
    // Each channel is a ramp from 0 to 255 across the picture (1398 = 799 + 599). Smooth ramps
    // lose little in JPEG, so a low PSNR points to wrong colours or row order and not to ordinary
    // compression loss.
    auto colour = [](int x, int y) {
        return static_cast<uint32_t>((x * 255 / 799) << 16 | (y * 255 / 599) << 8 | ((x + y) * 255 / 1398));
    };
    const SnapshotDib dib = Dib32(800, 600, colour);
    ASSERT_TRUE(WriteJpegSnapshot(dir.path() / "j", dib));
    QImage expected(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) expected.setPixel(x, y, 0xFF000000u | colour(x, y));
    QImage read((dir.path() / "j.jpg").c_str());
    ASSERT_EQ(read.size(), QSize(800, 600));
    EXPECT_GT(Psnr(expected, read.convertToFormat(QImage::Format_RGB32)), 35.0);
    // DQT: the standard tables scaled by 50 % (16 -> 8 for luma, 17 -> 9 for chroma), in zig-zag order.
    const auto raw = ReadAll(dir.path() / "j.jpg");
    std::vector<int> firsts;
    for (size_t i = 0; i + 5 < raw.size(); ++i)
        if (raw[i] == 0xFF && raw[i + 1] == 0xDB) {
            // The segment length is big-endian and counts its own two bytes, so the segment ends
            // at i + 2 + len. An 8-bit table takes 65 bytes, one for precision and id plus 64
            // entries, and the loop copes with both tables in one segment or one in each.
            size_t len = bo::ReadBE16(&raw[i + 2]), at = i + 4;
            while (at + 65 <= i + 2 + len) {
                firsts.push_back(raw[at + 1]);
                at += 65;
            }
        }
    // Quality 75 scales by 200 - 2 * 75 = 50 %. In whole numbers (16 * 50 + 50) / 100 = 8 and (17
    // * 50 + 50) / 100 = 9.
    EXPECT_EQ(firsts, (std::vector<int>{8, 9}));
}

// Starts a worker and waits on its done flag; whether it wrote its file.
bool RunWorker(SnapshotRequest req, SaveImageTable& table, int* slot = nullptr) {
    // StartSaveImage does not say which entry it took, so the free entries are noted first and the
    // one filled afterwards is the worker's. A false result means either that the start was
    // refused or that the worker finished without writing.
    bool empty[kSaveImageTableSize];
    for (int i = 0; i < kSaveImageTableSize; ++i) empty[i] = !table[i];
    if (!StartSaveImage(table, std::move(req))) return false;
    for (int i = 0; i < kSaveImageTableSize; ++i)
        if (empty[i] && table[i]) {
            if (slot) *slot = i;
            // The wait pumps messages while it polls the flag, and gives up after 20 s.
            EXPECT_TRUE(ztest::PumpUntil([&] { return table[i]->m_bDone == 1; }, 20000));
            table[i]->DestroyWindow();
            // The result has to be read before the reset below, which destroys the worker. The
            // reset also frees the entry, so that a caller can use the same table again.
            const bool written = table[i]->m_bWritten == 1;
            table[i].reset();
            return written;
        }
    ADD_FAILURE() << "no entry taken";
    return false;
}

SnapshotRequest RgbRequest(const fs::path& root, int w, int h) {
    SnapshotRequest r;
    // Tile 4 gives the "_0005" in the expected names, and format 1 is BMP, whose pixels BmpPixel
    // can read directly.
    r.screen = 0, r.tile = 4, r.width = w, r.height = h, r.saveFormat = 1, r.saveRoot = root;
    r.localNow = At(2012, 4, 17, 9, 8, 7);
    r.timeText = SnapshotTimeText(r.localNow, 0);
    r.picture.resize(static_cast<size_t>(w) * h * 3);
    // Green inside, red in the border that the source rectangle leaves out (6 left/top, 5 right, 4 bottom).
    for (int y = 0; y < h; ++y)  // y from the top; stored bottom-up
        for (int x = 0; x < w; ++x) {
            // For 352 x 288 this is exactly what lies outside the source rectangle: 6 + 341 = 347
            // = w - 5 and 6 + 278 = 284 = h - 4. Any red in the output therefore comes from
            // reading too far.
            const bool border = x < 6 || y < 6 || x >= w - 5 || y >= h - 4;
            uint8_t* p = &r.picture[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
            p[0] = 0, p[1] = border ? 0 : 200, p[2] = border ? 200 : 0;
        }
    return r;
}

// BGR of pixel (x, y from the top) of an 800 x 600 snapshot BMP.
std::array<int, 3> BmpPixel(const std::vector<uint8_t>& f, int x, int y) {
    // A row is 800 * 3 = 2400 bytes, a multiple of 4, so no padding enters the offset. Nothing is
    // bounds-checked here; callers first assert the file size of 1,440,054 bytes.
    const size_t at = 54 + (static_cast<size_t>(599 - y) * 800 + x) * 3;
    return {f[at], f[at + 1], f[at + 2]};
}

TEST(SnapshotTest, SingleSnapshotIsComposedScaledWithItsTimeText) {
    ztest::TempDir dir;
    SaveImageTable table;
    // Neither "deep" nor "root" exists yet, so the worker has to create the whole chain of folders
    // down to "Saved".
    ASSERT_TRUE(RunWorker(RgbRequest(dir.path() / "deep" / "root", 352, 288), table));
    const fs::path file = dir.path() / "deep" / "root" / "Saved" / "20120417090807_0005.bmp";
    const auto f = ReadAll(file);
    // 54 + 800 * 600 * 3: the snapshot is 800 x 600 although the picture is 352 x 288.
    ASSERT_EQ(f.size(), 1440054u);
    EXPECT_EQ(bo::ReadLE32(&f[2]), 1440054u);
    EXPECT_EQ(bo::ReadLE32(&f[18]), 800u);
    EXPECT_EQ(bo::ReadLE32(&f[22]), 600u);
    // No red border anywhere: the corners and the edges' middles are green.
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 0}, {0, 300}, {799, 300}})
        EXPECT_EQ(BmpPixel(f, x, y), (std::array<int, 3>{0, 200, 0})) << x << "," << y;
    // The cyan text sits centred near the bottom (y from 569 on).
    int cyan = 0, minX = 800, maxX = 0, minY = 600;
    for (int y = 540; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const auto p = BmpPixel(f, x, y);
            // Cyan needs strong blue, which the green background lacks, so background pixels are
            // not counted. Blended glyph edges below the limits drop out too.
            if (p[0] > 200 && p[1] > 200 && p[2] < 60) {
                ++cyan, minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y);
            }
        }
    EXPECT_GT(cyan, 100);
    EXPECT_GE(minY, 569);
    // The tolerance is wide because the text's extent depends on the font that is found.
    EXPECT_LT(std::abs((minX + maxX) / 2 - 400), 80);
    for (int y = 0; y < 540; y += 7)
        for (int x = 0; x < 800; x += 7) ASSERT_EQ(BmpPixel(f, x, y)[2], 0) << x << "," << y;
}

// YUV: the family decides the chroma order, the layout code the right-hand margin.
TEST(SnapshotTest, YuvChromaOrderByFamilyAndMarginByLayoutCode) {
    const int w = 352, h = 288;
    // The planes are filled so that each rule shows in the colours: a high second plane turns the
    // picture red if it is read as V and blue if read as U, and bright columns at the right
    // survive only without a margin.
    struct Case {
        int family, layoutCode;
        bool redInside;    // second plane holds V
        bool brightRight;  // no margin: the bright right-hand columns reach the right edge
    } cases[] = {
        {0, 0, true, true},   {2, 2, true, true},   {9, 5, true, false},   {1, 1, false, false},
        {3, 3, false, false}, {7, 4, false, false}, {10, 5, false, false},
    };
    for (const auto& c : cases) {
        ztest::TempDir dir;
        SnapshotRequest r;
        r.screen = 3, r.tile = 4, r.width = w, r.height = h, r.yuv = true, r.family = c.family,
        r.layoutCode = c.layoutCode, r.saveFormat = 1, r.saveRoot = dir.path(), r.prefix = "cam";
        // 4:2:0 data: a full luma plane and two chroma planes of a quarter each, 101,376 + 2 *
        // 25,344 = 152,064 bytes.
        r.picture.assign(static_cast<size_t>(w) * h * 3 / 2, 0);
        // The bright part is the last 32 columns. With the margin the source ends at 6 + 309 =
        // 315, before column 320; without it, it ends at 347 and takes in 27 of them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) r.picture[static_cast<size_t>(y) * w + x] = x >= 320 ? 235 : 90;
        std::memset(&r.picture[static_cast<size_t>(w) * h], 240, static_cast<size_t>(w) * h / 4);  // second
        std::memset(&r.picture[static_cast<size_t>(w) * h * 5 / 4], 16, static_cast<size_t>(w) * h / 4);
        SaveImageTable table;
        ASSERT_TRUE(RunWorker(std::move(r), table)) << c.family;
        const auto f = ReadAll(dir.path() / "Saved" / "cam_0305.bmp");
        ASSERT_EQ(f.size(), 1440054u);
        // Output column 300 comes from about source column 134 without the margin and 122 with it,
        // dark luma in both cases, so the comparison depends on chroma alone.
        const auto mid = BmpPixel(f, 300, 300);
        EXPECT_EQ(mid[2] > mid[0], c.redInside) << "family " << c.family;
        // Output column 797 maps to about source column 346 without the margin and 314 with it, on
        // either side of the step at 320. Row 300 is well above the time text.
        const auto right = BmpPixel(f, 797, 300), left = BmpPixel(f, 2, 300);
        const int lumaRight = right[0] + right[1] + right[2], lumaLeft = left[0] + left[1] + left[2];
        EXPECT_EQ(lumaRight > lumaLeft + 100, c.brightRight) << "family " << c.family;
    }
}

TEST(SnapshotTest, FailuresWriteNothingAndSaySo) {
    ztest::TempDir dir;
    // The save root is a file: no "Saved" folder can be made.
    const fs::path root = dir.path() / "root";
    std::ofstream(root) << "x";
    SaveImageTable table;
    SnapshotRequest r = RgbRequest(root, 352, 288);
    EXPECT_FALSE(RunWorker(r, table));
    // A buffer smaller than the picture, a YUV width the converter cannot take, an unknown draw flag.
    SnapshotRequest shortBuffer = RgbRequest(dir.path(), 352, 288);
    shortBuffer.picture.resize(352 * 288 * 3 - 1);
    // The buffer was sized for 3 bytes a pixel, more than YUV needs, so it is the odd width that
    // makes this one fail and not a short buffer.
    SnapshotRequest oddYuv = RgbRequest(dir.path(), 351, 288);
    oddYuv.yuv = true;
    // The insets use up 6 + 4 = 10 rows, the whole height, so the source rectangle has no height
    // left.
    SnapshotRequest tiny = RgbRequest(dir.path(), 16, 10);  // no source rectangle is left
    for (SnapshotRequest* q : {&shortBuffer, &oddYuv, &tiny})
        for (int format : {0, 1, 2}) {
            // The worker gets a copy of the request, so the same one serves for the three formats.
            q->saveFormat = format;
            EXPECT_FALSE(RunWorker(*q, table)) << q->width << " format " << format;
        }
    // The folder may have been made before the failure, so an empty "Saved" is accepted as well as
    // none.
    EXPECT_TRUE(!fs::exists(dir.path() / "Saved") || fs::is_empty(dir.path() / "Saved"));
}

TEST(SnapshotTest, WorkersTakeFreeEntriesOnlyAndAFullTableSkips) {
    ztest::TempDir dir;
    struct Busy : CSaveImageThread {};
    SaveImageTable table;
    for (auto& e : table) e = std::make_unique<Busy>();
    // The address is kept to show that a refused start leaves the occupied entry as it was and
    // does not replace its worker.
    CSaveImageThread* kept = table[17].get();
    EXPECT_FALSE(StartSaveImage(table, RgbRequest(dir.path(), 352, 288)));
    EXPECT_EQ(table[17].get(), kept);
    table[17].reset();
    int slot = -1;
    // Both rounds land in entry 17 because RunWorker empties it again after the first.
    for (int format : {0, 2}) {
        SnapshotRequest r = RgbRequest(dir.path(), 704, 576);
        r.saveFormat = format;
        EXPECT_TRUE(RunWorker(std::move(r), table, &slot));
        EXPECT_EQ(slot, 17);  // the one free entry
    }
    // The two requests share time, screen and tile, so their files differ by extension alone and
    // stand side by side.
    EXPECT_TRUE(fs::exists(dir.path() / "Saved" / "20120417090807_0005.jpg"));
    EXPECT_TRUE(fs::exists(dir.path() / "Saved" / "20120417090807_0005.tif"));
}

}  // namespace
