// Renders one picture with its time text into an 800 x 600 memory bitmap and hands the result to the
// writer of the save format. Works on memory bitmaps only, so a snapshot thread can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

struct SnapshotSourceRect {
    int x, y, width, height;
};
// The part of a picture that goes into the snapshot: the border rows and columns and the right-hand
// margin are left out.
SnapshotSourceRect SnapshotSourceRectFor(int width, int height, int margin);
// 32 pixels for a YUV picture whose layout code is neither 0 nor 2.
int SnapshotMargin(bool yuv, int layoutCode);
// The font height of a point size: -(points x 1.33 + 0.5), truncated.
LONG SnapshotFontHeight(int points);

struct SnapshotPicture {
    const uint8_t* bits = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    int yuvFlag = 0;      // 0 RGB (bottom-up 24-bit), 1 planar 4:2:0; any other value writes nothing
    bool vFirst = false;  // the second plane is V (the family's plane order)
    int layoutCode = 0;
};

struct SnapshotOutput {
    int saveFormat = 0;
    std::filesystem::path folder;
    CString fileName;  // without extension
    bool scale = true;
    int width = 800, height = 600;
    bool text = true;
    bool textTop = false;
    COLORREF textColour = RGB(0, 255, 255);
};

class CSnapshotComposer {
public:
    // `pScreenDC` is the device the bitmap is made compatible with; it is only read.
    explicit CSnapshotComposer(CDC* pScreenDC);
    ~CSnapshotComposer();
    CSnapshotComposer(const CSnapshotComposer&) = delete;
    CSnapshotComposer& operator=(const CSnapshotComposer&) = delete;

    void SetFont(const LOGFONT& source, int points, LONG weight, const char* face);
    // Renders and writes; true when a file was written.
    bool ComposeAndSave(const SnapshotPicture& picture, const SnapshotOutput& out, const CString& timeText);

    int Format16() const { return m_nFormat16; }
    LONG FontHeight() const { return m_nFontHeight; }

private:
    int m_nFormat16 = -1;
    CDC* m_pDC = nullptr;
    CFont m_font;
    LONG m_nFontHeight = 0;
};
