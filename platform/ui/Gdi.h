// GDI over QPainter: device contexts on a window, a memory bitmap or a printer, and the objects
// selected into them (bitmaps, fonts, pens, brushes, regions).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRegion>

#include "platform/base/CString.h"
#include "platform/ui/WinDefs.h"

class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

// ROP codes, stretch modes, background modes
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// The widest or highest picture a file or bytes may hold: a header of a few bytes can claim millions of
// pixels, which are refused before any is decoded.
inline constexpr int kPictureMaxSide = 8192;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_COPYPEN = 13;

// DrawText flags
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Pens, brushes, stock objects
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int DEFAULT_GUI_FONT = 17;

// DrawEdge
inline constexpr UINT BDR_RAISEDOUTER = 1;
inline constexpr UINT BDR_SUNKENOUTER = 2;
inline constexpr UINT BDR_RAISEDINNER = 4;
inline constexpr UINT BDR_SUNKENINNER = 8;
inline constexpr UINT EDGE_RAISED = 5;
inline constexpr UINT EDGE_SUNKEN = 10;
inline constexpr UINT EDGE_ETCHED = 6;
inline constexpr UINT EDGE_BUMP = 9;
inline constexpr UINT BF_LEFT = 1;
inline constexpr UINT BF_TOP = 2;
inline constexpr UINT BF_RIGHT = 4;
inline constexpr UINT BF_BOTTOM = 8;
inline constexpr UINT BF_RECT = 15;

// Regions
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Mapping modes and device capabilities
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_TWIPS = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// LOGFONT
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = DEFAULT_QUALITY;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTA = LOGFONT;
// Copies a face name into lfFaceName, cut to 31 characters.
void SetFaceName(LOGFONT& lf, const char* face);

// Bitmaps and DIBs
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;  // > 0: bottom-up rows, < 0: top-down
    WORD biPlanes = 1;
    WORD biBitCount = 24;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};
// Bytes per row of a DIB: rows are padded to 4 bytes.
constexpr int DibStride(int width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

// The picture held by an HBITMAP: always 32-bit (QImage::Format_RGB32).
struct BitmapData {
    QImage image;
};
struct RgnData {
    QRegion region;
};

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
};

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    ~CBitmap() override { DeleteObject(); }
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // A bitmap from the current resource module; FALSE (and a NULL bitmap) for an unknown id.
    BOOL LoadBitmap(UINT nIDResource);
    // A .bmp/.png/.jpg file; FALSE when it cannot be read.
    BOOL LoadFromFile(const char* path);
    // From DIB rows (24- or 32-bit, bottom-up when biHeight > 0).
    BOOL CreateFromDib(const BITMAPINFOHEADER& header, const void* bits, size_t size);
    BOOL CreateFromImage(const QImage& image);
    BOOL CreateCompatibleBitmap(CDC* pDC, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
    BOOL DeleteObject();
    BOOL Attach(HBITMAP h);
    HBITMAP Detach();
    int GetBitmap(BITMAP* pBitmap) const;
    CSize GetBitmapDimension() const;
    HBITMAP GetSafeHandle() const { return m_p.get(); }
    operator HBITMAP() const { return m_p.get(); }

    // The colour of one pixel; 0xFFFFFFFF (CLR_INVALID) outside the bitmap or for a NULL bitmap.
    COLORREF GetPixel(int x, int y) const;

    // Direct access to the pixels, for the layer and tests.
    QImage* Image() { return m_p ? &m_p->image : nullptr; }
    const QImage* Image() const { return m_p ? &m_p->image : nullptr; }

private:
    std::unique_ptr<BitmapData> m_p;
};

// Loads a file as a bitmap handle (LR_LOADFROMFILE); the caller frees it with DeleteObject.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_LOADFROMFILE = 0x10;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;
HBITMAP LoadImageFromFile(const char* path);
// GetObject for a bitmap (fills BITMAP) or a font (fills LOGFONT); 0 when the buffer is too small.
int GetObject(HBITMAP h, int size, void* out);
int GetObject(HFONT h, int size, void* out);
// Reads a bitmap's pixels as a bottom-up DIB of bmi's bit count (24 or 32). With bits NULL only the
// header is filled in (biSizeImage). Returns the number of lines copied, 0 on failure.
int GetDIBits(CDC* pDC, HBITMAP h, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage);
void DeleteObject(HBITMAP h);
void DeleteObject(HRGN h);

class CFont : public CGdiObject {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* face);
    // nPointSize in tenths of a point, at 96 pixels per inch.
    BOOL CreatePointFont(int nPointSize, const char* face, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* lf) const;
    BOOL DeleteObject();
    HFONT GetSafeHandle() { return m_valid ? this : nullptr; }
    operator HFONT() { return GetSafeHandle(); }
    bool IsValid() const { return m_valid; }

    // The Qt font for a device scale (pixels per logical unit). Made once and kept for the thread
    // that asked first (text drawn every picture would otherwise resolve the font every time).
    QFont ToQFont(double scale = 1.0) const;
    // The same with its ascent and line height in device pixels, and a key naming the font.
    QFont QtFont(double scale, double* ascent, double* height, QString* key = nullptr) const;
    static CFont* GetStockFont(int id);

private:
    QFont MakeQFont(double scale) const;
    LOGFONT m_lf;
    bool m_valid = false;
    // Qt fonts share lazily filled engine data: the kept one is handed out only on its own thread.
    struct QtCache;
    mutable std::shared_ptr<QtCache> m_cache;
    mutable std::mutex m_cacheLock;
};

// Face mapping: "Arial"/"Arial Bold" -> Liberation Sans, "Tahoma"/"MS Sans Serif" -> DejaVu Sans.
QString ResolveFontFace(const char* face, bool* pBold = nullptr);

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL DeleteObject() {
        m_valid = false;
        return TRUE;
    }
    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }
    bool IsValid() const { return m_valid; }
    static CPen* GetStockPen(int id);

private:
    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;
    bool m_valid = false;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL DeleteObject() {
        m_valid = false;
        return TRUE;
    }
    bool IsHollow() const { return m_hollow; }
    COLORREF Color() const { return m_color; }
    bool IsValid() const { return m_valid; }
    HBRUSH GetSafeHandle() { return m_valid ? this : nullptr; }
    operator HBRUSH() { return GetSafeHandle(); }
    static CBrush* GetStockBrush(int id);

private:
    friend CBrush* MakeHollowBrush();
    COLORREF m_color = 0;
    bool m_hollow = false;
    bool m_valid = false;
};
CGdiObject* GetStockObject(int id);

class CRgn : public CGdiObject {
public:
    CRgn() = default;
    CRgn(const CRgn&) = delete;
    CRgn& operator=(const CRgn&) = delete;
    BOOL CreateRectRgn(int l, int t, int r, int b);
    BOOL CreateRectRgnIndirect(const RECT* rc) {
        return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
    }
    BOOL CreateEllipticRgn(int l, int t, int r, int b);
    BOOL CreatePolygonRgn(const POINT* pts, int count);
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    int OffsetRgn(int dx, int dy);
    int GetRgnBox(RECT* rc) const;
    BOOL DeleteObject();
    BOOL Attach(HRGN h);
    HRGN Detach();
    HRGN GetSafeHandle() const { return m_p.get(); }
    operator HRGN() const { return m_p.get(); }
    const QRegion* Region() const { return m_p ? &m_p->region : nullptr; }

private:
    int Complexity() const;
    std::unique_ptr<RgnData> m_p;
};

// A device context. A window DC paints into the window's paint event or its backing image; a memory
// DC draws into the bitmap selected into it; a printer DC draws pages of a print job.
class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    HDC GetSafeHdc() { return this; }
    operator HDC() { return this; }
    BOOL IsPrinting() const { return m_printer != nullptr; }

    CBitmap* SelectObject(CBitmap* pBitmap);
    CFont* SelectObject(CFont* pFont);
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CGdiObject* SelectStockObject(int id);
    CFont* GetCurrentFont() const { return m_font; }
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_stretchMode; }
    int SetROP2(int mode);
    int SetMapMode(int mode);
    int GetMapMode() const { return m_mapMode; }
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    int GetDeviceCaps(int index) const;

    BOOL BitBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, int ws, int hs, DWORD rop);
    // DIB rows straight onto the device (24- or 32-bit).
    int StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                      const BITMAPINFO* bmi, UINT usage, DWORD rop);
    void DrawImage(const QRect& dst, const QImage& image, const QRect& src, bool smooth = false);
    // Copies the source rectangle, leaving out the pixels of colour crTransparent (msimg32's TransparentBlt).
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, int ws, int hs,
                        UINT crTransparent);

    void FillRect(const RECT* rc, CBrush* pBrush);
    void FillSolidRect(const RECT* rc, COLORREF c);
    void FillSolidRect(int x, int y, int w, int h, COLORREF c);
    void FrameRect(const RECT* rc, CBrush* pBrush);
    void InvertRect(const RECT* rc);
    void DrawFocusRect(const RECT* rc);
    BOOL DrawEdge(RECT* rc, UINT edge, UINT flags);
    void Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT* rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const RECT* rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    BOOL Polygon(const POINT* pts, int count);
    BOOL Polyline(const POINT* pts, int count);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const;
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    int SelectClipRgn(CRgn* pRgn);
    int IntersectClipRect(int l, int t, int r, int b);
    int GetClipBox(RECT* rc) const;
    // Whether any part of the rectangle lies in the area this DC may paint: the paint's update area
    // for a paint DC, the bitmap for a memory DC, and within the clip region when one is selected.
    BOOL RectVisible(const RECT* rc) const;
    // Saves the clip, colours, modes and selected font, pen and brush; RestoreDC(-1) returns to the
    // last saved state. Returns the depth, 0 on failure.
    int SaveDC();
    BOOL RestoreDC(int saved);

    int DrawText(const CString& text, RECT* rc, UINT format);
    int DrawText(const char* text, int count, RECT* rc, UINT format);
    BOOL TextOut(int x, int y, const CString& text);
    BOOL TextOut(int x, int y, const char* text, int count);
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(const char* text, int count) const;
    struct TEXTMETRIC {
        LONG tmHeight, tmAscent, tmDescent, tmAveCharWidth, tmMaxCharWidth;
    };
    BOOL GetTextMetrics(TEXTMETRIC* tm) const;

    // Printing
    struct DOCINFO {
        int cbSize = sizeof(DOCINFO);
        const char* lpszDocName = nullptr;
        const char* lpszOutput = nullptr;
    };
    int StartDoc(const DOCINFO* di);
    int StartDoc(const char* docName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();

    // Layer plumbing: a DC over a painter owned elsewhere, or over a printer.
    void AttachPainter(QPainter* painter, QPaintDevice* device);
    void DetachPainter();
    // The area a paint may change (device coordinates); without one the whole device.
    void SetPaintArea(const QRegion& area);
    void AttachPrinter(std::unique_ptr<QPrinter> printer);
    QPainter* Painter() const { return m_painter; }
    // The pixels a blit from this DC reads; null when the DC has no readable surface.
    const QImage* SourceImage() const;

protected:
    QPointF MapPoint(double x, double y) const;
    QRectF MapRect(double l, double t, double r, double b) const;
    double Scale() const;

private:
    void BeginOnBitmap();
    void EndOnBitmap();
    void ApplyPenBrush(bool fill);
    QFont CurrentQFont() const;
    QFont CurrentQFont(double* ascent, double* height, QString* key) const;

    QPainter* m_painter = nullptr;
    QPaintDevice* m_device = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    std::unique_ptr<QPrinter> m_printer;
    bool m_memory = false;
    bool m_pageOpen = false;
    bool m_docOpen = false;
    CBitmap* m_bitmap = nullptr;
    CFont* m_font = nullptr;
    CPen* m_pen = nullptr;
    CBrush* m_brush = nullptr;
    COLORREF m_textColor = 0x000000;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    int m_stretchMode = BLACKONWHITE;
    int m_rop2 = R2_COPYPEN;
    int m_mapMode = MM_TEXT;
    CPoint m_viewportOrg;
    CPoint m_penPos;
    QRegion m_paintArea;
    bool m_hasPaintArea = false;
    struct SavedState;
    std::vector<SavedState> m_saved;
};

// Colour conversions between COLORREF and Qt.
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);

// The print dialog in its "return the default printer" form. Tests and the user's settings may
// point the default printer at a PDF file.
inline constexpr DWORD PD_RETURNDC = 0x100;
inline constexpr DWORD PD_RETURNDEFAULT = 0x400;
inline constexpr DWORD PD_ALLPAGES = 0;
class CPrintDialog {
public:
    CPrintDialog(BOOL bPrintSetupOnly, DWORD flags = PD_ALLPAGES, CWnd* pParent = nullptr);
    // Without PD_RETURNDEFAULT the default printer is taken as well: the programs never ask.
    int DoModal();
    BOOL GetDefaults();
    // A printer DC for the chosen printer; NULL when there is none. The caller owns it.
    CDC* CreatePrinterDC();
    static void SetPdfOutputForDefaultPrinter(const CString& path);
    // A printer DC that writes a PDF file at `path`; the caller owns it.
    static CDC* CreatePdfFileDC(const CString& path);

private:
    DWORD m_flags;
    bool m_ok = false;
};
