// A firmware image file a user picks: its header as a leading header or a trailer, and the boot banner
// and date texts of the recorder's answers.
#include <cstring>
#include <ctime>
#include <string>

#include "devices/firmware/FwImage.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(fw_image) {
    const FwFileReader read = [&](std::uint64_t offset, void* out, std::size_t length) {
        if (offset > size || length > size - offset) return false;
        if (length) std::memcpy(out, data + offset, length);
        return true;
    };
    FwImageHeader h;
    CheckFwHeaderImage(read, size, 0, &h);
    if (size >= 64) CheckFwHeaderImage(read, size, size - 64, &h);
    // A file that claims more than it holds.
    CheckFwHeaderImage(read, size + 1024, 0, &h);
    if (size >= FwImageHeader::kSize) {
        FwImageHeader::Read(data).Name();
        FwHeaderCrc(data);
    }
    if (size >= FwImageDescriptor::kSize) FwImageDescriptor::Read(data);
    std::time_t t = 0;
    ParseBootBannerTime(reinterpret_cast<const char*>(data), size, &t);
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseN2150Time(text.c_str());
    GetImageKindByName(text);
    return 0;
}
