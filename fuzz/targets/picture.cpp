// Pictures a user or a recorder hands us (BMP, JPEG, TIFF, PNG): from bytes, and from a file.
#include "fuzz/FuzzTarget.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PictureBytes.h"

Z_FUZZ_TARGET(picture) {
    {
        CBitmap b;
        LoadPictureBytes(b, data, size);
    }
    const auto path = zfuzz::WriteScratchFile("picture", data, size);
    CBitmap f;
    f.LoadFromFile(path.c_str());
    return 0;
}
