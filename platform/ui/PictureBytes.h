// Pictures held in memory (an e-map's embedded site plan): decoded through the same image loader as
// files, with a size check before any pixel is decoded.
#pragma once

#include <cstddef>

#include "platform/ui/Gdi.h"

inline constexpr int kPictureBytesMaxSide = kPictureMaxSide;

// A JPEG, BMP, GIF or PNG in `data`; FALSE (bitmap untouched) for bytes that do not decode or a picture
// wider or higher than kPictureBytesMaxSide.
BOOL LoadPictureBytes(CBitmap& bitmap, const void* data, std::size_t size);
