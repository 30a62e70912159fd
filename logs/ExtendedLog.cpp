/*
 * Turns raw binary log records into the texts of a log list and of its detail view. Small readers
 * fetch fields at fixed offsets and give zero or an empty text when the record is too short.
 * ExLogListRow decides whether a record belongs on a page and can fill its columns, and
 * ExLogRowMap uses the same test to map visible rows to table indexes. ExLogSelect derives from
 * the detail text which kind of detail a record has, and its option tells ExLogDetailRows whether
 * to show the plain text or to decode the old and new setting blocks.
 */
#include "logs/ExtendedLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "playback/RemotePanelDlg.h"
#include "resources/ResourceIds.h"

namespace {

// One size test covers all the fixed offsets, so the readers below need no bounds check of their
// own beyond this.
bool ExLogWhole(const ExLogRecord& r) {
    return r.size() >= static_cast<std::size_t>(kExLogRecordSize);
}

DWORD ExLogHostWord(const ExLogRecord& r, int at) {
    if (!ExLogWhole(r)) return 0;
    std::uint32_t v;
    // Copied rather than cast because the bytes need not be aligned for a 32-bit read. The value
    // stays in the machine's byte order, unlike the big-endian fields in the setting blocks.
    std::memcpy(&v, r.data() + at, 4);
    return v;
}

BYTE ExLogByte(const ExLogRecord& r, int at) {
    return ExLogWhole(r) ? r[static_cast<std::size_t>(at)] : 0;
}

DWORD ExLogBE32(const ExLogRecord& r, int at) {
    return ExLogWhole(r) ? bo::ReadBE32(r.data() + at) : 0;
}

// The high byte comes first: bytes 01 02 give 258.
unsigned ExLogBE16(const ExLogRecord& r, int at) {
    return ExLogWhole(r) ? static_cast<unsigned>((r[static_cast<std::size_t>(at)] << 8) |
                                                 r[static_cast<std::size_t>(at) + 1])
                         : 0;
}

// The high half is stored first, followed by the low half four bytes later.
std::uint64_t ExLogBE64(const ExLogRecord& r, int at) {
    return (static_cast<std::uint64_t>(ExLogBE32(r, at)) << 32) | ExLogBE32(r, at + 4);
}

// A text field read up to its width, whether or not it ends in NUL.
CString ExLogFieldText(const ExLogRecord& r, int at, int width) {
    if (!ExLogWhole(r)) return CString();
    const char* p = reinterpret_cast<const char*>(r.data() + at);
    const std::size_t n = strnlen(p, static_cast<std::size_t>(width));
    // The temporary string adds the terminator that a field filled to its full width lacks.
    return CString(std::string(p, n).c_str());
}

// Every row text is built in a 128-byte buffer: longer texts are cut.
CString ExLogRowf(const char* fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return CString(buf);
}

// Cuts to 127 characters. The text goes in as an argument and not as the format, so a percent sign
// in it is printed as it is.
CString ExLogCut(const CString& s) {
    return ExLogRowf("%s", s.c_str());
}

CString ExLogSpaced(UINT id) {
    CString s;
    LoadResStringSpaced(s, id);
    return s;
}

CString ExLogPlain(UINT id) {
    return LoadResString(id);
}

// A plain text of a byte by its list; empty outside it.
CString ExLogPick(BYTE v, std::initializer_list<UINT> ids) {
    // The list's length is the range check, so adding an id to a list also widens the values it
    // accepts.
    if (v >= ids.size()) return CString();
    return ExLogPlain(*(ids.begin() + v));
}

CString ExLogOffOn(BYTE v) {
    return ExLogPick(v, {IDS_OFF, IDS_ON});
}

CString ExLogQuality(BYTE v) {
    return ExLogPick(v, {IDS_HIGH, IDS_MIDDLE, IDS_LOW});
}

// Sunday is index 0. The weekend and holiday rows use this index directly, while ExLogDayName
// takes codes one higher.
constexpr UINT kExLogWeekdays[7] = {IDS_WEEKDAY_SUN, IDS_WEEKDAY_MON, IDS_WEEKDAY_TUE, IDS_WEEKDAY_WED,
                                    IDS_WEEKDAY_THU, IDS_WEEKDAY_FRI, IDS_WEEKDAY_SAT};

// One pair of type and sub code with its name. The suffix is fixed text added after the resource
// string, which lets two failures share one id.
struct ExLogKindRow {
    DWORD type, sub;
    UINT id;
    const char* suffix;
};
// This table also acts as a filter: a pair that is not listed gets an empty text from
// ExLogKindText, and ExLogListRow then leaves the record out of the list.
constexpr ExLogKindRow kExLogKinds[] = {
    {0, 0, IDS_POWER_OFF, ""},
    {0, 1, IDS_POWER_ON, ""},
    {1, 0, IDS_REC_STOP, ""},
    {1, 1, IDS_REC_START, ""},
    {1, 2, IDS_REC_MODE_CHANGE, ""},
    {1, 3, IDS_REC_FAIL, " (HDD Error)"},
    {1, 4, IDS_REC_FAIL, " (HDD Full)"},
    {2, 0, IDS_PLAY_STOP, ""},
    {2, 1, IDS_PLAY_START, ""},
    {2, 2, IDS_APLAY_STOP, ""},
    {2, 3, IDS_APLAY_START, ""},
    {2, 4, IDS_FACTORY_SET, ""},
    {2, 5, IDS_HDD_FORMAT, ""},
    {2, 6, IDS_UPDATE, ""},
    {2, 7, IDS_TIME_SET, ""},
    {2, 8, IDS_LOGIN, ""},
    {2, 9, IDS_LOGOUT, ""},
    {2, 10, IDS_LOGFAIL, ""},
    {2, 11, IDS_MENU_CHANGE, ""},
    {2, 12, IDS_CAM_NAME_CHANGE, ""},
    {2, 13, IDS_FRAME_MENU, ""},
    {2, 14, IDS_SCHEDULE_DAY_MENU, ""},
    {2, 15, IDS_SCHEDULE_WEEKEND_MENU, ""},
    {2, 16, IDS_SCHEDULE_HOLIDAY_DATE_MENU, ""},
    {2, 17, IDS_SCHEDULE_HOLIDAY_DAY_MENU, ""},
    {2, 18, IDS_SCHEDULE_TIME_MENU, ""},
    {2, 19, IDS_CONFIG_MOTION_MENU, ""},
    {2, 20, IDS_CONFIG_SENSOR_MENU, ""},
    {2, 21, IDS_ACTION_MOTION_MENU, ""},
    {2, 22, IDS_ACTION_SENSOR_MENU, ""},
    {2, 23, IDS_ACTION_RELAY_MENU, ""},
    {3, 0, IDS_VIDEO_LOSS, ""},
    {3, 1, IDS_VIDEO_LOSS, ""},
    {3, 2, IDS_VIDEO_MOTION, ""},
    {3, 3, IDS_VIDEO_ALARM, ""},
    {4, 0, IDS_ARCHIVE_STOP, ""},
    {4, 1, IDS_ARCHIVE_START, ""},
    {4, 2, IDS_ARCHIVE_START, ""},
};

// Page 0 takes every type, marked by -1, and pages 1 to 5 show types 0 to 4.
constexpr int kExLogPageTypes[kExLogPages] = {-1, 0, 1, 2, 3, 4};

using ExLogRows = std::vector<std::pair<CString, CString>>;

// Label and value are each cut to 127 characters, so callers can pass longer strings that they
// joined themselves.
void ExLogAdd(ExLogRows& rows, const CString& label, const CString& value) {
    rows.emplace_back(ExLogCut(label), ExLogCut(value));
}

// The last row's value (a value written without a new label).
void ExLogSetLast(ExLogRows& rows, const CString& value) {
    // Adds an empty row first when there is none, since back() on an empty vector is undefined.
    if (rows.empty()) rows.emplace_back();
    rows.back().second = ExLogCut(value);
}

// The four address bytes are printed in stored order. Only when all four are zero does the text
// for "none" replace them.
CString ExLogAddress(const ExLogRecord& r) {
    const BYTE a[4] = {ExLogByte(r, 16), ExLogByte(r, 17), ExLogByte(r, 18), ExLogByte(r, 19)};
    if (!(a[0] || a[1] || a[2] || a[3])) return ExLogSpaced(IDS_NONE);
    return ExLogRowf(" %d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

// A blank row, the operator and the remote address, which open both the operation details and the
// archive details.
void ExLogHeader(ExLogRows& rows, const ExLogRecord& r) {
    ExLogAdd(rows, "", "");
    ExLogAdd(rows, ExLogSpaced(IDS_OPERATOR), ExLogRowf(" %s", ExLogOperator(r).c_str()));
    ExLogAdd(rows, ExLogSpaced(IDS_REMOTE_IP), ExLogAddress(r));
}

void ExLogChannelRow(ExLogRows& rows, const ExLogRecord& r) {
    // Byte 512 is printed as stored and read as signed, so 0xFF shows as -1. ExLogListRow
    // subtracts one from the same byte before it formats the channel.
    ExLogAdd(rows, ExLogSpaced(IDS_CH), ExLogRowf(" %d", static_cast<signed char>(ExLogByte(r, 512))));
}

// One Frame Menu entry (9 bytes at `at`).
CString ExLogFrameEntry(const ExLogRecord& r, int at, int k) {
    // The entry's position k, not a byte in the record, selects its name.
    static constexpr UINT kNames[5] = {IDS_FRAME_DAY, IDS_FRAME_NIGHT, IDS_FRAME_WEEKEND, IDS_TIME,
                                       IDS_FRAME_INSTANT};
    static constexpr const char* kRes[3] = {"D1)", "2CIF)", "CIF)"};
    static constexpr const char* kMode[7] = {"C)", "A)", "M)", "A+C)", "M+C)", "A+M)", "A+M+C)"};
    // Offsets are relative to the entry. Byte 0 is not printed here: the caller uses it to decide
    // whether the entry is shown at all.
    const auto b = [&](int i) { return ExLogByte(r, at + i); };
    std::string s = ExLogSpaced(kNames[k]).c_str();
    s += " :";
    s += " Res(";
    if (b(1) < 3) s += kRes[b(1)];
    s += ExLogSpaced(IDS_MODE).c_str();
    s += "(";
    if (b(2) < 7) s += kMode[b(2)];
    s += ExLogRowf(" C(%d) A(%d) M(%d)", b(3), b(4), b(5)).c_str();
    s += " Q(";
    if (b(6) < 3) s += std::string(ExLogQuality(b(6)).c_str()) + ")";
    s += ExLogSpaced(IDS_AUDIO).c_str();
    s += "(";
    if (b(7) < 2) s += std::string(ExLogOffOn(b(7)).c_str()) + ")";
    s += ExLogRowf(" P(%d)", b(8)).c_str();
    // The joined string may exceed one row's limit here, and ExLogSetLast cuts it when it is
    // stored.
    return CString(s.c_str());
}

// Reads four consecutive bytes, one per output. A value other than 0 or 1 leaves the text after
// that number empty.
CString ExLogOutputs(const ExLogRecord& r, int block) {
    return ExLogRowf(" 1:%s 2:%s 3:%s 4:%s", ExLogOffOn(ExLogByte(r, block)).c_str(),
                     ExLogOffOn(ExLogByte(r, block + 1)).c_str(), ExLogOffOn(ExLogByte(r, block + 2)).c_str(),
                     ExLogOffOn(ExLogByte(r, block + 3)).c_str());
}

// The duration is a big-endian word right after the four output bytes, at offsets 4 to 7.
CString ExLogOutputsDuration(const ExLogRecord& r, int block) {
    return ExLogRowf("%s %s(%d)", ExLogOutputs(r, block).c_str(), ExLogPlain(IDS_DURATION_SHOWN).c_str(),
                     static_cast<int>(ExLogBE32(r, block + 4)));
}

// Code 0 means none, 1 to 7 are Sunday to Saturday and 8 is the holiday. For example, code 2 reads
// index 1, Monday. Higher codes give an empty text.
CString ExLogDayName(BYTE code) {
    if (code == 0) return ExLogPlain(IDS_NONE);
    if (code <= 7) return ExLogPlain(kExLogWeekdays[code - 1]);
    if (code == 8) return ExLogPlain(IDS_HOLIDAY);
    return CString();
}

// The fields lie in three parallel arrays after the outputs and duration: camera bytes from offset
// 8, kind bytes from 12 and big-endian numbers from 16. For k = 2 these are offsets 10, 14 and 24.
// The format must take two strings and then an int, in that order.
CString ExLogCameraAction(const ExLogRecord& r, int block, int k, const char* fmt) {
    const BYTE cam = ExLogByte(r, block + 8 + k);
    // Camera 0 stands for no camera and reads as off.
    const CString camText = cam ? ExLogRowf("Cam%d", cam) : ExLogPlain(IDS_OFF);
    const CString kind = ExLogPick(ExLogByte(r, block + 12 + k), {IDS_PTZ_PRESET, IDS_TOUR});
    return ExLogRowf(fmt, camText.c_str(), kind.c_str(), static_cast<int>(ExLogBE32(r, block + 16 + 4 * k)));
}

// Decodes the change a menu operation made. The old and new blocks share one layout for each sub
// code, so the same offsets are read from both and shown as before and after. Sub codes without a
// case get the header rows only.
void ExLogOperationRows(ExLogRows& rows, const ExLogRecord& r, DWORD sub) {
    const int o = kExLogOldBlock, n = kExLogNewBlock;
    const CString before = ExLogSpaced(IDS_BEFORE), after = ExLogSpaced(IDS_AFTER);
    ExLogHeader(rows, r);
    switch (sub) {
        case 12:
            ExLogChannelRow(rows, r);
            ExLogAdd(rows, "", "");
            // The names are 32-byte fields that may fill their width without a terminator.
            ExLogAdd(rows, before, ExLogRowf(" %s", ExLogFieldText(r, o, 32).c_str()));
            ExLogAdd(rows, after, ExLogRowf(" %s", ExLogFieldText(r, n, 32).c_str()));
            break;
        case 13:
            ExLogChannelRow(rows, r);
            ExLogAdd(rows, "", "");
            for (const int block : {o, n}) {
                // The label row starts with an empty value that the first entry fills through
                // ExLogSetLast. Each entry then adds a blank row for the next one, so the last
                // blank row separates the blocks. With no entries the label stands alone.
                ExLogAdd(rows, block == o ? before : after, "");
                for (int k = 0; k < 5; ++k) {
                    // Entries are 9 bytes apart, so k = 3 starts at offset 27. A zero first byte
                    // skips the entry.
                    if (!ExLogByte(r, block + 9 * k)) continue;
                    ExLogSetLast(rows, ExLogFrameEntry(r, block + 9 * k, k));
                    ExLogAdd(rows, "", "");
                }
            }
            break;
        case 14:
            ExLogAdd(rows, "", "");
            for (const int block : {o, n}) {
                // Only two times are stored. Day runs from the first to the second, and night is
                // the same pair swapped.
                const CString a = FormatHourMinute(ExLogBE32(r, block)),
                              b = FormatHourMinute(ExLogBE32(r, block + 4));
                ExLogAdd(rows, block == o ? before : after,
                         ExLogRowf(" %s %s - %s  %s %s - %s", ExLogPlain(IDS_FRAME_DAY).c_str(), a.c_str(),
                                   b.c_str(), ExLogPlain(IDS_FRAME_NIGHT).c_str(), b.c_str(), a.c_str()));
            }
            break;
        case 15:
            ExLogAdd(rows, "", "");
            for (const int block : {o, n}) {
                std::string days;
                // One byte per weekday from Sunday, and only the value 1 selects the day. If no
                // day is selected, the row shows the text for "none".
                for (int d = 0; d < 7; ++d)
                    if (ExLogByte(r, block + d) == 1)
                        days += std::string(ExLogPlain(kExLogWeekdays[d]).c_str()) + " ";
                if (days.empty()) days = ExLogPlain(IDS_NONE).c_str();
                ExLogAdd(rows, block == o ? before : after,
                         ExLogRowf(" %s : %s", ExLogPlain(IDS_FRAME_WEEKEND).c_str(), days.c_str()));
            }
            break;
        case 16:
            ExLogAdd(rows, "", "");
            // Sixty slots of two bytes, compared slot by slot on the first byte alone. Slots where
            // it is equal in both blocks give no row.
            for (int k = 0; k < 60; ++k) {
                const int oa = o + 2 * k, na = n + 2 * k;
                if (ExLogByte(r, oa) == ExLogByte(r, na)) continue;
                // A nonzero old byte counts as a deletion and the text comes from the old block;
                // otherwise the slot was filled and the new block supplies it. Old 5, 1 against
                // new 0, 0 gives " 05.01" as deleted.
                const bool removed = ExLogByte(r, oa) != 0;
                const int at = removed ? oa : na;
                ExLogAdd(rows, "",
                         ExLogRowf(" %02d.%02d : %s", ExLogByte(r, at), ExLogByte(r, at + 1),
                                   ExLogPlain(removed ? IDS_DELETE_HOLIDAY : IDS_SET_HOLIDAY).c_str()));
            }
            break;
        case 17:
            ExLogAdd(rows, "", "");
            // The slots work as in the date list but are three bytes wide, with an ordinal index
            // and a weekday index after the first byte.
            for (int k = 0; k < 60; ++k) {
                const int oa = o + 3 * k, na = n + 3 * k;
                if (ExLogByte(r, oa) == ExLogByte(r, na)) continue;
                const bool removed = ExLogByte(r, oa) != 0;
                const int at = removed ? oa : na;
                const CString ordinal = ExLogPick(
                    ExLogByte(r, at + 1),
                    {IDS_ORDINAL_1ST, IDS_ORDINAL_2ND, IDS_ORDINAL_3RD, IDS_ORDINAL_4TH, IDS_ORDINAL_LAST});
                // This index starts at 0 for Sunday, so it goes straight to the weekday table and
                // not through ExLogDayName.
                const BYTE wd = ExLogByte(r, at + 2);
                const CString weekday = wd < 7 ? ExLogPlain(kExLogWeekdays[wd]) : CString();
                ExLogAdd(rows, "",
                         ExLogRowf(" %02d.%s.%s : %s", ExLogByte(r, at), ordinal.c_str(), weekday.c_str(),
                                   ExLogPlain(removed ? IDS_DELETE_HOLIDAY : IDS_SET_HOLIDAY).c_str()));
            }
            break;
        case 18:
            ExLogAdd(rows, "", "");
            for (int k = 0; k < 13; ++k) {
                const int oa = o + 12 * k, na = n + 12 * k;
                // Each slot is 12 bytes, but only 11 are compared: two times, the channel word and
                // the day code at offset 10. A difference in the twelfth byte alone gives no row.
                if (ExLogWhole(r) && std::memcmp(r.data() + oa, r.data() + na, 11) == 0) continue;
                // The old line comes first and the new one follows with an arrow, so the two rows
                // of a changed slot must stay together.
                for (const int at : {oa, na}) {
                    ExLogAdd(rows, "",
                             ExLogRowf(at == oa ? " %s. %s - %s  %s" : "   -> %s. %s - %s  %s",
                                       ExLogDayName(ExLogByte(r, at + 10)).c_str(),
                                       FormatHourMinute(ExLogBE32(r, at)).c_str(),
                                       FormatHourMinute(ExLogBE32(r, at + 4)).c_str(),
                                       FormatChannelList(ExLogBE16(r, at + 8)).c_str()));
                }
            }
            break;
        case 19:
            ExLogChannelRow(rows, r);
            ExLogAdd(rows, "", "");
            // The block's first two bytes are the switch and the quality. The cells after them are
            // not turned into rows but read by ExLogRegionCells.
            ExLogAdd(rows, "",
                     ExLogRowf(" %s -> %s", ExLogOffOn(ExLogByte(r, o)).c_str(),
                               ExLogOffOn(ExLogByte(r, n)).c_str()));
            ExLogAdd(rows, "",
                     ExLogRowf(" %s -> %s", ExLogQuality(ExLogByte(r, o + 1)).c_str(),
                               ExLogQuality(ExLogByte(r, n + 1)).c_str()));
            break;
        case 20: {
            ExLogChannelRow(rows, r);
            ExLogAdd(rows, "", "");
            // This switch has a third state, 2, which the plain off/on list would show as empty.
            const auto mode = [&](BYTE v) { return v == 2 ? CString("SW") : ExLogOffOn(v); };
            const auto contact = [](BYTE v) {
                return v == 0 ? CString("N.C") : v == 1 ? CString("N.O") : CString();
            };
            ExLogAdd(rows, "",
                     ExLogRowf(" %s -> %s", mode(ExLogByte(r, o)).c_str(), mode(ExLogByte(r, n)).c_str()));
            ExLogAdd(rows, "",
                     ExLogRowf(" %s -> %s", contact(ExLogByte(r, o + 1)).c_str(),
                               contact(ExLogByte(r, n + 1)).c_str()));
            break;
        }
        // Both sub codes share the outputs and duration layout. Sub code 22 goes on with four
        // camera actions, each as an old row and a new row.
        case 21:
        case 22:
            ExLogChannelRow(rows, r);
            ExLogAdd(rows, "", "");
            ExLogAdd(rows, before, ExLogOutputsDuration(r, o));
            ExLogAdd(rows, after, ExLogOutputsDuration(r, n));
            if (sub == 22) {
                ExLogAdd(rows, "", "");
                for (int k = 0; k < 4; ++k) {
                    ExLogAdd(rows, "", ExLogCameraAction(r, o, k, " %s, %s, Num(%d)"));
                    ExLogAdd(rows, "", ExLogCameraAction(r, n, k, "  -> %s, %s, Num(%d)"));
                }
            }
            break;
        case 23:
            ExLogAdd(rows, "", "");
            ExLogAdd(rows, before, ExLogOutputs(r, o));
            ExLogAdd(rows, after, ExLogOutputs(r, n));
            break;
        default:
            break;
    }
}

// Shows the medium, the format, two switches and then a time range with its channels for each
// archived part. The single-byte fields sit at offsets 512 to 517, while the ranges start at the
// old block.
void ExLogArchiveRows(ExLogRows& rows, const ExLogRecord& r, int dateFormat) {
    static constexpr const char* kDiscs[11] = {" DVD_RAM", " DVD_R", " DVD_R_DL", " DVD_RW",
                                               " DVDxRW",  " DVDxR", " DVDxR_DL", " DVD_ROM",
                                               " CD_R",    " CD_RW", " CD_ROM"};
    ExLogHeader(rows, r);
    CString medium;
    const BYTE kind = ExLogByte(r, 512), disc = ExLogByte(r, 517);
    // Disc codes start at 1, so code 1 reads index 0. The bounds keep a code outside 1 to 11 from
    // reading past the table.
    if (kind == 1 && disc >= 1 && disc <= 11)
        medium = kDiscs[disc - 1];
    else if (kind == 2)
        medium = ExLogSpaced(IDS_REMOVABLE_DISK);
    else if (kind == 3)
        medium = ExLogSpaced(IDS_EXTERNAL_HDD);
    // An unknown kind or disc code leaves the medium empty, and the operator field is then shown
    // as the device.
    if (medium.IsEmpty()) medium = ExLogRowf(" %s", ExLogOperator(r).c_str());
    ExLogAdd(rows, ExLogSpaced(IDS_DEVICE), medium);
    const BYTE format = ExLogByte(r, 513);
    ExLogAdd(rows, ExLogSpaced(IDS_FORMAT),
             format == 0   ? ExLogSpaced(IDS_EXCLUSIVE)
             : format == 1 ? CString(" Avi")
                           : CString());
    const auto offOn = [](BYTE v) {
        return v == 0 ? ExLogSpaced(IDS_OFF) : v == 1 ? ExLogSpaced(IDS_ON) : CString();
    };
    ExLogAdd(rows, " Log", offOn(ExLogByte(r, 514)));
    ExLogAdd(rows, ExLogSpaced(IDS_CONFIG), offOn(ExLogByte(r, 515)));
    // A count past the record's end, or below zero, stops at what the record holds.
    const int n =
        std::clamp(static_cast<int>(static_cast<signed char>(ExLogByte(r, 516))), 0, kExLogMaxRanges);
    for (int k = 0; k < n; ++k) {
        // Each range takes 24 bytes: start at 0, end at 8 and the channel word at 16. The third
        // range therefore begins 48 bytes into the block.
        const int at = kExLogOldBlock + 24 * k;
        // The stored times count microseconds, and the fraction is dropped: 1,500,000 becomes 1.
        const auto seconds = [](std::uint64_t us) { return static_cast<long long>(us / 1000000u); };
        ExLogAdd(rows, "", "");
        ExLogAdd(rows, ExLogSpaced(IDS_TIME),
                 ExLogRowf(" %s - %s", FormatLogTime(seconds(ExLogBE64(r, at)), dateFormat).c_str(),
                           FormatLogTime(seconds(ExLogBE64(r, at + 8)), dateFormat).c_str()));
        ExLogAdd(rows, ExLogSpaced(IDS_CH),
                 ExLogRowf(" %s", FormatChannelList(ExLogBE16(r, at + 16)).c_str()));
    }
}

}  // namespace

// The fixed head of a record holds host-order words at 0, 4, 8, 12 and 28, the address bytes at 16
// to 19 and the operator at 20 to 27. A short record gives type 0, which is also a real type, so
// callers that must tell them apart check ExLogWhole as well.
DWORD ExLogType(const ExLogRecord& r) {
    return ExLogHostWord(r, 0);
}
DWORD ExLogTime(const ExLogRecord& r) {
    return ExLogHostWord(r, 4);
}
DWORD ExLogSubCode(const ExLogRecord& r) {
    return ExLogHostWord(r, 8);
}
int ExLogChannel(const ExLogRecord& r) {
    return static_cast<int>(ExLogHostWord(r, 12));
}
DWORD ExLogTextFlag(const ExLogRecord& r) {
    return ExLogHostWord(r, 28);
}
CString ExLogOperator(const ExLogRecord& r) {
    return ExLogFieldText(r, 20, 8);
}
CString ExLogDetailText(const ExLogRecord& r) {
    return ExLogFieldText(r, 32, 79);
}
// Class 2 marks a record whose details are in the binary blocks. ExLogSelect tests for the same
// class, so the channel column and the detail view agree.
bool ExLogIsNewDetail(const ExLogRecord& r) {
    return ClassifyLogDetailText(ExLogDetailText(r)) == 2;
}

// Both values must match. An empty result means that the pair is unknown.
CString ExLogKindText(DWORD type, DWORD subCode) {
    for (const ExLogKindRow& k : kExLogKinds) {
        if (k.type != type || k.sub != subCode) continue;
        CString s = ExLogSpaced(k.id);
        s += k.suffix;
        return s;
    }
    return CString();
}

int ExLogPageType(int page) {
    // An invalid page gives -2, because -1 already means every type.
    return page >= 0 && page < kExLogPages ? kExLogPageTypes[page] : -2;
}

// Tests whether the record belongs on the page and fills the columns only when out is given. A
// null out makes it a pure test, and a false return leaves the columns untouched.
bool ExLogListRow(const ExLogRecord& r, int page, int index, int count, int dateFormat,
                  ExLogColumnTexts* out) {
    const int pageType = ExLogPageType(page);
    const DWORD type = ExLogType(r);
    if (!ExLogWhole(r) || pageType == -2 || type > 4) return false;
    if (pageType != -1 && type != static_cast<DWORD>(pageType)) return false;
    const CString kind = ExLogKindText(type, ExLogSubCode(r));
    if (kind.IsEmpty()) return false;
    if (!out) return true;
    ExLogColumnTexts& t = *out;
    // Numbers run backwards over the whole table, not over the page: with 3 records, index 0 shows
    // 00003 and index 2 shows 00001.
    t[0] = ExLogRowf("%05d", count - index);
    t[1] = FormatLogTime(ExLogTime(r), dateFormat);
    t[2] = kind;
    t[3] = ExLogRowf(" %s", ExLogOperator(r).c_str());
    t[4] = FormatIpAddress(r.data() + 16);
    // The two record kinds keep the channel in different places. The byte at 512 counts from 1 and
    // is lowered to match the zero-based word at 12. Reading r[512] directly relies on the size
    // check above.
    const int channel = ExLogIsNewDetail(r) ? static_cast<signed char>(r[512]) - 1 : ExLogChannel(r);
    t[5] = FormatIndex(channel);
    return true;
}

// Each visible row holds the table index of its record, in table order. The date format of 0 has
// no effect, because no columns are filled.
std::vector<int> ExLogRowMap(int page, const std::vector<ExLogRecord>& table) {
    std::vector<int> rows;
    const int count = static_cast<int>(table.size());
    for (int i = 0; i < count; ++i)
        if (ExLogListRow(table[static_cast<std::size_t>(i)], page, i, count, 0, nullptr)) rows.push_back(i);
    return rows;
}

// Finds the row that shows a given table index, so a selection can survive a rebuilt list. With
// rows {2, 5, 9}, index 5 gives row 1 and sets found, while index 4 falls back to row 0 with found
// false. An empty list gives -1.
int ExLogReselectRow(const std::vector<int>& rows, int reselect, bool* found) {
    if (found) *found = false;
    if (rows.empty()) return -1;
    if (reselect == -1) return 0;
    const auto it = std::find(rows.begin(), rows.end(), reselect);
    if (it == rows.end()) return 0;
    if (found) *found = true;
    return static_cast<int>(it - rows.begin());
}

// Class 0 leaves the record without details, class 2 selects the decoded view with option 1, and
// other classes have details but keep the default option.
ExLogSelection ExLogSelect(const ExLogRecord& r) {
    ExLogSelection s;
    switch (ClassifyLogDetailText(ExLogDetailText(r))) {
        case 0:
            break;
        case 2:
            s.details = true;
            s.option = 1;
            break;
        default:
            s.details = true;
            break;
    }
    return s;
}

// A short record gives no rows at all. Otherwise the first row is the event's name, and the option
// decides what follows; an option other than 0 or 1 adds nothing.
ExLogDetail ExLogDetailRows(const ExLogRecord& r, int option, int dateFormat) {
    ExLogDetail d;
    if (!ExLogWhole(r)) return d;
    ExLogRows& rows = d.rows;
    const DWORD type = ExLogType(r), sub = ExLogSubCode(r);
    ExLogAdd(rows, "", type <= 4 ? ExLogKindText(type, sub) : CString());
    if (option == 0) {
        ExLogAdd(rows, "", "");
        ExLogAdd(rows, " Operator", ExLogRowf(" %s", ExLogOperator(r).c_str()));
        ExLogAdd(rows, ExLogSpaced(IDS_REMOTE_IP), ExLogAddress(r));
        const int channel = ExLogChannel(r);
        CString value;
        // A nonzero flag selects the stored text. Without it the channel word is shown, counted
        // from 1, so 4 reads " ch05"; outside 0 to 15 the value stays empty.
        if (ExLogTextFlag(r))
            value = ExLogRowf(" %s", ExLogDetailText(r).c_str());
        else if (channel >= 0 && channel <= 15)
            value = ExLogRowf(" ch%02d", channel + 1);
        ExLogAdd(rows, "", value);
        return d;
    }
    if (option != 1) return d;
    if (type == 2 && sub >= 12 && sub <= 23) {
        ExLogOperationRows(rows, r, sub);
        // Only sub code 19 carries a cell grid, so the flag tells the caller that ExLogRegionCells
        // has something to read.
        d.region = sub == 19;
    } else if (type == 4 && sub == 2) {
        ExLogArchiveRows(rows, r, dateFormat);
    }
    return d;
}

// Turns the stored grid around: the record keeps 16 columns of 12 bytes after the two setting
// bytes, while the result is 12 rows of 16. Row 3, column 5 is read at block offset 2 + 60 + 3 =
// 65 and written to index 53. A short record gives all zeros.
std::array<BYTE, 192> ExLogRegionCells(const ExLogRecord& r, bool newBlock) {
    std::array<BYTE, 192> cells{};
    const int block = newBlock ? kExLogNewBlock : kExLogOldBlock;
    for (int row = 0; row < 12; ++row)
        for (int c = 0; c < 16; ++c)
            cells[static_cast<std::size_t>(16 * row + c)] = ExLogByte(r, block + 2 + 12 * c + row);
    return cells;
}
