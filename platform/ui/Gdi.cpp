/*
 * Implements GDI objects and device contexts on Qt: bitmaps are RGB32 images, fonts become QFonts,
 * regions wrap QRegions and CDC draws through a QPainter. The painter is attached from outside,
 * opened on a bitmap selected into a memory DC, or opened on a printer by StartDoc; without one,
 * drawing calls draw nothing. Selected bitmaps are recorded in a shared map under a mutex, so that
 * freeing pixels first ends the painter on them. Logical coordinates go through MapPoint, which
 * applies the viewport origin and the MM_TWIPS scale.
 */
#include "platform/ui/Gdi.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStaticText>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/resources/ResourceStrings.h"

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

// Clearing the array first and copying at most LF_FACESIZE - 1 characters leaves a terminating
// zero, whatever the length of the name. A null name gives an empty one, which ResolveFontFace
// turns into its default face.
void SetFaceName(LOGFONT& lf, const char* face) {
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
}

// ---------------------------------------------------------------- CBitmap

namespace {
// A bitmap selected into a memory DC must leave it before its pixels go away.
std::mutex g_selLock;
// Maps a bitmap's pixels to the DC that has them selected. It holds one DC per bitmap, as GDI
// allows a bitmap in one DC at a time. Hold g_selLock while using it.
std::map<const BitmapData*, CDC*>& Selections() {
    static std::map<const BitmapData*, CDC*> m;
    return m;
}
}  // namespace

void DeleteObject_(BitmapData* p);

static QImage To32(const QImage& in) {
    if (in.isNull()) return QImage();
    return in.format() == QImage::Format_RGB32 ? in : in.convertToFormat(QImage::Format_RGB32);
}

BOOL CBitmap::CreateFromImage(const QImage& image) {
    // The old pixels go first, so a null image leaves the bitmap empty and not with its former
    // picture.
    DeleteObject();
    if (image.isNull()) return FALSE;
    m_p = std::make_unique<BitmapData>();
    m_p->image = To32(image);
    // To32 hands an RGB32 image through without copying, so it may still share pixels with the
    // caller's image or point into a DIB buffer. detach makes the copy that lets this bitmap
    // outlive both.
    m_p->image.detach();
    return TRUE;
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    return CreateFromImage(ResLoadBitmap(nIDResource & 0xFFFF));
}

BOOL CBitmap::LoadFromFile(const char* path) {
    QImage img;
    bool read = false;
    if (path) {
        QImageReader reader(QString::fromLocal8Bit(path));
        // The size is asked for before decoding, so an oversized picture is turned away without
        // spending memory on its pixels.
        const QSize dim = reader.size();
        // A format that cannot tell its size before decoding is checked after.
        if (!dim.isValid() || (dim.width() <= kPictureMaxSide && dim.height() <= kPictureMaxSide))
            read = reader.read(&img) && img.width() <= kPictureMaxSide && img.height() <= kPictureMaxSide;
    }
    // A failed load empties the bitmap too, so the caller does not go on showing the previous
    // picture.
    if (!read) {
        DeleteObject();
        return FALSE;
    }
    return CreateFromImage(img);
}

// Wraps DIB rows without copying; the result is top-down. Null when the header or size is unusable.
static QImage WrapDib(const BITMAPINFOHEADER& h, const void* bits, size_t size) {
    if (!bits || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return QImage();
    if (h.biBitCount != 24 && h.biBitCount != 32) return QImage();
    const int w = h.biWidth, rows = std::abs(h.biHeight);
    if (w > 16384 || rows > 16384) return QImage();
    // DIB rows are padded to four bytes: three pixels at 24 bits take 12 bytes, not 9, so two such
    // rows need a buffer of at least 24 bytes.
    const int stride = DibStride(w, h.biBitCount);
    if (size < static_cast<size_t>(stride) * static_cast<size_t>(rows)) return QImage();
    const QImage img(static_cast<const uchar*>(bits), w, rows, stride,
                     h.biBitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    // A positive height means the rows are stored bottom-up, and mirroring them makes a copy. A
    // top-down result still refers to the caller's buffer and must be used or copied before that
    // buffer goes away.
    return h.biHeight > 0 ? img.mirrored(false, true) : img;
}

BOOL CBitmap::CreateFromDib(const BITMAPINFOHEADER& header, const void* bits, size_t size) {
    const QImage img = WrapDib(header, bits, size);
    // Returns before anything is deleted, so after a bad header the bitmap keeps its former
    // pixels.
    if (img.isNull()) return FALSE;
    return CreateFromImage(img.convertToFormat(QImage::Format_RGB32));
}

// The DC argument is ignored: every bitmap here is 32-bit RGB. Sides outside 1 to 16384 fail, and
// the former pixels are gone by then.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    DeleteObject();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return FALSE;
    m_p = std::make_unique<BitmapData>();
    m_p->image = QImage(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so it needs a defined colour.
    m_p->image.fill(Qt::black);
    return TRUE;
}

// Pixels are taken over from 32-bit data, read as tightly packed rows of width * 4 bytes from the
// top down; with another depth or null bits the bitmap stays black.
BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitCount, const void* bits) {
    if (!CreateCompatibleBitmap(nullptr, width, height)) return FALSE;
    if (bits && bitCount == 32)
        for (int y = 0; y < height; ++y)
            std::memcpy(m_p->image.scanLine(y), static_cast<const uchar*>(bits) + y * width * 4,
                        static_cast<size_t>(width) * 4);
    return TRUE;
}

BOOL CBitmap::DeleteObject() {
    if (!m_p) return FALSE;
    // A DC that still has this bitmap selected must end its painter before the pixels are freed;
    // otherwise the painter would be left on a destroyed image.
    DeleteObject_(m_p.get());
    m_p.reset();
    return TRUE;
}

// Takes ownership of the handle and frees what the object held before. Detach is the reverse: the
// pixels live on and the caller has to release them with DeleteObject.
BOOL CBitmap::Attach(HBITMAP h) {
    DeleteObject();
    m_p.reset(h);
    return h != nullptr;
}

HBITMAP CBitmap::Detach() {
    return m_p.release();
}

int CBitmap::GetBitmap(BITMAP* p) const {
    if (!m_p || !p) return 0;
    p->bmType = 0;
    p->bmWidth = m_p->image.width();
    p->bmHeight = m_p->image.height();
    p->bmWidthBytes = static_cast<LONG>(m_p->image.bytesPerLine());
    p->bmPlanes = 1;
    p->bmBitsPixel = 32;
    p->bmBits = nullptr;
    return sizeof(BITMAP);
}

COLORREF CBitmap::GetPixel(int x, int y) const {
    // The value for a point outside the bitmap or for no bitmap; RGB() fills just the low 24 bits,
    // so it cannot be mistaken for a colour.
    if (!m_p || !m_p->image.rect().contains(x, y)) return 0xFFFFFFFF;
    const QRgb p = m_p->image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

CSize CBitmap::GetBitmapDimension() const {
    return m_p ? CSize(m_p->image.width(), m_p->image.height()) : CSize();
}

// Detach passes the pixels to the caller, who must free them with DeleteObject; the local object
// then has nothing left to delete.
HBITMAP LoadImageFromFile(const char* path) {
    CBitmap b;
    return b.LoadFromFile(path) ? b.Detach() : nullptr;
}

int GetObject(HBITMAP h, int size, void* out) {
    if (!h || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    auto* b = static_cast<BITMAP*>(out);
    *b = BITMAP();
    b->bmWidth = h->image.width();
    b->bmHeight = h->image.height();
    b->bmWidthBytes = static_cast<LONG>(h->image.bytesPerLine());
    return sizeof(BITMAP);
}

// Fills the header from the image whatever it held, except that a requested depth of 24 is kept;
// other depths become 32. Rows are written in bottom-up order.
int GetDIBits(CDC*, HBITMAP h, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT) {
    if (!h || !bmi) return 0;
    BITMAPINFOHEADER& hd = bmi->bmiHeader;
    const QImage& img = h->image;
    const int bpp = hd.biBitCount == 24 ? 24 : 32;
    hd.biSize = 40, hd.biWidth = img.width(), hd.biHeight = img.height(), hd.biPlanes = 1,
    hd.biBitCount = static_cast<WORD>(bpp);
    hd.biCompression = BI_RGB;
    const int stride = DibStride(img.width(), bpp);
    hd.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(img.height());
    // With null bits the call is a query: the header now tells the buffer size to allocate for a
    // second call.
    if (!bits) return img.height();
    const int rows = std::min<int>(static_cast<int>(lines), img.height() - static_cast<int>(start));
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int i = 0; i < rows; ++i) {
        // DIB line start + i counts from the bottom of the picture.
        const auto* src =
            reinterpret_cast<const QRgb*>(img.constScanLine(img.height() - 1 - static_cast<int>(start) - i));
        std::uint8_t* d = out + static_cast<size_t>(i) * stride;
        for (int x = 0; x < img.width(); ++x) {
            d[0] = static_cast<std::uint8_t>(qBlue(src[x]));
            d[1] = static_cast<std::uint8_t>(qGreen(src[x]));
            d[2] = static_cast<std::uint8_t>(qRed(src[x]));
            if (bpp == 32) d[3] = 0;
            d += bpp / 8;
        }
    }
    // rows is negative when start lies beyond the picture; the loop then copies nothing and the
    // result is 0.
    return std::max(rows, 0);
}

// ---------------------------------------------------------------- fonts

QString ResolveFontFace(const char* face, bool* pBold) {
    QString f = QString::fromLatin1(face ? face : "").trimmed();
    bool bold = false;
    // The style is taken off the name, as the face is looked up without it: "Arial Bold" loses its
    // last five characters, sets the bold flag and goes on as "Arial".
    if (f.endsWith(QLatin1String(" Bold"), Qt::CaseInsensitive)) {
        bold = true;
        f.chop(5);
    }
    if (pBold) *pBold = bold;
    // The comparison ignores case. Common Windows faces and an empty name are replaced by fixed
    // substitutes; another name goes to Qt unchanged, which picks the nearest font it has.
    const QString l = f.toLower();
    if (l.isEmpty() || l == "arial" || l == "helvetica" || l == "microsoft sans serif")
        return "Liberation Sans";
    if (l == "tahoma" || l == "ms sans serif" || l == "ms shell dlg" || l == "system" || l == "verdana")
        return "DejaVu Sans";
    if (l == "courier new" || l == "courier") return "Liberation Mono";
    if (l == "times new roman") return "Liberation Serif";
    return f;
}

// One finished QFont with its metrics and key, good for one thread and one scale. Keeping the
// metrics beside it spares text drawing from measuring the font again.
struct CFont::QtCache {
    std::thread::id thread;
    double scale = 0;
    QFont font;
    double ascent = 0, height = 0;
    QString key;
};

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return FALSE;
    {
        // The kept QFont was built from the old description and would otherwise go on being used.
        std::lock_guard<std::mutex> g(m_cacheLock);
        m_cache.reset();
    }
    m_lf = *lf;
    // The caller's face array may be full to its last byte, so the end is set here.
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    m_valid = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height, lf.lfWidth = width, lf.lfEscapement = escapement, lf.lfOrientation = orientation;
    lf.lfWeight = weight, lf.lfItalic = italic, lf.lfUnderline = underline, lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet, lf.lfOutPrecision = outPrecision, lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality, lf.lfPitchAndFamily = pitchAndFamily;
    SetFaceName(lf, face);
    return CreateFontIndirect(&lf);
}

// The size is in tenths of a point and is converted at 96 dpi: 90 means 9 points, 9 * 96 / 72 =
// 12, stored as -12. The minus sign marks a character height, not a cell height.
BOOL CFont::CreatePointFont(int nPointSize, const char* face, CDC*) {
    LOGFONT lf;
    lf.lfHeight = -static_cast<LONG>(std::lround(nPointSize / 10.0 * 96.0 / 72.0));
    SetFaceName(lf, face);
    return CreateFontIndirect(&lf);
}

int GetObject(HFONT h, int size, void* out) {
    if (!h || !out || size < static_cast<int>(sizeof(LOGFONT))) return 0;
    return h->GetLogFont(static_cast<LOGFONT*>(out));
}

int CFont::GetLogFont(LOGFONT* lf) const {
    if (!m_valid || !lf) return 0;
    *lf = m_lf;
    return sizeof(LOGFONT);
}

BOOL CFont::DeleteObject() {
    {
        std::lock_guard<std::mutex> g(m_cacheLock);
        m_cache.reset();
    }
    const bool was = m_valid;
    m_valid = false;
    return was;
}

QFont CFont::ToQFont(double scale) const {
    return QtFont(scale, nullptr, nullptr);
}

// Gives the QFont for a scale, with those metrics whose pointers are not null. The single cache
// slot is used on a match of thread and scale; a thread that changes scale replaces its own entry,
// so switching to and fro builds the font anew each time.
QFont CFont::QtFont(double scale, double* ascent, double* height, QString* key) const {
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> g(m_cacheLock);
        if (m_cache && m_cache->thread == self && m_cache->scale == scale) {
            if (ascent) *ascent = m_cache->ascent;
            if (height) *height = m_cache->height;
            if (key) *key = m_cache->key;
            return m_cache->font;
        }
    }
    auto made = std::make_shared<QtCache>();
    made->thread = self;
    made->scale = scale;
    // Building and measuring happen outside the lock, so another thread's lookup does not wait for
    // them.
    made->font = MakeQFont(scale);
    const QFontMetricsF fm(made->font);
    made->ascent = fm.ascent();
    made->height = fm.height();
    made->key = made->font.key();
    if (ascent) *ascent = made->ascent;
    if (height) *height = made->height;
    if (key) *key = made->key;
    std::lock_guard<std::mutex> g(m_cacheLock);
    // The slot stays with the thread that filled it first, until the font is changed or deleted.
    if (!m_cache || m_cache->thread == self) m_cache = made;
    // Another thread's font is its own: this one is handed out unkept.
    return m_cache == made ? made->font : MakeQFont(scale);
}

QFont CFont::MakeQFont(double scale) const {
    bool bold = false;
    QFont f(ResolveFontFace(m_lf.lfFaceName, &bold));
    // The sign of lfHeight picks the meaning: negative is the character height and is used as the
    // pixel size, positive is the cell height and needs the correction below, zero gives 12 pixels
    // times the scale.
    const double h = std::abs(m_lf.lfHeight) * scale;
    if (m_lf.lfHeight < 0) {
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(h))));
    } else if (m_lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent).
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(h))));
        // The cell is measured at a trial size and the size is then scaled by the ratio: for h =
        // 20 and a measured cell of 25, the pixel size becomes 20 * 20 / 25 = 16.
        const double cell = QFontMetricsF(f).height();
        if (cell > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(h * h / cell))));
    } else {
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(12 * scale))));
    }
    // Weight 0 means "don't care" and is taken as normal; the rest is held within 100 to 900. A
    // face named "... Bold" raises the weight to at least FW_BOLD, even when lfWeight says normal.
    int w = m_lf.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(m_lf.lfWeight, 100, 900);
    if (bold) w = std::max(w, static_cast<int>(FW_BOLD));
    f.setWeight(static_cast<QFont::Weight>(w));
    f.setItalic(m_lf.lfItalic != 0);
    f.setUnderline(m_lf.lfUnderline != 0);
    f.setStrikeOut(m_lf.lfStrikeOut != 0);
    if (m_lf.lfQuality == NONANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::NoAntialias);
    else if (m_lf.lfQuality == ANTIALIASED_QUALITY)
        f.setStyleStrategy(QFont::PreferAntialias);
    if (m_lf.lfWidth > 0) {
        // lfWidth asks for an average character width, which Qt expresses as a stretch in percent:
        // a width of 6 at scale 1 against a natural average of 8 gives 75. Measured after weight
        // and style are set, as these change the average.
        const double avg = QFontMetricsF(f).averageCharWidth();
        if (avg > 0) f.setStretch(std::clamp(static_cast<int>(m_lf.lfWidth * scale * 100 / avg), 1, 4000));
    }
    return f;
}

// The id is ignored: there is one stock font, made on first use and not deleted, so its pointer
// stays good for the whole run.
CFont* CFont::GetStockFont(int) {
    static CFont* gui = [] {
        auto* f = new CFont;
        LOGFONT lf;
        lf.lfHeight = -11;
        SetFaceName(lf, "MS Shell Dlg");
        f->CreateFontIndirect(&lf);
        return f;
    }();
    return gui;
}

// ---------------------------------------------------------------- pens, brushes, regions

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    // A width of 0 is GDI's way to ask for a one-pixel pen, hence the lower bound.
    m_style = style, m_width = std::max(width, 1), m_color = color, m_valid = true;
    return TRUE;
}

CPen* CPen::GetStockPen(int id) {
    static CPen white(PS_SOLID, 1, 0xFFFFFF), black(PS_SOLID, 1, 0), none(PS_NULL, 1, 0);
    return id == WHITE_PEN ? &white : id == NULL_PEN ? &none : &black;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    m_color = color, m_hollow = false, m_valid = true;
    return TRUE;
}

CBrush* MakeHollowBrush() {
    auto* b = new CBrush;
    b->m_hollow = true;
    b->m_valid = true;
    return b;
}

// Stock brushes are shared statics, so callers must not delete or recolour them. An id that is not
// listed gets the hollow brush, which fills nothing.
CBrush* CBrush::GetStockBrush(int id) {
    static CBrush white(0xFFFFFF), ltgray(0xC0C0C0), gray(0x808080), black(0);
    static CBrush* hollow = MakeHollowBrush();
    switch (id) {
        case WHITE_BRUSH:
            return &white;
        case LTGRAY_BRUSH:
            return &ltgray;
        case GRAY_BRUSH:
            return &gray;
        case BLACK_BRUSH:
            return &black;
        default:
            return hollow;
    }
}

// Ids that are neither pens nor the GUI font fall through to the brushes, so the result is not
// null even for an unknown id.
CGdiObject* GetStockObject(int id) {
    switch (id) {
        case WHITE_PEN:
        case BLACK_PEN:
        case NULL_PEN:
            return CPen::GetStockPen(id);
        case DEFAULT_GUI_FONT:
            return CFont::GetStockFont(id);
        default:
            return CBrush::GetStockBrush(id);
    }
}

// An empty or reversed rectangle still succeeds and gives an existing but empty region, which
// differs from having no region at all: SelectClipRgn, for one, clips everything away with the
// first and lifts clipping with the second.
BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
    m_p = std::make_unique<RgnData>();
    const CRect rc(l, t, r, b);
    if (!rc.IsRectEmpty()) m_p->region = QRegion(l, t, r - l, b - t);
    return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) {
    m_p = std::make_unique<RgnData>();
    if (r > l && b > t) m_p->region = QRegion(l, t, r - l, b - t, QRegion::Ellipse);
    return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count) {
    // Fewer than three points enclose no area; the call then fails and the former region stays.
    if (!pts || count < 3) return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
    m_p = std::make_unique<RgnData>();
    m_p->region = QRegion(poly, Qt::OddEvenFill);
    return TRUE;
}

int CRgn::Complexity() const {
    if (!m_p || m_p->region.isEmpty()) return NULLREGION;
    return m_p->region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    // The first region is required, while a missing second one counts as empty: RGN_AND then gives
    // an empty region and RGN_OR a copy of the first.
    if (!a || !a->m_p) return ERROR;
    // Both operands are copied before the result is stored, so this object may itself be one of
    // them.
    QRegion ra = a->m_p->region, rb = (b && b->m_p) ? b->m_p->region : QRegion();
    QRegion out;
    switch (mode) {
        case RGN_AND:
            out = ra & rb;
            break;
        case RGN_OR:
            out = ra | rb;
            break;
        case RGN_XOR:
            out = ra ^ rb;
            break;
        case RGN_DIFF:
            out = ra - rb;
            break;
        case RGN_COPY:
            out = ra;
            break;
        default:
            return ERROR;
    }
    if (!m_p) m_p = std::make_unique<RgnData>();
    m_p->region = out;
    return Complexity();
}

BOOL CRgn::PtInRegion(int x, int y) const {
    return m_p && m_p->region.contains(QPoint(x, y));
}

int CRgn::OffsetRgn(int dx, int dy) {
    if (!m_p) return ERROR;
    m_p->region.translate(dx, dy);
    return Complexity();
}

int CRgn::GetRgnBox(RECT* rc) const {
    if (!m_p || !rc) return ERROR;
    // QRect's right and bottom name the last pixel inside, RECT's the first one outside, so one is
    // added: pixels 0 to 9 give a right edge of 10.
    const QRect b = m_p->region.boundingRect();
    *rc = m_p->region.isEmpty() ? CRect() : CRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    return Complexity();
}

BOOL CRgn::DeleteObject() {
    const bool had = m_p != nullptr;
    m_p.reset();
    return had;
}

// The region belongs to this object from here on; after Detach it belongs to the caller, who frees
// it with DeleteObject.
BOOL CRgn::Attach(HRGN h) {
    m_p.reset(h);
    return h != nullptr;
}

HRGN CRgn::Detach() {
    return m_p.release();
}

void DeleteObject(HRGN h) {
    delete h;
}

// ---------------------------------------------------------------- CDC

// Complete before the constructor, which clang instantiates the vector of it for.
struct CDC::SavedState {
    // The selected objects are held as bare pointers, so a font, pen or brush selected at SaveDC
    // must still exist when RestoreDC selects it again.
    CFont* font;
    CPen* pen;
    CBrush* brush;
    COLORREF textColor, bkColor;
    int bkMode, stretchMode, rop2;
    CPoint viewportOrg;
};

CDC::CDC() = default;

CDC::~CDC() {
    DeleteDC();
}

// A memory DC has nothing to draw on until a bitmap is selected: that is when its painter is made.
BOOL CDC::CreateCompatibleDC(CDC*) {
    DeleteDC();
    m_memory = true;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    // Must run while m_bitmap is still set, since the entry in the selection map is found through
    // it.
    if (m_memory) EndOnBitmap();
    if (m_printer) {
        // A painter has to end before the device under it is destroyed, so the printer goes last.
        if (m_ownPainter && m_ownPainter->isActive()) m_ownPainter->end();
        m_ownPainter.reset();
        m_painter = nullptr;
        m_printer.reset();
    }
    m_bitmap = nullptr;
    m_memory = false;
    return TRUE;
}

// The painter and device stay the caller's; this DC does not end or delete them, and DetachPainter
// must be called before they go away.
void CDC::AttachPainter(QPainter* painter, QPaintDevice* device) {
    m_painter = painter;
    m_device = device;
}

void CDC::DetachPainter() {
    // Undoes SaveDC calls left open, because each has a save on the painter too; the painter goes
    // back to its owner with a balanced stack.
    while (!m_saved.empty() && RestoreDC(-1)) {
    }
    m_saved.clear();
    m_painter = nullptr;
    m_device = nullptr;
    m_hasPaintArea = false;
    m_paintArea = QRegion();
}

void CDC::BeginOnBitmap() {
    if (!m_bitmap || !m_bitmap->Image()) return;
    {
        std::lock_guard<std::mutex> g(g_selLock);
        // Recorded so that DeleteObject_ can find this DC when the pixels are about to be freed.
        Selections()[m_bitmap->GetSafeHandle()] = this;
    }
    m_ownPainter = std::make_unique<QPainter>(m_bitmap->Image());
    m_painter = m_ownPainter.get();
    m_device = m_bitmap->Image();
}

void CDC::EndOnBitmap() {
    // m_ownPainter also serves print jobs; the printer test keeps this from ending one of those.
    if (m_ownPainter && !m_printer) {
        m_ownPainter->end();
        m_ownPainter.reset();
        m_painter = nullptr;
        m_device = nullptr;
    }
    if (m_bitmap) {
        std::lock_guard<std::mutex> g(g_selLock);
        Selections().erase(m_bitmap->GetSafeHandle());
    }
}

// Called when a bitmap's pixels are freed: a DC still holding it lets go first.
void DeleteObject_(BitmapData* p) {
    CDC* dc = nullptr;
    {
        // The lock covers the lookup alone. SelectObject below takes it again in EndOnBitmap, and
        // a std::mutex locked twice by the same thread would hang.
        std::lock_guard<std::mutex> g(g_selLock);
        const auto it = Selections().find(p);
        if (it != Selections().end()) dc = it->second;
    }
    if (dc) dc->SelectObject(static_cast<CBitmap*>(nullptr));
}

void DeleteObject(HBITMAP h) {
    if (!h) return;
    DeleteObject_(h);
    delete h;
}

// Works on memory DCs and returns null on others. A bitmap without pixels is treated as none. The
// new painter starts with Qt's defaults, so a clip set for the former bitmap is gone.
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    CBitmap* old = m_bitmap;
    if (!m_memory) return nullptr;
    // Comes before m_bitmap changes, as it has to close the old painter and remove the old
    // bitmap's entry.
    EndOnBitmap();
    m_bitmap = (pBitmap && pBitmap->GetSafeHandle()) ? pBitmap : nullptr;
    BeginOnBitmap();
    return old;
}

// Fonts, pens and brushes are merely noted here and turned into Qt objects at each drawing call,
// so they must outlive their selection. Null is allowed: text falls back to the GUI font, shapes
// lose their outline and are filled white.
CFont* CDC::SelectObject(CFont* pFont) {
    CFont* old = m_font;
    m_font = pFont;
    return old;
}

CPen* CDC::SelectObject(CPen* pPen) {
    CPen* old = m_pen;
    m_pen = pPen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    CBrush* old = m_brush;
    m_brush = pBrush;
    return old;
}

// The stock object comes back as its base class, so its real type decides which SelectObject
// overload runs; the previous object of that same kind is returned.
CGdiObject* CDC::SelectStockObject(int id) {
    CGdiObject* o = GetStockObject(id);
    if (auto* p = dynamic_cast<CPen*>(o)) return SelectObject(p);
    if (auto* f = dynamic_cast<CFont*>(o)) return SelectObject(f);
    return SelectObject(static_cast<CBrush*>(o));
}

COLORREF CDC::SetTextColor(COLORREF c) {
    return std::exchange(m_textColor, c);
}
COLORREF CDC::SetBkColor(COLORREF c) {
    return std::exchange(m_bkColor, c);
}
int CDC::SetBkMode(int mode) {
    return std::exchange(m_bkMode, mode);
}
int CDC::SetStretchBltMode(int mode) {
    return std::exchange(m_stretchMode, mode);
}
int CDC::SetROP2(int mode) {
    return std::exchange(m_rop2, mode);
}
int CDC::SetMapMode(int mode) {
    return std::exchange(m_mapMode, mode);
}

CPoint CDC::SetViewportOrg(int x, int y) {
    return std::exchange(m_viewportOrg, CPoint(x, y));
}

// Device pixels per logical unit. A twip is 1/1440 inch, so at 96 dpi the factor is 96 / 1440, or
// 1/15. The other map modes count in pixels.
double CDC::Scale() const {
    if (m_mapMode != MM_TWIPS || !m_device) return 1.0;
    return m_device->logicalDpiX() / 1440.0;
}

// In MM_TWIPS the y axis points up, hence the minus sign: at 96 dpi and with origin 0, (1440,
// -720) lands on pixel (96, 48). The viewport origin is in device pixels and is added after
// scaling.
QPointF CDC::MapPoint(double x, double y) const {
    if (m_mapMode == MM_TWIPS && m_device)
        return QPointF(x * m_device->logicalDpiX() / 1440.0 + m_viewportOrg.x,
                       -y * m_device->logicalDpiY() / 1440.0 + m_viewportOrg.y);
    return QPointF(x + m_viewportOrg.x, y + m_viewportOrg.y);
}

QRectF CDC::MapRect(double l, double t, double r, double b) const {
    // The flipped y axis can put top below bottom; normalized() swaps them back, as fills expect a
    // positive size.
    return QRectF(MapPoint(l, t), MapPoint(r, b)).normalized();
}

int CDC::GetDeviceCaps(int index) const {
    if (!m_device) return 0;
    switch (index) {
        case HORZRES:
            // For a printer this is the printable part of the page, not the sheet.
            if (m_printer) return static_cast<int>(m_printer->pageRect(QPrinter::DevicePixel).width());
            return m_device->width();
        case VERTRES:
            if (m_printer) return static_cast<int>(m_printer->pageRect(QPrinter::DevicePixel).height());
            return m_device->height();
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case LOGPIXELSX:
            return m_device->logicalDpiX();
        case LOGPIXELSY:
            return m_device->logicalDpiY();
        default:
            return 0;
    }
}

// Pixels can be read back from a memory DC with a bitmap; a DC on a window or printer gives null,
// and copying from it fails.
const QImage* CDC::SourceImage() const {
    if (m_memory && m_bitmap) return m_bitmap->Image();
    return nullptr;
}

static QPainter::CompositionMode RopMode(DWORD rop, bool* ok) {
    *ok = true;
    switch (rop) {
        case SRCCOPY:
            return QPainter::CompositionMode_Source;
        case SRCAND:
            return QPainter::RasterOp_SourceAndDestination;
        case SRCPAINT:
            return QPainter::RasterOp_SourceOrDestination;
        case SRCINVERT:
            return QPainter::RasterOp_SourceXorDestination;
        case NOTSRCCOPY:
            return QPainter::RasterOp_NotSource;
        default:
            *ok = false;
            return QPainter::CompositionMode_Source;
    }
}

// Handles the operations that need no source. False means the code is not one of them and nothing
// was drawn.
static bool FillRop(QPainter* p, const QRectF& r, DWORD rop) {
    if (rop == BLACKNESS || rop == WHITENESS) {
        p->fillRect(r, rop == BLACKNESS ? Qt::black : Qt::white);
        return true;
    }
    if (rop == DSTINVERT) {
        p->save();
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::white);
        p->restore();
        return true;
    }
    return false;
}

// Keeps the alpha byte of 32-bit targets at 0xFF after logical raster operations.
static void RestoreOpaque(QPaintDevice* dev, const QRect& r) {
    // XOR of two opaque pixels turns the alpha byte 0xFF ^ 0xFF into 0, while RGB32 requires 0xFF
    // there. Targets that are not images, such as a printer, are left alone.
    auto* img = dynamic_cast<QImage*>(dev);
    if (!img || img->format() != QImage::Format_RGB32) return;
    const QRect c = r.intersected(img->rect());
    for (int y = c.top(); y <= c.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
        for (int x = c.left(); x <= c.right(); ++x) row[x] |= 0xFF000000u;
    }
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, int ws, int hs, DWORD rop) {
    if (!m_painter) return FALSE;
    const QRectF dst = MapRect(x, y, x + w, y + h);
    // Tested before the source is looked at, because callers may pass a null source DC with these
    // codes.
    if (FillRop(m_painter, dst, rop)) return TRUE;
    const QImage* src = pSrc ? pSrc->SourceImage() : nullptr;
    bool ok = false;
    const QPainter::CompositionMode mode = RopMode(rop, &ok);
    if (!src || !ok || w == 0 || h == 0 || ws == 0 || hs == 0) return FALSE;
    QRect srcRect(xs, ys, ws, hs);
    QRectF dstRect = dst;
    // Example: a 20-wide copy from xs = -5 keeps 15 source columns starting at 0, and the target
    // starts 5 pixels further right. Without the shift the picture would slide left.
    if (w == ws && h == hs && Scale() == 1.0) {
        // 1:1 copies take only what the source holds; the rest of the target is left alone.
        const QRect clipped = srcRect.intersected(src->rect());
        if (clipped.isEmpty()) return TRUE;
        dstRect.translate(clipped.left() - xs, clipped.top() - ys);
        dstRect.setSize(clipped.size());
        srcRect = clipped;
    }
    // Only the composition mode and the smoothing change (a full painter save costs more than a
    // small blit).
    const QPainter::CompositionMode oldMode = m_painter->compositionMode();
    const bool oldSmooth = m_painter->testRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->setCompositionMode(mode);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_stretchMode == HALFTONE);
    // Source and target are the same image here; overlapping areas would read pixels already
    // overwritten, so the part is copied first.
    if (pSrc == this) {
        const QImage copy = src->copy(srcRect);
        m_painter->drawImage(dstRect, copy, copy.rect());
    } else {
        m_painter->drawImage(dstRect, *src, srcRect);
    }
    m_painter->setCompositionMode(oldMode);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, oldSmooth);
    // A plain copy brings opaque source pixels along, so it needs no repair.
    if (rop != SRCCOPY) RestoreOpaque(m_device, dstRect.toAlignedRect());
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, DWORD rop) {
    return StretchBlt(x, y, w, h, pSrc, xs, ys, w, h, rop);
}

void CDC::DrawImage(const QRect& dst, const QImage& image, const QRect& src, bool smooth) {
    if (!m_painter || image.isNull()) return;
    const bool oldSmooth = m_painter->testRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // The edges are built from left and width because QRect's right() is one less than the edge
    // MapRect expects.
    m_painter->drawImage(MapRect(dst.left(), dst.top(), dst.left() + dst.width(), dst.top() + dst.height()),
                         image, src);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, oldSmooth);
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* pSrc, int xs, int ys, int ws, int hs, UINT key) {
    const QImage* src = pSrc ? pSrc->SourceImage() : nullptr;
    if (!m_painter || !src || src->isNull()) return FALSE;
    if (w == ws && h == hs) {  // unscaled: only the part inside the source is drawn
        const QRect in = QRect(xs, ys, ws, hs).intersected(src->rect());
        // The target moves by as much as was cut off at the left and top, as in StretchBlt.
        x += in.left() - xs, y += in.top() - ys;
        xs = in.left(), ys = in.top(), w = ws = in.width(), h = hs = in.height();
        if (in.isEmpty()) return TRUE;
    }
    // The copy needs a format with alpha: pixels equal to the key colour are set to 0, fully
    // transparent, and the normal drawing below then skips them. The match is exact, so a
    // neighbouring shade stays visible.
    QImage part = src->copy(xs, ys, ws, hs).convertToFormat(QImage::Format_ARGB32);
    const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int py = 0; py < part.height(); ++py)
        for (int px = 0; px < part.width(); ++px)
            if ((part.pixel(px, py) | 0xFF000000) == k) part.setPixel(px, py, 0);
    DrawImage(QRect(x, y, w, h), part, part.rect());
    return TRUE;
}

int CDC::StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                       const BITMAPINFO* bmi, UINT, DWORD rop) {
    if (!bmi || !m_painter) return 0;
    const BITMAPINFOHEADER& hd = bmi->bmiHeader;
    // The call carries no buffer size, so it is worked out from the header; the caller must supply
    // a buffer with that many bytes.
    const size_t size = static_cast<size_t>(DibStride(hd.biWidth, hd.biBitCount)) * std::abs(hd.biHeight);
    const QImage img = WrapDib(hd, bits, size);
    if (img.isNull()) return 0;
    // A bottom-up DIB's source origin is its lower-left corner.
    const int top = hd.biHeight > 0 ? img.height() - ys - hs : ys;
    // The picture is put into a temporary bitmap and memory DC so that scaling, clipping and
    // raster operations all come from StretchBlt.
    CBitmap tmp;
    tmp.CreateFromImage(img);
    CDC src;
    src.CreateCompatibleDC(this);
    src.SelectObject(&tmp);
    // The source row counts from the top of the image: for a 100-line bottom-up DIB, ys = 0 and hs
    // = 30 begin at row 70. Success returns the number of source lines.
    return StretchBlt(x, y, w, h, &src, xs, top, ws, hs, rop) ? hs : 0;
}

void CDC::FillSolidRect(const RECT* rc, COLORREF c) {
    if (!m_painter || !rc) return;
    m_painter->fillRect(MapRect(rc->left, rc->top, rc->right, rc->bottom), ToQColor(c));
    // The fill colour stays behind as the background colour, so later opaque text is drawn on it.
    m_bkColor = c;
}

void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
    const CRect rc(x, y, x + w, y + h);
    FillSolidRect(&rc, c);
}

void CDC::FillRect(const RECT* rc, CBrush* pBrush) {
    if (!m_painter || !rc || !pBrush || pBrush->IsHollow()) return;
    m_painter->fillRect(MapRect(rc->left, rc->top, rc->right, rc->bottom), ToQColor(pBrush->Color()));
}

void CDC::FrameRect(const RECT* rc, CBrush* pBrush) {
    if (!m_painter || !rc || !pBrush || pBrush->IsHollow()) return;
    const CRect r(*rc);
    if (r.IsRectEmpty()) return;
    const QColor c = ToQColor(pBrush->Color());
    m_painter->fillRect(MapRect(r.left, r.top, r.right, r.top + 1), c);
    m_painter->fillRect(MapRect(r.left, r.bottom - 1, r.right, r.bottom), c);
    m_painter->fillRect(MapRect(r.left, r.top, r.left + 1, r.bottom), c);
    m_painter->fillRect(MapRect(r.right - 1, r.top, r.right, r.bottom), c);
}

void CDC::InvertRect(const RECT* rc) {
    if (!m_painter || !rc) return;
    const QRectF r = MapRect(rc->left, rc->top, rc->right, rc->bottom);
    // Inverting the same rectangle twice brings the old pixels back.
    FillRop(m_painter, r, DSTINVERT);
    RestoreOpaque(m_device, r.toAlignedRect());
}

void CDC::DrawFocusRect(const RECT* rc) {
    if (!m_painter || !rc) return;
    const CRect r(*rc);
    if (r.IsRectEmpty()) return;
    // Dotted and XOR-ed, so drawing it twice removes it.
    m_painter->save();
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor white(Qt::white);
    auto dot = [&](int x, int y) { m_painter->fillRect(MapRect(x, y, x + 1, y + 1), white); };
    for (int x = r.left; x < r.right; x += 2) dot(x, r.top), dot(x, r.bottom - 1);
    // Starts two below the top and stops before the last row, so no corner dot of the horizontal
    // edges is XOR-ed a second time and thereby erased.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) dot(r.left, y), dot(r.right - 1, y);
    m_painter->restore();
    RestoreOpaque(m_device, MapRect(r.left, r.top, r.right, r.bottom).toAlignedRect());
}

void CDC::Draw3dRect(const RECT* rc, COLORREF tl, COLORREF br) {
    if (!m_painter || !rc) return;
    const CRect r(*rc);
    // The top and left edges stop one short, which leaves the top right and bottom left corners to
    // the second colour.
    m_painter->fillRect(MapRect(r.left, r.top, r.right - 1, r.top + 1), ToQColor(tl));
    m_painter->fillRect(MapRect(r.left, r.top, r.left + 1, r.bottom - 1), ToQColor(tl));
    m_painter->fillRect(MapRect(r.right - 1, r.top, r.right, r.bottom), ToQColor(br));
    m_painter->fillRect(MapRect(r.left, r.bottom - 1, r.right, r.bottom), ToQColor(br));
}

BOOL CDC::DrawEdge(RECT* rc, UINT edge, UINT flags) {
    if (!m_painter || !rc) return FALSE;
    CRect r(*rc);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), lt = GetSysColor(COLOR_3DLIGHT);
    const COLORREF sh = GetSysColor(COLOR_BTNSHADOW), dk = GetSysColor(COLOR_3DDKSHADOW);
    // Draws one frame and then shrinks the local rectangle, so the inner ring lies just inside the
    // outer one. The caller's rectangle is not changed.
    auto ring = [&](COLORREF tl, COLORREF br) {
        if (flags & BF_TOP) m_painter->fillRect(MapRect(r.left, r.top, r.right, r.top + 1), ToQColor(tl));
        if (flags & BF_LEFT) m_painter->fillRect(MapRect(r.left, r.top, r.left + 1, r.bottom), ToQColor(tl));
        if (flags & BF_BOTTOM)
            m_painter->fillRect(MapRect(r.left, r.bottom - 1, r.right, r.bottom), ToQColor(br));
        if (flags & BF_RIGHT)
            m_painter->fillRect(MapRect(r.right - 1, r.top, r.right, r.bottom), ToQColor(br));
        r.DeflateRect(1, 1);
    };
    if (edge & BDR_RAISEDOUTER)
        ring(lt, dk);
    else if (edge & BDR_SUNKENOUTER)
        ring(sh, hi);
    if (edge & BDR_RAISEDINNER)
        ring(hi, sh);
    else if (edge & BDR_SUNKENINNER)
        ring(dk, lt);
    return TRUE;
}

// Sets the painter's pen and brush without putting them back, so call it between save() and
// restore(), as the shape methods do. With fill false, or a hollow brush, the inside is left
// alone.
void CDC::ApplyPenBrush(bool fill) {
    if (!m_pen || m_pen->Style() == PS_NULL) {
        m_painter->setPen(Qt::NoPen);
    } else {
        QPen pen(ToQColor(m_pen->Color()));
        // Scaled with the map mode but kept at one pixel or more, so thin twip pens do not vanish.
        pen.setWidthF(std::max(1.0, m_pen->Width() * Scale()));
        pen.setStyle(m_pen->Style() == PS_DASH  ? Qt::DashLine
                     : m_pen->Style() == PS_DOT ? Qt::DotLine
                                                : Qt::SolidLine);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        m_painter->setPen(pen);
    }
    const CBrush* b = m_brush ? m_brush : CBrush::GetStockBrush(WHITE_BRUSH);
    if (fill && !b->IsHollow())
        m_painter->setBrush(ToQColor(b->Color()));
    else
        m_painter->setBrush(Qt::NoBrush);
}

// A pen of width w draws inside (l, t, r, b): the path runs w / 2 inside the edge.
static QRectF InsetForPen(const QRectF& r, const QPainter* p) {
    if (p->pen().style() == Qt::NoPen) return r;
    // A one-pixel pen on (0, 0, 10, 10) runs along 0.5 and 9.5, covering pixels 0 to 9 and not
    // spilling over the edge.
    const double w = p->pen().widthF();
    return r.adjusted(w / 2, w / 2, -w / 2, -w / 2);
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (!m_painter) return FALSE;
    m_painter->save();
    ApplyPenBrush(true);
    m_painter->drawRect(InsetForPen(MapRect(l, t, r, b), m_painter));
    m_painter->restore();
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    if (!m_painter) return FALSE;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    ApplyPenBrush(true);
    m_painter->drawEllipse(InsetForPen(MapRect(l, t, r, b), m_painter));
    m_painter->restore();
    return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    if (!m_painter) return FALSE;
    const QRectF rc = MapRect(l, t, r, b);
    const QPointF c = rc.center(), p1 = MapPoint(x1, y1), p2 = MapPoint(x2, y2);
    // Device y grows downwards, so it is subtracted the other way round to get angles that grow
    // counter-clockwise, as Qt counts them.
    const double a1 = std::atan2(c.y() - p1.y(), p1.x() - c.x()) * 180 / M_PI;
    const double a2 = std::atan2(c.y() - p2.y(), p2.x() - c.x()) * 180 / M_PI;
    // atan2 jumps at 180 degrees: from 170 to -170 the difference is -340, and adding 360 gives
    // the real 20. Equal radials give 0 and so a full turn.
    double span = a2 - a1;
    while (span <= 0) span += 360;  // counter-clockwise from the start radial to the end radial
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    ApplyPenBrush(true);
    // Qt takes angles in sixteenths of a degree.
    m_painter->drawPie(InsetForPen(rc, m_painter), static_cast<int>(a1 * 16), static_cast<int>(span * 16));
    m_painter->restore();
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    if (!m_painter || !pts || count < 2) return FALSE;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << MapPoint(pts[i].x, pts[i].y);
    m_painter->save();
    ApplyPenBrush(true);
    m_painter->drawPolygon(poly, Qt::OddEvenFill);
    m_painter->restore();
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    if (!m_painter || !pts || count < 2) return FALSE;
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << MapPoint(pts[i].x, pts[i].y);
    m_painter->save();
    ApplyPenBrush(false);
    m_painter->drawPolyline(poly);
    m_painter->restore();
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(m_penPos, CPoint(x, y));
}

BOOL CDC::LineTo(int x, int y) {
    if (!m_painter) return FALSE;
    m_painter->save();
    ApplyPenBrush(false);
    // With XOR, drawing the same line twice removes it, which suits rubber-band lines.
    if (m_rop2 == R2_XORPEN || m_rop2 == R2_NOT)
        m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QPointF a = MapPoint(m_penPos.x, m_penPos.y), b = MapPoint(x, y);
    m_painter->drawLine(a, b);
    m_painter->restore();
    // The end point becomes the start of the next LineTo, so a chain of calls draws a connected
    // line.
    m_penPos = CPoint(x, y);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    if (!m_painter) return 0xFFFFFFFF;
    m_painter->fillRect(MapRect(x, y, x + 1, y + 1), ToQColor(c));
    return c;
}

COLORREF CDC::GetPixel(int x, int y) const {
    // Reads the selected bitmap directly, so x and y count from its corner whatever the viewport
    // origin is.
    const QImage* img = SourceImage();
    if (!img || !img->rect().contains(x, y)) return 0xFFFFFFFF;
    return FromQColor(QColor(img->pixel(x, y)));
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
    if (!m_painter || !pRgn || !pRgn->Region() || !pBrush) return FALSE;
    QPainterPath path;
    // Region coordinates are moved by the viewport origin but not scaled by the map mode.
    path.addRegion(pRgn->Region()->translated(m_viewportOrg.x, m_viewportOrg.y));
    m_painter->fillPath(path, ToQColor(pBrush->Color()));
    return TRUE;
}

// Replaces the clip, whereas IntersectClipRect narrows the one in force. Null lifts clipping
// altogether.
int CDC::SelectClipRgn(CRgn* pRgn) {
    if (!m_painter) return ERROR;
    if (!pRgn || !pRgn->Region()) {
        m_painter->setClipping(false);
        return SIMPLEREGION;
    }
    m_painter->setClipRegion(pRgn->Region()->translated(m_viewportOrg.x, m_viewportOrg.y));
    return SIMPLEREGION;
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    if (!m_painter) return ERROR;
    m_painter->setClipRect(MapRect(l, t, r, b),
                           m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return SIMPLEREGION;
}

// Without a clip this is the whole device. The origin is subtracted again, so the result can be
// compared with coordinates passed to the drawing calls.
int CDC::GetClipBox(RECT* rc) const {
    if (!rc || !m_device) return ERROR;
    QRect b(0, 0, m_device->width(), m_device->height());
    if (m_painter && m_painter->hasClipping()) b = m_painter->clipBoundingRect().toAlignedRect();
    *rc = CRect(b.left() - m_viewportOrg.x, b.top() - m_viewportOrg.y, b.right() + 1 - m_viewportOrg.x,
                b.bottom() + 1 - m_viewportOrg.y);
    return SIMPLEREGION;
}

// The painter's state and the DC's own fields are saved as a pair. The result is the new depth,
// which RestoreDC takes to return to the state before this call.
int CDC::SaveDC() {
    if (!m_painter) return 0;
    m_painter->save();
    m_saved.push_back(
        {m_font, m_pen, m_brush, m_textColor, m_bkColor, m_bkMode, m_stretchMode, m_rop2, m_viewportOrg});
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    if (!m_painter || m_saved.empty()) return FALSE;
    // keep is how many saves remain. With three saves, RestoreDC(-1) keeps 2, RestoreDC(2) keeps 1
    // and RestoreDC(-5) keeps none, while RestoreDC(4) is refused because nothing would be undone.
    const size_t keep = saved < 0 ? m_saved.size() - std::min<size_t>(m_saved.size(), size_t(-saved))
                                  : static_cast<size_t>(saved - 1);
    if (saved == 0 || keep >= m_saved.size()) return FALSE;
    // Undone from the newest back, since the painter's states are a stack and each entry has one
    // save on it.
    while (m_saved.size() > keep) {
        const SavedState& st = m_saved.back();
        m_font = st.font, m_pen = st.pen, m_brush = st.brush;
        m_textColor = st.textColor, m_bkColor = st.bkColor;
        m_bkMode = st.bkMode, m_stretchMode = st.stretchMode, m_rop2 = st.rop2;
        m_viewportOrg = st.viewportOrg;
        m_painter->restore();
        m_saved.pop_back();
    }
    return TRUE;
}

BOOL CDC::RectVisible(const RECT* rc) const {
    if (!rc || !m_device) return FALSE;
    const QRect r = MapRect(rc->left, rc->top, rc->right, rc->bottom).toAlignedRect();
    if (r.isEmpty()) return FALSE;
    // Starts from the whole device and narrows it by the paint area, when one was set, and by the
    // clip; a rectangle that touches what remains needs drawing.
    QRegion area(0, 0, m_device->width(), m_device->height());
    if (m_hasPaintArea) area &= m_paintArea;
    if (m_painter && m_painter->hasClipping()) area &= m_painter->clipRegion();
    return area.intersects(r) ? TRUE : FALSE;
}

void CDC::SetPaintArea(const QRegion& area) {
    m_paintArea = area;
    m_hasPaintArea = true;
}

QFont CDC::CurrentQFont() const {
    // Null or a font already deleted falls back to the GUI font, so text can be measured and drawn
    // with nothing selected.
    const CFont* f = m_font && m_font->IsValid() ? m_font : CFont::GetStockFont(DEFAULT_GUI_FONT);
    return f->ToQFont(Scale());
}

QFont CDC::CurrentQFont(double* ascent, double* height, QString* key) const {
    const CFont* f = m_font && m_font->IsValid() ? m_font : CFont::GetStockFont(DEFAULT_GUI_FONT);
    return f->QtFont(Scale(), ascent, height, key);
}

namespace {

// Laid-out texts of this thread by font and text: the OSD draws the same few texts every picture.
QStaticText* StaticText(const QString& fontKey, const QString& text) {
    // One table per thread, so no lock is needed.
    thread_local std::unordered_map<QString, QStaticText> texts;
    QString key = fontKey;
    // The zero character parts the two halves; without it "ab" with "c" and "a" with "bc" would
    // share one entry.
    key += QChar(0);
    key += text;
    auto it = texts.find(key);
    if (it != texts.end()) return &it->second;
    // A full table is emptied as a whole, which frees the texts handed out before: use a returned
    // pointer at once and do not keep it.
    if (texts.size() >= 512) texts.clear();
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    return &texts.emplace(std::move(key), std::move(st)).first->second;
}

}  // namespace

// "&x" marks a mnemonic and "&&" is a literal ampersand.
static QString StripPrefix(const QString& s) {
    // "&File" gives "File", "A && B" gives "A & B", and a lone ampersand at the end is dropped.
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        else if (s[i] == '&')
            continue;
        out += s[i];
    }
    return out;
}

int CDC::DrawText(const char* text, int count, RECT* rc, UINT format) {
    if (!rc || !text) return 0;
    // count is in bytes of the 8-bit text; a negative one means up to the terminating zero.
    QString s = QString::fromLocal8Bit(text, count < 0 ? static_cast<int>(std::strlen(text)) : count);
    if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
    const QFont font = CurrentQFont();
    const QFontMetricsF fm(font);
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;  // vertical centring applies to single lines only
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    QRectF box = MapRect(rc->left, rc->top, rc->right, rc->bottom);
    // Shortened before measuring, so that the returned size is that of the text with its ellipsis.
    if (format & DT_END_ELLIPSIS && format & DT_SINGLELINE) s = fm.elidedText(s, Qt::ElideRight, box.width());
    // When measuring without word wrap, a huge box takes the place of the caller's, whose width
    // may not be filled in yet. With wrapping the given width counts, as it decides where lines
    // break.
    const QRectF need = fm.boundingRect(
        format & DT_CALCRECT && !(format & DT_WORDBREAK) ? QRectF(box.left(), box.top(), 1e6, 1e6) : box,
        flags, s);
    const double scale = Scale();
    // Measured in device pixels and divided back to logical units; rounding up keeps the last
    // pixel inside the box.
    const int height = static_cast<int>(std::ceil(need.height() / scale));
    // DT_CALCRECT writes the size into the caller's rectangle and draws nothing.
    if (format & DT_CALCRECT) {
        rc->right = rc->left + static_cast<int>(std::ceil(need.width() / scale));
        rc->bottom = rc->top + height;
        return height;
    }
    if (!m_painter) return height;
    m_painter->save();
    if (!(format & DT_NOCLIP))
        m_painter->setClipRect(box, m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (m_bkMode == OPAQUE) m_painter->fillRect(need, ToQColor(m_bkColor));
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(m_textColor));
    m_painter->drawText(box, flags, s);
    m_painter->restore();
    return height;
}

int CDC::DrawText(const CString& text, RECT* rc, UINT format) {
    return DrawText(text.c_str(), text.GetLength(), rc, format);
}

BOOL CDC::TextOut(int x, int y, const char* text, int count) {
    if (!m_painter || !text) return FALSE;
    const QString s = QString::fromLocal8Bit(text, count < 0 ? static_cast<int>(std::strlen(text)) : count);
    double ascent = 0, height = 0;
    QString key;
    // The metrics come from the font's cache along with the font; the width is measured just for
    // an opaque background.
    const QFont font = CurrentQFont(&ascent, &height, &key);
    const QPointF p = MapPoint(x, y);
    if (m_bkMode == OPAQUE)
        m_painter->fillRect(QRectF(p.x(), p.y(), QFontMetricsF(font).horizontalAdvance(s), height),
                            ToQColor(m_bkColor));
    // Only font and pen change: a full save and restore of the painter costs more than the text.
    const QFont oldFont = m_painter->font();
    const QPen oldPen = m_painter->pen();
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(m_textColor));
    // The point is the top left corner of the text, not its baseline. The font key is part of the
    // lookup, so a layout made for one font is not drawn with another.
    m_painter->drawStaticText(QPointF(p.x(), p.y()), *StaticText(key, s));
    m_painter->setFont(oldFont);
    m_painter->setPen(oldPen);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    return TextOut(x, y, text.c_str(), text.GetLength());
}

CSize CDC::GetTextExtent(const char* text, int count) const {
    if (!text) return CSize();
    const QString s = QString::fromLocal8Bit(text, count < 0 ? static_cast<int>(std::strlen(text)) : count);
    const QFontMetricsF fm(CurrentQFont());
    const double scale = Scale();
    return CSize(static_cast<int>(std::ceil(fm.horizontalAdvance(s) / scale)),
                 static_cast<int>(std::ceil(fm.height() / scale)));
}

CSize CDC::GetTextExtent(const CString& text) const {
    return GetTextExtent(text.c_str(), text.GetLength());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return FALSE;
    const QFontMetricsF fm(CurrentQFont());
    const double s = Scale();
    tm->tmHeight = static_cast<LONG>(std::lround(fm.height() / s));
    tm->tmAscent = static_cast<LONG>(std::lround(fm.ascent() / s));
    tm->tmDescent = static_cast<LONG>(std::lround(fm.descent() / s));
    tm->tmAveCharWidth = static_cast<LONG>(std::lround(fm.averageCharWidth() / s));
    tm->tmMaxCharWidth = static_cast<LONG>(std::lround(fm.maxWidth() / s));
    return TRUE;
}

// ---------------------------------------------------------------- printing

void CDC::AttachPrinter(std::unique_ptr<QPrinter> printer) {
    // Closes what the DC held before, since the painter and device pointers are about to change.
    DeleteDC();
    m_printer = std::move(printer);
    // Set before StartDoc, so page size and resolution can be asked for while nothing can be drawn
    // yet.
    m_device = m_printer.get();
}

int CDC::StartDoc(const DOCINFO* di) {
    return StartDoc(di ? di->lpszDocName : nullptr);
}

int CDC::StartDoc(const char* docName) {
    if (!m_printer || m_docOpen) return -1;
    if (docName) m_printer->setDocName(QString::fromLocal8Bit(docName));
    m_ownPainter = std::make_unique<QPainter>();
    // begin fails when the printer or output file cannot be opened; the DC then stays without a
    // painter, and StartDoc may be tried again.
    if (!m_ownPainter->begin(m_printer.get())) {
        m_ownPainter.reset();
        return -1;
    }
    m_painter = m_ownPainter.get();
    m_docOpen = true;
    m_pageOpen = false;
    return 1;
}

int CDC::StartPage() {
    if (!m_docOpen) return -1;
    // Beginning the document already opens the first page, so the first StartPage adds none: three
    // pages make two newPage calls.
    if (m_pageOpen) m_printer->newPage();
    m_pageOpen = true;
    return 1;
}

// The page change is left to the next StartPage, which keeps an empty sheet from following the
// last page.
int CDC::EndPage() {
    return m_docOpen ? 1 : -1;
}

int CDC::EndDoc() {
    if (!m_docOpen) return -1;
    // Ending the painter is what completes the job, so a document must be closed before its output
    // is used.
    m_ownPainter->end();
    m_ownPainter.reset();
    m_painter = nullptr;
    m_docOpen = false;
    return 1;
}

int CDC::AbortDoc() {
    if (!m_docOpen) return -1;
    // The abort has to reach the printer while the job is still open; ending the painter first
    // would complete it.
    m_printer->abort();
    m_ownPainter->end();
    m_ownPainter.reset();
    m_painter = nullptr;
    m_docOpen = false;
    return 1;
}

namespace {
std::mutex g_printLock;
// A PDF path that takes the place of the default printer for the whole process; g_printLock guards
// it.
CString& PdfOutput() {
    static CString s;
    return s;
}
}  // namespace

void CPrintDialog::SetPdfOutputForDefaultPrinter(const CString& path) {
    std::lock_guard<std::mutex> g(g_printLock);
    PdfOutput() = path;
}

CPrintDialog::CPrintDialog(BOOL, DWORD flags, CWnd*) : m_flags(flags) {}

BOOL CPrintDialog::GetDefaults() {
    std::lock_guard<std::mutex> g(g_printLock);
    // Printing is possible with either a PDF path or a default printer.
    m_ok = !PdfOutput().IsEmpty() || !QPrinterInfo::defaultPrinter().isNull();
    return m_ok;
}

// No dialog appears: the answer is OK if there is somewhere to print to and Cancel if not.
int CPrintDialog::DoModal() {
    return GetDefaults() ? IDOK : IDCANCEL;
}

CDC* CPrintDialog::CreatePdfFileDC(const CString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromLocal8Bit(path.c_str()));
    // The caller owns the returned DC and has to delete it.
    auto* dc = new CDC;
    dc->AttachPrinter(std::move(printer));
    return dc;
}

CDC* CPrintDialog::CreatePrinterDC() {
    // Asks for the defaults here if that has not succeeded yet. It must stay ahead of the block
    // below, because GetDefaults takes the same lock.
    if (!m_ok && !GetDefaults()) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    {
        std::lock_guard<std::mutex> g(g_printLock);
        // A PDF path that has been set wins over a real default printer.
        if (!PdfOutput().IsEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromLocal8Bit(PdfOutput().c_str()));
        } else {
            printer->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        }
    }
    auto* dc = new CDC;
    dc->AttachPrinter(std::move(printer));
    return dc;
}
