/*
 * Reads and writes the two big-endian firmware records, checks an image before it is offered, and
 * sorts images by kind, row and age. CheckFwHeaderImage pulls the header through the caller's
 * reader, decodes it with FwImageHeader::Read, and tests it from the cheapest check to the
 * costliest, with the checksum over the data last. Images without such a header get their time
 * from banner or digit text through one bounded number parser. The name table and the two row
 * tables turn names and list rows into kinds and types. Nothing is kept between calls; the tables
 * are constant.
 */
#include "devices/firmware/FwImage.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/base/ByteOrder.h"
#include "platform/base/Crc32.h"
#include "platform/base/DebugTrace.h"
#include "records/ModelFamily.h"

namespace {

// The index is the month as std::tm counts it, so Jan is 0 and Dec 11.
constexpr const char* kFwMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A C decimal conversion of at most `width` characters: leading blanks, sign, digits.
long long FwDecimalField(const char* p, std::size_t width) {
    // Blanks and the sign count towards the width: of " 5 2012" a width of 2 gives 5, and "12:30"
    // gives 12. A field without digits gives 0. The callers here ask for at most 10 characters,
    // which cannot overflow the result.
    std::size_t i = 0;
    while (i < width && (p[i] == ' ' || p[i] == '\t')) ++i;
    bool negative = false;
    if (i < width && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    long long v = 0;
    for (; i < width && std::isdigit(static_cast<unsigned char>(p[i])); ++i) v = v * 10 + (p[i] - '0');
    return negative ? -v : v;
}

// Rows to types, with and without the player row.
constexpr int kFwRowsWithPlayer[6] = {0, 3, 4, 2, 5, 6};
// Type 2 is the player row and is missing here, so the rows behind it move up: row 3 is type 5
// here but type 2 in the table above. Type 1 has no row in either table.
constexpr int kFwRowsWithoutPlayer[5] = {0, 3, 4, 5, 6};

}  // namespace

// Decodes only and judges nothing, so a damaged header gives a filled structure as well;
// CheckFwHeaderImage does the judging.
FwImageHeader FwImageHeader::Read(const std::uint8_t* in) {
    FwImageHeader h;
    h.magic = bo::ReadBE32(in + 0);
    h.headerCrc = bo::ReadBE32(in + 4);
    h.time = bo::ReadBE32(in + 8);
    h.dataSize = bo::ReadBE32(in + 12);
    h.load = bo::ReadBE32(in + 16);
    h.entry = bo::ReadBE32(in + 20);
    h.dataCrc = bo::ReadBE32(in + 24);
    h.os = in[28];
    h.arch = in[29];
    h.type = in[30];
    h.comp = in[31];
    // All 32 bytes are taken and there may be no NUL among them, so the text is to be read through
    // Name().
    std::memcpy(h.name, in + 32, sizeof h.name);
    return h;
}

void FwImageHeader::Write(std::uint8_t* out) const {
    bo::WriteBE32(out + 0, magic);
    // Written as it stands in the structure. After a change to another field the caller has to
    // compute it anew with FwHeaderCrc.
    bo::WriteBE32(out + 4, headerCrc);
    bo::WriteBE32(out + 8, time);
    bo::WriteBE32(out + 12, dataSize);
    bo::WriteBE32(out + 16, load);
    bo::WriteBE32(out + 20, entry);
    bo::WriteBE32(out + 24, dataCrc);
    out[28] = os;
    out[29] = arch;
    out[30] = type;
    out[31] = comp;
    std::memcpy(out + 32, name, sizeof name);
}

std::string FwImageHeader::Name() const {
    const void* end = std::memchr(name, 0, sizeof name);
    const std::size_t n =
        end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - name) : sizeof name;
    return std::string(reinterpret_cast<const char*>(name), n);
}

void FwImageDescriptor::Write(std::uint8_t* out) const {
    // The fields leave gaps: the time fills bytes 4 to 7, the type byte 16 and the name bytes 21
    // to 52. Clearing first sends zeros in the gaps instead of leftover memory.
    std::memset(out, 0, kSize);
    bo::WriteBE32(out + 4, time);
    out[16] = type;
    std::memcpy(out + 21, name, sizeof name);
}

FwImageDescriptor FwImageDescriptor::Read(const std::uint8_t* in) {
    FwImageDescriptor d;
    d.time = bo::ReadBE32(in + 4);
    d.type = in[16];
    std::memcpy(d.name, in + 21, sizeof d.name);
    return d;
}

std::uint32_t FwHeaderCrc(const std::uint8_t* header) {
    std::uint8_t copy[FwImageHeader::kSize];
    std::memcpy(copy, header, sizeof copy);
    // The stored checksum was made while its own four bytes were 0, so they are cleared in a copy;
    // the caller's header stays unchanged.
    std::memset(copy + 4, 0, 4);
    return Crc32(0, copy, sizeof copy);
}

const char* FwImageCheckText(FwImageCheck c) {
    switch (c) {
        case FwImageCheck::Ok:
            return "ok";
        case FwImageCheck::Short:
            return "shorter than its header";
        case FwImageCheck::BadHeaderCrc:
            return "Crc32 Error (header)";
        case FwImageCheck::BadMagic:
            return "Invalid Magic Number!";
        case FwImageCheck::SizePastEnd:
            return "data size past the end of the file";
        case FwImageCheck::BadDataCrc:
            return "Crc32 Error (data)";
        case FwImageCheck::Unreadable:
            return "could not be read";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

FwImageCheck CheckFwHeaderImage(const FwFileReader& read, std::uint64_t fileSize, std::uint64_t headerAt,
                                FwImageHeader* out) {
    // The size is tested first so that the subtraction cannot wrap. In a file of 100 bytes the
    // header may start at 36 at the latest.
    if (fileSize < FwImageHeader::kSize || headerAt > fileSize - FwImageHeader::kSize)
        return FwImageCheck::Short;
    std::uint8_t raw[FwImageHeader::kSize];
    if (!read(headerAt, raw, sizeof raw)) return FwImageCheck::Unreadable;
    const FwImageHeader h = FwImageHeader::Read(raw);
    // Filled before the checks, so after a failed checksum, magic or size the caller still has the
    // fields to show. After Short, or when the header could not be read, it is untouched.
    if (out) *out = h;
    // As this comes before the magic, BadMagic means an intact header of some other format and not
    // a damaged one.
    if (FwHeaderCrc(raw) != h.headerCrc) return FwImageCheck::BadHeaderCrc;
    if (h.magic != FwImageHeader::kMagic) return FwImageCheck::BadMagic;
    // The sum is made in 64 bits: in 32 bits a dataSize of 0xFFFFFFFF plus 64 would wrap to 63 and
    // pass.
    if (std::uint64_t(h.dataSize) + FwImageHeader::kSize > fileSize) return FwImageCheck::SizePastEnd;
    // The leading form's data follows its header; the trailer form's stands before it, unchecked.
    if (headerAt != 0) return FwImageCheck::Ok;
    std::vector<std::uint8_t> chunk(64 * 1024);
    std::uint32_t crc = 0;
    for (std::uint64_t done = 0; done < h.dataSize;) {
        // The last piece is the remainder: 150000 bytes are read as 65536, 65536 and 18928.
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), h.dataSize - done));
        if (!read(FwImageHeader::kSize + done, chunk.data(), n)) return FwImageCheck::Unreadable;
        crc = Crc32(crc, chunk.data(), n);
        done += n;
    }
    return crc == h.dataCrc ? FwImageCheck::Ok : FwImageCheck::BadDataCrc;
}

int ParseBootBannerTime(const char* text, std::size_t length, std::time_t* out) {
    // A null text is treated like one without a bracket.
    const void* open = text ? std::memchr(text, '(', length) : nullptr;
    if (!open) {
        DebugTrace("can't find < ( >...\n");
        return -1;
    }
    const char* p = static_cast<const char*>(open);
    // Counted from the bracket, not from the start of the text, as all offsets below are.
    const std::size_t left = length - static_cast<std::size_t>(p - text);
    // "(Mmm dd yyyy - hh:mm:ss": the seconds end at +23.
    if (left < 23) {
        DebugTrace("can't find month!\n");
        return -1;
    }
    int month = -1;
    for (int m = 0; m < 12 && month < 0; ++m)
        if (std::memcmp(p + 1, kFwMonths[m], 3) == 0) month = m;
    if (month < 0) {
        DebugTrace("can't find month!\n");
        return -1;
    }
    std::tm t{};
    t.tm_mon = month;
    // In "(Mar  5 2012 - 10:20:30" the day field is a blank and a 5, which the parser reads as 5;
    // the year stands at +8 and the seconds at +21.
    t.tm_mday = static_cast<int>(FwDecimalField(p + 5, 2));
    // std::tm counts years from 1900, so 2012 becomes 112.
    t.tm_year = static_cast<int>(FwDecimalField(p + 8, 4)) - 1900;
    t.tm_hour = static_cast<int>(FwDecimalField(p + 15, 2));
    t.tm_min = static_cast<int>(FwDecimalField(p + 18, 2));
    t.tm_sec = static_cast<int>(FwDecimalField(p + 21, 2));
    // Tells mktime to read the fields as standard time, in summer months too.
    t.tm_isdst = 0;
    *out = std::mktime(&t);
    return 0;
}

long long ParseN2150Time(const char* text) {
    return FwDecimalField(text, 10);
}

// The row index is the kind that GetImageKindByName returns. Slots without a name are null, and
// the order within a row has no meaning.
const char* const FwImageNameTable[kFwKinds][kFwNameSlots] = {
    {"vuboot600", "vuboot3020j", "vuboot3021", "vuboot3021v", "vuboot3021vj", "vuboot3020v", "vuboot2150",
     "vuboot2150j", "vubootk2150", "vubootk3021", "vubootk3020"},
    {"FPGA ROM", "FPGA CDRW", "FPGA 2150", "FPGA K2150", "FPGA K3021"},
    {"TORVANE KERNEL", "TORVANE KERNEL JPN", "TORVANE-RW KERNEL", "TORVANE-RW KERNEL JPN", "CORVEX KERNEL",
     "AMBREL KERNEL", "KERNEL K2150", "KERNEL K3021"},
    {"TORVANE RAMDISK", "TORVANE RAMDISK JPN", "CORVEX RAMDISK", "AMBREL RAMDISK", "RAMDISK K2150",
     "RAMDISK K3021"},
    {"TORVANE APP", "TORVANE-V APP", "TORVANE APP JPN", "TORVANE-RW APP", "TORVANE-RW APP JPN",
     "TORVANE-RW-V APP", "TORVANE-RW-V APP JPN", "CORVEX APP", "AMBREL APP", "AMBREL APP JPN", "APP K2150",
     "APP K3021", "APP K3020"},
};

// The comparison is exact, with case and blanks, and the first row that holds the name wins.
int GetImageKindByName(const std::string& name) {
    if (name.empty()) return -1;
    for (int k = 0; k < kFwKinds; ++k)
        for (const char* n : FwImageNameTable[k])
            if (n && name == n) return k;
    return -1;
}

FwRowLayout FwRowLayoutOf(int family, int productMajor, int productMinor) {
    if (family == MF_N2150) return FwRowLayout::N2150;
    // Product version 0.1 gets no player row, while 0.2 and 1.0 do; a P6000 never does.
    if (family != MF_P6000 && (productMajor != 0 || productMinor > 1)) return FwRowLayout::WithPlayer;
    return FwRowLayout::WithoutPlayer;
}

// Row 3 is type 2 with the player row and type 5 without it. A row outside the layout is traced
// and gives -1, which the caller must not use as an index.
int GetIdxToType(FwRowLayout layout, int row) {
    int type = -1;
    if (layout == FwRowLayout::N2150)
        type = row >= 0 && row <= 2 ? row : -1;
    else if (layout == FwRowLayout::WithPlayer)
        type = row >= 0 && row < 6 ? kFwRowsWithPlayer[row] : -1;
    else
        type = row >= 0 && row < 5 ? kFwRowsWithoutPlayer[row] : -1;
    if (type < 0) DebugTrace("GetIdxToType...Error... nIdx : %d, nType : %d\n", row, type);
    return type;
}

// The reverse of GetIdxToType for the same layout. A type without a row gives -1: type 1 in both
// tables, and type 2 as well where the player row is missing.
int GetTypeToIdx(FwRowLayout layout, int type) {
    int row = -1;
    if (layout == FwRowLayout::N2150) {
        row = type >= 0 && type <= 2 ? type : -1;
    } else {
        const int* rows = layout == FwRowLayout::WithPlayer ? kFwRowsWithPlayer : kFwRowsWithoutPlayer;
        const int count = layout == FwRowLayout::WithPlayer ? 6 : 5;
        for (int r = 0; r < count && row < 0; ++r)
            if (rows[r] == type) row = r;
    }
    if (row < 0) DebugTrace("GetTypeToIdx...Error... nIdx : %d, nType : %d\n", row, type);
    return row;
}

bool FwTakesCandidate(bool havePresent, std::uint32_t candidateTime, std::uint32_t recorderTime,
                      std::uint32_t imageTime) {
    // Once there is a candidate, only its time counts, since it had to beat the recorder's to get
    // there. With a recorder at 100, a file of 120 is taken, and then one of 110 or another of 120
    // is not.
    return havePresent ? candidateTime < imageTime : recorderTime < imageTime;
}
