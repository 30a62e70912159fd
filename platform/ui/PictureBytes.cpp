/*
 * Wraps the caller's bytes in a read-only Qt buffer and leaves through early exits, so the bitmap
 * is touched just by the last step.
 */
#include "platform/ui/PictureBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <climits>

BOOL LoadPictureBytes(CBitmap& bitmap, const void* data, std::size_t size) {
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return FALSE;
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return FALSE;
    QImageReader reader(&buffer);
    const QSize dim = reader.size();
    // A reader that cannot tell the size up front returns an invalid QSize, so such a picture is
    // refused too.
    if (!dim.isValid() || dim.width() > kPictureBytesMaxSide || dim.height() > kPictureBytesMaxSide)
        return FALSE;
    QImage img;
    if (!reader.read(&img) || img.isNull()) return FALSE;
    return bitmap.CreateFromImage(img);
}
