// Firmware image files as the upgrade dialogs read them: the 64-byte image header and the descriptor
// the newer generation sends, the checks of a header image, the boot-loader banner's build time, the
// older generation's table of image names, the newer generation's rows and types, and the rule that
// makes a file the candidate of its kind. All of it is pure: files are read through a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct FwImageHeader {
    static constexpr std::size_t kSize = 64;
    static constexpr std::uint32_t kMagic = 0x27051956;
    std::uint32_t magic = 0, headerCrc = 0, time = 0, dataSize = 0, load = 0, entry = 0, dataCrc = 0;
    std::uint8_t os = 0, arch = 0, type = 0, comp = 0;
    std::uint8_t name[32] = {};
    // Field by field, big-endian; `in` holds kSize bytes.
    static FwImageHeader Read(const std::uint8_t* in);
    void Write(std::uint8_t* out) const;
    // The name up to its first NUL, never past its field.
    std::string Name() const;
};

// The descriptor of one image in FW_UPDATE_REQ.
struct FwImageDescriptor {
    static constexpr std::size_t kSize = 56;
    std::uint32_t time = 0;
    std::uint8_t type = 0;
    std::uint8_t name[32] = {};
    void Write(std::uint8_t* out) const;
    static FwImageDescriptor Read(const std::uint8_t* in);
};

// CRC-32 of the 64 header bytes with the header CRC field taken as 0.
std::uint32_t FwHeaderCrc(const std::uint8_t* header);

// Reads `length` bytes at `offset` of a file; false when they cannot all be read.
using FwFileReader = std::function<bool(std::uint64_t offset, void* out, std::size_t length)>;

enum class FwImageCheck { Ok, Short, BadHeaderCrc, BadMagic, SizePastEnd, BadDataCrc, Unreadable };
// The trace text of a check's result.
const char* FwImageCheckText(FwImageCheck c);

// A header image of fileSize bytes with its header at headerAt (0 leading, fileSize - 64 trailer):
// header CRC, magic, data size + 64 within the file, and, when the data follows the header, its CRC.
FwImageCheck CheckFwHeaderImage(const FwFileReader& read, std::uint64_t fileSize, std::uint64_t headerAt,
                                FwImageHeader* out);

// The build time of a boot-loader banner: after the first "(" found within `length` bytes, the month
// abbreviation, day, year, hours, minutes and seconds, as local time. -1 when there is no "(", no
// month, or the banner ends before its seconds; else 0 and *out.
int ParseBootBannerTime(const char* text, std::size_t length, std::time_t* out);

// The N2150 special image's time: the decimal number in the 10 characters at `text` (blanks, sign,
// digits); 0 when there is none.
long long ParseN2150Time(const char* text);

// The older generation's kinds: 0 boot loader, 1 FPGA, 2 kernel, 3 ramdisk, 4 application.
inline constexpr int kFwKinds = 5;
inline constexpr int kFwNameSlots = 20;
extern const char* const FwImageNameTable[kFwKinds][kFwNameSlots];
// The row of the table that holds the name exactly, or -1.
int GetImageKindByName(const std::string& name);

// The newer generation's rows and types.
enum class FwRowLayout { WithPlayer, WithoutPlayer, N2150 };
// The layout with the player row: a recorder whose product version is not 0.0 or 0.1, and not P6000
// nor N2150.
FwRowLayout FwRowLayoutOf(int family, int productMajor, int productMinor);
int GetIdxToType(FwRowLayout layout, int row);
int GetTypeToIdx(FwRowLayout layout, int type);

// Whether a file of imageTime becomes the candidate of its kind: newer than the recorder's image, and
// newer than the candidate so far (all unsigned; of equal times the first stays).
bool FwTakesCandidate(bool havePresent, std::uint32_t candidateTime, std::uint32_t recorderTime,
                      std::uint32_t imageTime);
