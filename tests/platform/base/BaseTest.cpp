/*
 * Checks the base layer against results worked out by hand: colour packing, byte order helpers,
 * string editing and rectangle arithmetic. The cases share no state, but inside a case the order
 * counts where one object is reused, as with the rectangle that receives one result after another.
 */
#include <gtest/gtest.h>

#include "platform/base/ByteOrder.h"
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

TEST(Types, ColorrefIsBgrInLowBytes) {
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

TEST(ByteOrder, ReadWriteBothOrders) {
    std::uint8_t b[8] = {};
    bo::WriteBE32(b, 0x01020304);
    bo::WriteLE32(b + 4, 0x01020304);
    const std::uint8_t want[8] = {1, 2, 3, 4, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(b, want, 8));
    EXPECT_EQ(bo::ReadBE32(b), 0x01020304u);
    EXPECT_EQ(bo::ReadLE32(b + 4), 0x01020304u);
    EXPECT_EQ(bo::ReadBE16(b), 0x0102);
    EXPECT_EQ(bo::HostToNet32(0x01020304), bo::ReadLE32(b));
}

// A read that does not fit gives 0, sets the failure flag and leaves the position alone: with one
// of three bytes left, the 32-bit read fails and Pos() stays 2.
TEST(ByteOrder, ReaderPastEndYieldsZerosAndFails) {
    const std::uint8_t b[3] = {1, 2, 3};
    bo::ByteReader r(b, sizeof b);
    EXPECT_EQ(r.BE16(), 0x0102);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.BE32(), 0u);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Pos(), 2u);

    std::uint8_t out[2];
    bo::ByteWriter w(out, sizeof out);
    w.BE16(7);
    w.U8(1);
    EXPECT_TRUE(w.Failed());
    EXPECT_EQ(w.Pos(), 2u);
}

TEST(CString, EditingHelpers) {
    CString s;
    s.Format("%s-%03d", "ch", 7);
    EXPECT_EQ(s, "ch-007");
    EXPECT_EQ(s.Left(2), "ch");
    EXPECT_EQ(s.Right(3), "007");
    EXPECT_EQ(s.Mid(3), "007");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Find('-'), 2);
    EXPECT_EQ(s.ReverseFind('0'), 4);
    EXPECT_EQ(CString("  a b ").Trim(), "a b");
    EXPECT_EQ(CString("Abc").CompareNoCase("aBC"), 0);
    CString r("a.b.c");
    EXPECT_EQ(r.Replace(".", "::"), 2);
    EXPECT_EQ(r, "a::b::c");
    char* buf = r.GetBuffer(16);
    std::strcpy(buf, "xy");
    // The strcpy goes round the string's own length, so ReleaseBuffer must take it anew from the
    // terminator: 2, not the former 7.
    r.ReleaseBuffer();
    EXPECT_EQ(r.GetLength(), 2);
}

TEST(Geometry, RectOperations) {
    CRect a(0, 0, 10, 10), b(5, 5, 20, 20), c;
    EXPECT_TRUE(c.IntersectRect(a, b));
    EXPECT_EQ(c, CRect(5, 5, 10, 10));
    EXPECT_FALSE(c.IntersectRect(a, CRect(10, 10, 12, 12)));
    EXPECT_TRUE(c.IsRectNull());
    EXPECT_TRUE(a.PtInRect(CPoint(0, 0)));
    // The right and bottom edges lie outside the rectangle, so x = 10 misses.
    EXPECT_FALSE(a.PtInRect(CPoint(10, 5)));
    c.UnionRect(a, b);
    EXPECT_EQ(c, CRect(0, 0, 20, 20));
}
