// The preview's loader pieces: the alpha rule, the suffix test and TIFF files, friendly and hostile.
#include <gtest/gtest.h>

#include <fstream>

#include "live/ImageLoad.h"
#include "live/SnapshotWriters.h"
#include "platform/base/ByteOrder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(ImageLoadTest, PremultiplyAlphaSwapRB) {
    uint8_t px[8] = {10, 20, 30, 255, 200, 100, 50, 128};
    PremultiplyAlphaSwapRB(px, 2, 1);
    // Opaque: every channel of 2 or more drops by one; half alpha halves.
    EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{29, 19, 9, 255, 25, 50, 100, 128}));
}

TEST(ImageLoadTest, LoaderGoesByTheFileSuffix) {
    struct Case {
        const char* path;
        ImageFileKind kind;
    } cases[] = {
        {"/s/IMAGE.JPG", ImageFileKind::Jpeg}, {"/s/a.jpg", ImageFileKind::Jpeg},
        {"/s/a.Bmp", ImageFileKind::Bmp},      {"/s/a.tif", ImageFileKind::Tiff},
        {"/x.tif/a.jpg", ImageFileKind::Jpeg}, {"/x.tif/a.png", ImageFileKind::None},
        {"/s/a.tiff", ImageFileKind::None},    {"/s/tif", ImageFileKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageFileKindOf(c.path), c.kind) << c.path;
}

TEST(ImageLoadTest, TiffLoadsAsBottomUpDibAndHostileFilesGiveNothing) {
    ztest::TempDir dir;
    // 5 x 2: 15 bytes a row, padded to 16 in the DIB, so a slant would show.
    SnapshotDib d;
    d.width = 5, d.height = 2, d.bytesPerLine = 20, d.planesBits = 1 | (32u << 16);
    d.bits.resize(40);
    for (int i = 0; i < 10; ++i) bo::WriteLE32(&d.bits[i * 4], 0x00102030u + i * 0x010101u);  // bottom-up
    ASSERT_TRUE(WriteTiffSnapshot(dir.path() / "p", d));
    LoadedDib out;
    ASSERT_TRUE(LoadTiffDib(dir.path() / "p.tif", out));
    EXPECT_EQ(out.width, 5);
    EXPECT_EQ(out.height, 2);
    ASSERT_EQ(out.bits.size(), 32u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t c = 0x00102030u + (y * 5 + x) * 0x010101u;
            // Opaque alpha: each channel of 2 or more comes back one lower.
            const uint8_t* p = &out.bits[y * 16 + x * 3];
            EXPECT_EQ(p[0], (c & 0xFF) - 1) << x << "," << y;
            EXPECT_EQ(p[1], ((c >> 8) & 0xFF) - 1);
            EXPECT_EQ(p[2], ((c >> 16) & 0xFF) - 1);
        }

    // A header that claims 65535 x 65535 pixels, and a file that is not a TIFF at all.
    std::vector<uint8_t> raw;
    {
        std::ifstream f(dir.path() / "p.tif", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    const uint32_t ifd = bo::ReadBE32(&raw[4]);
    const uint16_t count = bo::ReadBE16(&raw[ifd]);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* e = &raw[ifd + 2 + i * 12];
        const uint16_t tag = bo::ReadBE16(e), type = bo::ReadBE16(e + 2);
        if (tag == 256 || tag == 257) {
            if (type == 3)
                bo::WriteBE16(e + 8, 0xFFFF);
            else
                bo::WriteBE32(e + 8, 0xFFFF);
        }
    }
    std::ofstream(dir.path() / "huge.tif", std::ios::binary)
        .write(reinterpret_cast<char*>(raw.data()), raw.size());
    EXPECT_FALSE(LoadTiffDib(dir.path() / "huge.tif", out));
    EXPECT_EQ(out.width, 0);
    std::ofstream(dir.path() / "junk.tif") << "II*\0garbage";
    EXPECT_FALSE(LoadTiffDib(dir.path() / "junk.tif", out));
    EXPECT_FALSE(LoadTiffDib(dir.path() / "missing.tif", out));
}
