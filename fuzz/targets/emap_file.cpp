// An e-map file: the icon header block and the picture behind it.
#include "devices/emap/EMapFile.h"
#include "fuzz/FuzzTarget.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PictureBytes.h"

Z_FUZZ_TARGET(emap_file) {
    ReadEMapIcons(data, size);
    const std::vector<BYTE> picture = EMapPictureBytes(data, size);
    if (!picture.empty() && picture.size() < 4096) {
        CBitmap b;
        LoadPictureBytes(b, picture.data(), picture.size());
    }
    const auto path = zfuzz::WriteScratchFile("map.emp", data, size);
    std::vector<BYTE> bytes;
    ReadEMapFileBytes(path.c_str(), bytes);
    return 0;
}
