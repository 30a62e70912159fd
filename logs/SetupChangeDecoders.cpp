/*
 * Turns a setup-change record of the recorder's log into the text rows of its detail view. The
 * model type gives a family, and the family's row in kScdFamilies says which item codes have a
 * decoder; DecodeSetupChangeItem checks that mask and then dispatches. The decoders read raw bytes
 * at fixed offsets, typically a before block at 88 and an after block at 120, and append label and
 * value rows through ScdRows. DecodeSetupChange puts the log's own column texts in front. The
 * motion area travels separately: decoders only flag a change, and SetupChangeRegionCells unpacks
 * the cells.
 */
#include "logs/SetupChangeDecoders.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceStrings.h"
#include "playback/RemotePanelDlg.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

// Start of the before and after blocks, and the longest text a cell may hold. Where the before
// block opens with a page or type byte, its values start at 89 while the after values still start
// at 120.
constexpr int kScdFirst = 88, kScdSecond = 120, kScdRowMax = 127;

// ---- row building ----

CString ScdCut(const CString& s) {
    return s.GetLength() > kScdRowMax ? s.Left(kScdRowMax) : s;
}
CString ScdSp(UINT id) {
    // ScdSp gives the text with the leading blank used for whole cells, ScdPl the bare text for
    // use inside a longer value.
    return " " + LoadResString(id);
}
CString ScdPl(UINT id) {
    return LoadResString(id);
}
CString ScdNum(int v) {
    CString s;
    s.Format("%d", v);
    return s;
}
CString ScdArrow(const CString& a, const CString& b) {
    CString s;
    s.Format(" %s --> %s", a.c_str(), b.c_str());
    return s;
}

class ScdRows {
public:
    // Keeps a reference, not a copy: the decoders write straight into the caller's vector, which
    // must outlive this object.
    explicit ScdRows(std::vector<SetupChangeRow>& rows) : m_rows(rows) {}
    void Add(const CString& label, const CString& value = CString()) {
        SetupChangeRow row;
        // Column 0 is left as constructed. Label and value are cut here, so decoders can pass
        // texts of any length.
        row[1] = ScdCut(label);
        row[2] = ScdCut(value);
        m_rows.push_back(row);
    }
    void Empty() { m_rows.emplace_back(); }

private:
    std::vector<SetupChangeRow>& m_rows;
};

// A code's text from a list; codes the list has no text for show their number (or the list's text for
// any other value where it names one).
struct ScdList {
    // ScdIds sets ids and ScdTexts sets texts, never both, and ScdText tests ids first. Only
    // pointers are kept, so the arrays must outlive the list.
    const UINT* ids = nullptr;
    const char* const* texts = nullptr;
    int count = 0;
    int otherIndex = -1;  // the entry any other value shows
};
template <std::size_t N>
constexpr ScdList ScdIds(const UINT (&ids)[N], int other = -1) {
    // The count comes from the array's own size, so adding a text to an array extends the range of
    // known codes without another edit.
    return {ids, nullptr, static_cast<int>(N), other};
}
template <std::size_t N>
constexpr ScdList ScdTexts(const char* const (&texts)[N], int other = -1) {
    return {nullptr, texts, static_cast<int>(N), other};
}
CString ScdText(const ScdList& l, int v) {
    int i = v;
    // With a three-entry list, code 7 shows as "7" when otherIndex is -1 and as the third text
    // when it is 2. The check covers negative codes too, so the index below stays inside the list.
    if (i < 0 || i >= l.count) {
        if (l.otherIndex < 0) return ScdNum(v);
        i = l.otherIndex;
    }
    return l.ids ? ScdPl(l.ids[i]) : CString(l.texts[i]);
}

// Used without an other entry, so a value of 2 shows as "2" instead of being taken for On.
constexpr const char* kScdOffOn[] = {"Off", "On"};
constexpr const char* kScdOffOther[] = {"Off", "On"};  // any value but 0 is On

bool ScdLittleEndian(int modelType) {
    // Both models belong to the K7000 family, whose other members store 32-bit values high byte
    // first, so the byte order has to come from the model type and not from the family.
    return modelType == MF_VX3020N || modelType == MF_TW7000;
}
std::int32_t ScdInt(const BYTE* p, bool le) {
    // Bytes 00 00 01 02 give 258 high byte first and 33619968 low byte first. The top byte is
    // widened to unsigned before its shift, since 0x80 or more shifted by 24 would overflow an
    // int.
    const std::uint32_t v =
        le ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24))
           : ((static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    return static_cast<std::int32_t>(v);
}
int ScdLe16(const BYTE* p) {
    // Low byte first for every model; the choice made by ScdLittleEndian applies only to the
    // 32-bit values.
    return p[0] | (p[1] << 8);
}
// A text of up to `width` bytes, never past it.
CString ScdField(const BYTE* p, int width) {
    // A text that fills its field has no terminating zero; then exactly width bytes are taken.
    const void* end = std::memchr(p, 0, static_cast<std::size_t>(width));
    const int n = end ? static_cast<int>(static_cast<const BYTE*>(end) - p) : width;
    return CString(reinterpret_cast<const char*>(p), n);
}
// The 1-based numbers of a mask's set bits, joined with ",".
CString ScdCameraList(int mask) {
    // Mask 0x0005 gives "1,3". An empty mask gives an empty text, so ScdMaskRows and ScdRecTimes
    // test for 0 themselves to show the None text.
    CString s;
    for (int b = 0; b < 16; ++b)
        if (mask & (1 << b)) {
            if (!s.IsEmpty()) s += ",";
            s += ScdNum(b + 1);
        }
    return s;
}

// ---- the decoders all families share ----

struct ScdMenuGroup {
    // One menu of the recorder's setup: bit b of the record byte at offset says that items[b] was
    // changed.
    int offset;
    UINT name;
    UINT items[8];
    // Indexed by the numeric value of SetupChangeFamily, so the enum must keep this order. The
    // count is the number of low bits looked at; 0 leaves the group out for that family.
    int counts[4];  // K7000, P7000, P6000, S7000
};
// Network has a count of 4 for P7000 and P6000, so bit 4, the bandwidth entry, is ignored for
// them. The second Record group, at 189, is read only for S7000. Item order is bit order, so an
// entry can't be moved without changing what a record says.
constexpr ScdMenuGroup kScdMenuGroups[] = {
    {184,
     IDS_DISPLAY,
     {IDS_CAMERA_SETTING, IDS_CAMERA_COVERT, IDS_CAMERA_NAME, IDS_SPOT_SETTING, IDS_OSD_SETTING,
      IDS_LIVE_SETTING, IDS_CAMERA_STATUS},
     {7, 6, 7, 7}},
    {185,
     IDS_RECORD,
     {IDS_GLOBAL, IDS_NORMAL_TL, IDS_ALARM, IDS_MOTION, IDS_SCHEDULE, IDS_AUDIO_EVENT, IDS_DURATION,
      IDS_PRIORITY},
     {8, 8, 8, 8}},
    {186,
     IDS_SYSTEM,
     {IDS_BASIC, IDS_HDD, IDS_ACCOUNT, IDS_UPDATE, IDS_SENSOR, IDS_PTZ_SETUP, IDS_PTZ_CONTROLLER, IDS_ETC},
     {8, 8, 8, 8}},
    {187, IDS_NETWORK, {IDS_DDNS, IDS_IP_SET, IDS_NTP, IDS_LIVE, IDS_NETWORK_BANDWIDTH}, {5, 4, 4, 5}},
    {188,
     IDS_EVENT,
     {IDS_EMAIL_REGISTRATION, IDS_SMTP_MODE, IDS_EMAIL_OUT, IDS_BEEP_OUT, IDS_ALARM_OUT},
     {5, 5, 5, 5}},
    {189,
     IDS_RECORD,
     {IDS_GLOBAL, IDS_FRAME, IDS_EVENT, IDS_ACTION, IDS_SCHEDULE, IDS_HOLIDAY, IDS_TIME, IDS_DURATION},
     {0, 0, 0, 8}},
};

void ScdMenuChange(const SetupChangeContext& ctx, SetupChangeFamily f, const BYTE* r, ScdRows& out) {
    // f is a real family here, never None, because DecodeSetupChangeItem returns before
    // dispatching when the model has no row.
    const int fi = static_cast<int>(f);
    for (const ScdMenuGroup& g : kScdMenuGroups) {
        // A value of 0x05 in byte 185 gives two rows under Record, for bit 0 (Global) and bit 2
        // (Alarm).
        const BYTE bits = r[g.offset];
        for (int b = 0; b < g.counts[fi]; ++b) {
            if (!(bits & (1 << b))) continue;
            UINT item = g.items[b];
            // Newer P6000 firmware names the last System entry "Misc.".
            if (f == SetupChangeFamily::P6000 && item == IDS_ETC && ctx.connected &&
                (ctx.helloByte14 == 5 || ctx.helloByte14 == 6))
                item = IDS_MISC;
            out.Add(ScdSp(g.name), ScdSp(item));
        }
    }
}

CString ScdArchiveTime(std::int32_t t, int dateFormat) {
    // A stored time with its top bit set arrives negative and is shown as time 0.
    return " " + FormatLogTime(t < 0 ? 0 : t, dateFormat);
}

void ScdArchive(const SetupChangeContext& ctx, const BYTE* r, ScdRows& out) {
    static constexpr const char* kMedia[] = {" CD-R",   " CD-RW",  " DVD-R",    " DVD+R",
                                             " DVD-RW", " DVD+RW", " DVD+RW DL"};
    // The bytes from 184 on are laid out differently here than in ScdMenuChange; only the item
    // code tells which reading applies. Codes 0 to 6 index kMedia, 7 and 9 have their own texts,
    // and 8 or anything above 9 is unknown.
    const int medium = r[184];
    CString m;
    if (medium < static_cast<int>(std::size(kMedia)))
        m = kMedia[medium];
    else if (medium == 7)
        m = ScdSp(IDS_REMOVABLE_DISK);
    else if (medium == 9)
        m = " PC";
    else
        m = ScdSp(IDS_UNKNOWN);
    out.Add(ScdSp(IDS_DEVICE), m);
    out.Add(ScdSp(IDS_TYPE), r[185] == 1 ? CString(" AVI") : ScdSp(IDS_EXCLUSIVE));
    const bool le = ScdLittleEndian(ctx.modelType);
    out.Add(ScdSp(IDS_START), ScdArchiveTime(ScdInt(r + 192, le), ctx.dateFormat));
    out.Add(ScdSp(IDS_END), ScdArchiveTime(ScdInt(r + 196, le), ctx.dateFormat));
    // Byte 186 holds channels 1 to 8 and byte 187 channels 9 to 16. A value of 0x03 in byte 187
    // gives " 09 10"; a half without set bits gets no row.
    for (int half = 0; half < 2; ++half) {
        const BYTE bits = r[186 + half];
        if (!bits) continue;
        CString chs;
        for (int b = 0; b < 8; ++b)
            if (bits & (1 << b)) chs.AppendFormat(" %02d", b + 1 + 8 * half);
        out.Add(ScdSp(IDS_CH), chs);
    }
}

void ScdCameraName(const BYTE* r, ScdRows& out) {
    // The two names lie back to back (88 + 32 = 120), so a before name of full length runs right
    // up to the after name and only the width given to ScdField separates them. Both rows are
    // written even when the names are equal.
    out.Add(ScdSp(IDS_BEFORE), " " + ScdField(r + kScdFirst, 32));
    out.Add(ScdSp(IDS_AFTER), " " + ScdField(r + kScdSecond, 32));
}

// The position is the record type's code in the priority block, so the order must not change.
constexpr UINT kScdRecordTypes[] = {IDS_NORMAL_TL,   IDS_ALARM,    IDS_MOTION, IDS_SCHEDULE,
                                    IDS_AUDIO_EVENT, IDS_DURATION, IDS_NONE};

void ScdPriority(const BYTE* r, ScdRows& out) {
    constexpr UINT kRanks[] = {IDS_RANK_1ST, IDS_RANK_2ND, IDS_RANK_3RD, IDS_RANK_4TH, IDS_RANK_5TH};
    // A code past the list shows its number. The result starts with two blanks, one from the name
    // and one added here.
    auto type = [](int v) {
        const CString name = v >= 0 && v < static_cast<int>(std::size(kScdRecordTypes))
                                 ? ScdSp(kScdRecordTypes[v])
                                 : " " + ScdNum(v);
        return " " + name;
    };
    // Byte k of a block is the record type at rank k. All five ranks are listed, changed or not,
    // so the rows show the complete old and new order.
    for (int k = 0; k < 5; ++k) {
        CString v;
        v.Format("%s  -> %s", type(r[kScdFirst + k]).c_str(), type(r[kScdSecond + k]).c_str());
        out.Add(ScdSp(kRanks[k]), v);
    }
}

// ---- global record settings ----

enum class ScdValue { OffOnFirst, NormalExclSecond, List, Number };
// Row i of a table describes byte i of both blocks, so a table's order is the record's layout:
// inserting or removing a row shifts the meaning of the ones after it. list is read only when kind
// is List.
struct ScdGlobalRow {
    UINT label;         // 0: the fixed label
    const char* fixed;  // or the label by connection (P6000)
    ScdValue kind;
    ScdList list;
};

// Position is the stored code. The families number their qualities and resolutions differently, so
// the lists can't be shared: code 1 is Good here but Better in the S7000 list.
constexpr UINT kScdQualityK7000[] = {IDS_BEST, IDS_GOOD, IDS_STANDARD};
constexpr UINT kScdQualityHml[] = {IDS_HIGH, IDS_MEDIUM, IDS_LOW};
constexpr const char* kScdResK7000[] = {"D1", "2CIF", "CIF"};
constexpr const char* kScdResP[] = {"4CIF", "2CIF", "CIF"};
constexpr const char* kScdResS7000[] = {"D1", "2CIF", "CIF", "720P", "1080P"};
constexpr UINT kScdQualityS7000[] = {IDS_BEST, IDS_BETTER, IDS_GOOD, IDS_STANDARD, IDS_LOW};
constexpr UINT kScdNonAlarmMode[] = {IDS_STANDARD, IDS_EXCLUSIVE};
constexpr UINT kScdDisplayMode[] = {IDS_NO_CHANGE, IDS_FULL_SCREEN, IDS_QUAD};
constexpr const char* kScdMethod[] = {"CBR", "VBR"};

// Fourteen rows cover bytes 88 to 101 and 120 to 133. Quality going from 0 to 2 shows Best and
// Standard; an unknown code such as 5 also shows Standard, because the other entry is 2.
constexpr ScdGlobalRow kScdGlobalK7000[] = {
    {IDS_WATERMARK, nullptr, ScdValue::OffOnFirst, {}},
    {IDS_HDD_OVERWRITE, nullptr, ScdValue::OffOnFirst, {}},
    {IDS_QUALITY, nullptr, ScdValue::List, ScdIds(kScdQualityK7000, 2)},
    {IDS_ALARM_MODE, nullptr, ScdValue::NormalExclSecond, {}},
    {IDS_NON_ALARMED_RESOLUTION, nullptr, ScdValue::List, ScdTexts(kScdResK7000, 2)},
    {IDS_NON_ALARMED_FPS, nullptr, ScdValue::Number, {}},
    {IDS_POST_ALARM_DURATION, nullptr, ScdValue::Number, {}},
    {IDS_PRE_ALARM_RESOLUTION, nullptr, ScdValue::List, ScdTexts(kScdResK7000, 2)},
    {IDS_PRE_ALARM_FPS, nullptr, ScdValue::Number, {}},
    {IDS_PRE_ALARM_DURATION, nullptr, ScdValue::Number, {}},
    {IDS_NON_ALARMED_MODE, nullptr, ScdValue::List, ScdIds(kScdNonAlarmMode, 1)},
    {IDS_ALARM_DISPLAY_MODE, nullptr, ScdValue::List, ScdIds(kScdDisplayMode, 2)},
    {IDS_ALARM_DISPLAY_FREEZE, nullptr, ScdValue::List, ScdTexts(kScdOffOther, 1)},
    {IDS_METHOD, nullptr, ScdValue::List, ScdTexts(kScdMethod, 1)},
};
// A layout of its own, not a shortened K7000 one: byte 2 is the pre duration here and the quality
// there.
constexpr ScdGlobalRow kScdGlobalP7000[] = {
    {IDS_WATERMARK, nullptr, ScdValue::OffOnFirst, {}},
    {IDS_HDD_OVERWRITE, nullptr, ScdValue::OffOnFirst, {}},
    {IDS_PRE_DURATION, nullptr, ScdValue::Number, {}},
    {IDS_POST_DURATION, nullptr, ScdValue::Number, {}},
    {IDS_QUALITY, nullptr, ScdValue::List, ScdIds(kScdQualityHml, 2)},
    {IDS_ALARM_EVENT_MODE, nullptr, ScdValue::NormalExclSecond, {}},
};
// S7000: the K7000 list's first ten bytes with its own quality and resolution lists.
constexpr ScdGlobalRow kScdGlobalS7000[] = {
    {IDS_WATERMARK, nullptr, ScdValue::OffOnFirst, {}},
    {IDS_HDD_OVERWRITE, nullptr, ScdValue::OffOnFirst, {}},
    {IDS_QUALITY, nullptr, ScdValue::List, ScdIds(kScdQualityS7000, 0)},
    {IDS_ALARM_MODE, nullptr, ScdValue::NormalExclSecond, {}},
    {IDS_NON_ALARMED_RESOLUTION, nullptr, ScdValue::List, ScdTexts(kScdResS7000, 0)},
    {IDS_NON_ALARMED_FPS, nullptr, ScdValue::Number, {}},
    {IDS_POST_ALARM_DURATION, nullptr, ScdValue::Number, {}},
    {IDS_PRE_ALARM_RESOLUTION, nullptr, ScdValue::List, ScdTexts(kScdResS7000, 0)},
    {IDS_PRE_ALARM_FPS, nullptr, ScdValue::Number, {}},
    {IDS_PRE_ALARM_DURATION, nullptr, ScdValue::Number, {}},
};

// Expects a and b to differ, which the callers check first. OffOnFirst looks only at the before
// value and NormalExclSecond only at the after value, so an equal pair would still come out as a
// change.
CString ScdGlobalValue(ScdValue kind, const ScdList& list, int a, int b) {
    switch (kind) {
        case ScdValue::OffOnFirst:
            return a == 0 ? ScdArrow("Off", "On") : ScdArrow("On", "Off");
        case ScdValue::NormalExclSecond:
            return b == 0 ? ScdArrow(ScdPl(IDS_EXCLUSIVE), ScdPl(IDS_NORMAL))
                          : ScdArrow(ScdPl(IDS_NORMAL), ScdPl(IDS_EXCLUSIVE));
        case ScdValue::List:
            return ScdArrow(ScdText(list, a), ScdText(list, b));
        case ScdValue::Number:
        default:
            return ScdArrow(ScdNum(a), ScdNum(b));
    }
}

// N, the table's length, decides how many bytes are compared, so bytes of the block beyond the
// table never produce a row.
template <std::size_t N>
void ScdGlobalRows(const ScdGlobalRow (&rows)[N], const BYTE* r, ScdRows& out) {
    for (std::size_t i = 0; i < N; ++i) {
        const int a = r[kScdFirst + static_cast<int>(i)], b = r[kScdSecond + static_cast<int>(i)];
        if (a == b) continue;
        out.Add(ScdSp(rows[i].label), ScdGlobalValue(rows[i].kind, rows[i].list, a, b));
    }
}

void ScdGlobalP6000(const SetupChangeContext& ctx, const BYTE* r, ScdRows& out) {
    // Only a connected recorder that is not the sub-variant gets the alarm wording; a disconnected
    // one gets the event wording, as does a hello byte 14 of 6.
    const bool eventLabels = !(ctx.connected && !ctx.subVariant);
    for (int i = 0; i < 13; ++i) {
        const int a = r[kScdFirst + i], b = r[kScdSecond + i];
        if (a == b) continue;
        CString label, va, vb;
        // Two ways out of this switch: cases 0 and 4 add a finished row and continue with the next
        // byte, while the others fill label, va and vb and break to the shared Add below the
        // switch.
        switch (i) {
            case 0:
                out.Add(ScdSp(IDS_HDD_OVERWRITE), ScdGlobalValue(ScdValue::OffOnFirst, {}, a, b));
                continue;
            case 1:
                label = ctx.preEvent ? CString("Post Event Duration") : ScdSp(IDS_POST_DURATION);
                va = ScdNum(a);
                vb = ScdNum(b);
                break;
            case 2:
                label = ScdSp(IDS_QUALITY);
                va = ScdText(ScdIds(kScdQualityHml, 2), a);
                vb = ScdText(ScdIds(kScdQualityHml, 2), b);
                break;
            case 3:
                label = ScdSp(IDS_AUDIO);
                // Channels are stored from 0, so a stored 0 shows as 01.
                va.Format("%s%02d", ScdPl(IDS_CH).c_str(), a + 1);
                vb.Format("%s%02d", ScdPl(IDS_CH).c_str(), b + 1);
                break;
            case 4:
                out.Add(eventLabels ? CString(" Event Mode") : ScdSp(IDS_ALARM_MODE),
                        ScdGlobalValue(ScdValue::NormalExclSecond, {}, a, b));
                continue;
            case 5:
            case 6:
            case 7: {
                // Bytes 5, 6 and 7 pick the forms 0, 1 and 2. Only the before value carries the
                // resolution: byte 6 going from 15 to 30 shows " (2CIF) 15 --> 30".
                static constexpr const char* kForms[] = {"(4CIF) %d", "(2CIF) %d", "(CIF) %d"};
                label = eventLabels ? " Non-Motion FPS" : " Non-Event FPS";
                va.Format(kForms[i - 5], a);
                vb = ScdNum(b);
                break;
            }
            case 12:
                label = ctx.preEvent ? CString("Pre Event Duration") : ScdSp(IDS_PRE_DURATION);
                va = ScdNum(a);
                vb = ScdNum(b);
                break;
            default:  // 8-11: the four audio inputs
                label.Format("%s %d", ScdSp(IDS_AUDIO).c_str(), i - 7);
                va.Format("CH %d", a + 1);
                vb.Format("CH %d", b + 1);
                break;
        }
        out.Add(label, ScdArrow(va, vb));
    }
}

void ScdGlobalS7000Audio(const BYTE* r, ScdRows& out) {
    // The two 16-bit channel masks follow the ten bytes of kScdGlobalS7000: 88 + 10 = 98 and 120 +
    // 10 = 130. A longer table would run into them.
    const int a = ScdLe16(r + 98), b = ScdLe16(r + 130);
    if (a == b) return;
    CString first, second;
    first.Format(" %s ", ScdCameraList(a).c_str());
    second.Format(" --> %s", ScdCameraList(b).c_str());
    out.Add(ScdSp(IDS_AUDIO), first);
    out.Add(CString(), second);
}

// ---- camera record settings ----

CString ScdPresetEntry(const BYTE* e) {
    // An entry is four bytes: camera (0 for off), kind, low byte of the number, and the number's
    // upper bits in the low nibble of the last byte. {3, 0, 44, 1} is camera 3, a preset, number 1
    // * 256 + 44 = 300. The high nibble of the last byte is ignored.
    constexpr UINT kKinds[] = {IDS_PTZ_PRESET, IDS_TOUR, IDS_OFF};
    const CString kind = ScdText(ScdIds(kKinds), e[1]);
    const int number = (e[3] & 0x0F) * 256 + e[2];
    CString s;
    if (e[0] != 0)
        s.Format(" Cam%02d - %s - %03d", e[0], kind.c_str(), number);
    else
        s.Format(" %s - %s - %03d", ScdPl(IDS_OFF).c_str(), kind.c_str(), number);
    return s;
}
// The four entries of each block, under a first row and the Before and After labels.
void ScdPresetRows(const BYTE* first, const BYTE* second, const CString& label, ScdRows& out) {
    // Reads 16 bytes from both pointers, four entries of four bytes. All entries are listed, even
    // those that did not change.
    out.Add(label, ScdSp(IDS_BEFORE));
    for (int e = 0; e < 4; ++e) out.Add(CString(), ScdPresetEntry(first + 4 * e));
    out.Add(CString(), ScdSp(IDS_AFTER));
    for (int e = 0; e < 4; ++e) out.Add(CString(), ScdPresetEntry(second + 4 * e));
}

constexpr UINT kScdSensK7000[] = {IDS_HIGH, IDS_MEDIUM_2, IDS_LOW};
constexpr UINT kScdSensS7000[] = {IDS_VERY_HIGH, IDS_HIGH, IDS_MEDIUM_2, IDS_LOW, IDS_VERY_LOW};
// Indexed by the page byte that opens the before block; ScdCameraRecord also compares these
// positions as plain numbers, so reordering the list breaks its page tests.
constexpr UINT kScdPages[] = {IDS_NORMAL_TL, IDS_ALARM,       IDS_MOTION,
                              IDS_SCHEDULE,  IDS_AUDIO_EVENT, IDS_DURATION};
// Lies outside kScdPages, so ScdCameraRecord has to test for it before its range check, which
// would otherwise reduce it to a blank row.
constexpr int kScdPrivacyPage = 0x80;

int ScdAreaBytes(int modelType) {
    // Enough bytes for one bit per cell: 16 x 12 = 192 cells need 24 bytes, and 11 x 9 = 99 cells
    // need 13.
    return modelType == MF_TW7000 ? 24 : 13;
}

// Decodes one page of a camera's record settings. Resolution, frame rate and audio come first on
// all the listed pages; what follows depends on page and family. region is written only for the
// motion page and otherwise keeps the caller's value.
void ScdCameraRecord(const SetupChangeContext& ctx, SetupChangeFamily f, const BYTE* r, ScdRows& out,
                     bool& region) {
    const int page = r[kScdFirst];
    // Skipping the page byte makes index k the same setting in v1 and v2. The before side has 31
    // values, from 89 to 119, so v2[31] has no counterpart: v1[31] would already be the first
    // after value.
    const BYTE* v1 = r + kScdFirst + 1;
    const BYTE* v2 = r + kScdSecond;
    const bool privacy = f == SetupChangeFamily::P6000 && page == kScdPrivacyPage;
    if (privacy) {
        out.Add(ScdSp(IDS_PRIVACY_REGION), ScdSp(IDS_BEFORE));
        static constexpr const char* kEdges[] = {"Left", "Right", "Top", "Bottom"};
        CString s;
        for (int k = 0; k < 4; ++k) {
            s.Format(" %s : %d", kEdges[k], v1[k]);
            out.Add(CString(), s);
        }
        out.Empty();
        out.Add(CString(), ScdSp(IDS_AFTER));
        for (int k = 0; k < 4; ++k) {
            s.Format(" %s : %d", kEdges[k], v2[k]);
            out.Add(CString(), s);
        }
        return;
    }
    if (page < 0 || page >= static_cast<int>(std::size(kScdPages))) {
        // An unknown page leaves a single blank row.
        out.Add(CString());
        return;
    }
    CString name = ScdSp(kScdPages[page]);
    // The number is stored from 0 after the compared values, so 0 gives a 1 behind the page name.
    if (f == SetupChangeFamily::K7000 && page == 0) name.AppendFormat(" %d", v2[31] + 1);
    out.Add(name);

    if (f == SetupChangeFamily::P6000 && page == 1) {
        if (v2[31] >= 1 && v2[31] <= 4) {
            CString s;
            s.Format(" %d profile", v2[31]);
            out.Add(ScdSp(IDS_SENSOR), s);
        }
        // Written as two exact tests, so only a switch between 0 and 1 adds a row; any other value
        // is passed over.
        if (v1[23] == 1 && v2[23] == 0) out.Add(ScdSp(IDS_SET), ScdArrow("On", "Off"));
        if (v1[23] == 0 && v2[23] == 1) out.Add(ScdSp(IDS_SET), ScdArrow("Off", "On"));
    }

    // The last value this page has: four or five values where a sensitivity, or days and video,
    // follow the common three. Without this limit, bytes of the preset entries on the alarm page
    // would be read as settings.
    const int lastK = page == 5 ? 4 : (page == 2 || page == 4) ? 3 : 2;
    // No other entry is given here, unlike in the global tables, so an unknown code shows as its
    // number.
    const ScdList res = f == SetupChangeFamily::K7000   ? ScdTexts(kScdResK7000)
                        : f == SetupChangeFamily::S7000 ? ScdTexts(kScdResS7000)
                                                        : ScdTexts(kScdResP);
    const ScdList sens = f == SetupChangeFamily::S7000 ? ScdIds(kScdSensS7000) : ScdIds(kScdSensK7000);
    for (int k = 0; k <= lastK; ++k) {
        const int a = v1[k], b = v2[k];
        if (a == b) continue;
        if (k == 0)
            out.Add(ScdSp(IDS_RESOLUTION), ScdArrow(ScdText(res, a), ScdText(res, b)));
        else if (k == 1)
            out.Add(ScdSp(IDS_FPS), ScdArrow(ScdNum(a), ScdNum(b)));
        else if (k == 2)
            out.Add(ScdSp(IDS_AUDIO),
                    ScdArrow(ScdText(ScdTexts(kScdOffOn), a), ScdText(ScdTexts(kScdOffOn), b)));
        else if (k == 3 && page == 5)
            out.Add(ScdSp(IDS_DAYS), ScdArrow(ScdNum(a), ScdNum(b)));
        else if (k == 3)
            out.Add(ScdSp(IDS_SENSITIVITY), ScdArrow(ScdText(sens, a), ScdText(sens, b)));
        else
            out.Add(ScdSp(IDS_VIDEO),
                    ScdArrow(ScdText(ScdTexts(kScdOffOn), a), ScdText(ScdTexts(kScdOffOn), b)));
    }

    if (page == 1 && f == SetupChangeFamily::P6000) {
        // A change of value 19 gets its own row; what it means is not named, so its label stays empty.
        if (v1[19] == 1 && v2[19] == 0) out.Add(CString(), ScdArrow("On", "Off"));
        if (v1[19] == 0 && v2[19] == 1) out.Add(CString(), ScdArrow("Off", "On"));
    }
    // Values 3 to 18 are the four preset entries, 16 bytes, which is why the next single value is
    // 19. P6000 is left out here; its preset entries are decoded under item 18 by
    // ScdPresetOnAlarm.
    if (page == 1 && f != SetupChangeFamily::P6000 && std::memcmp(v1 + 3, v2 + 3, 16) != 0)
        ScdPresetRows(
            v1 + 3, v2 + 3,
            f == SetupChangeFamily::P7000 ? CString(" Preset on Alarm") : ScdSp(IDS_PRESET_ON_ALARM), out);
    // The heading row is needed if either value changed, so both are tested together before the
    // separate tests below decide on the detail rows.
    if (page == 1 && f == SetupChangeFamily::K7000 && (v1[19] != v2[19] || v1[20] != v2[20])) {
        constexpr UINT kTypes[] = {IDS_NONE, IDS_SENSOR_NC, IDS_SENSOR_NO};
        static constexpr const char* kSetsFixed[] = {"Off", "On", nullptr};
        out.Add(ScdSp(IDS_SENSOR));
        CString s;
        if (v1[19] != v2[19]) {
            s.Format("%s: %s --> %s", ScdSp(IDS_TYPE).c_str(), ScdText(ScdIds(kTypes), v1[19]).c_str(),
                     ScdText(ScdIds(kTypes), v2[19]).c_str());
            out.Add(CString(), s);
        }
        if (v1[20] != v2[20]) {
            auto set = [](int v) {
                // 2 has to be tested first, because its place in kSetsFixed is a null pointer that
                // must not reach CString.
                return v == 2 ? ScdPl(IDS_NORMAL) : v < 2 ? CString(kSetsFixed[v]) : ScdNum(v);
            };
            s.Format("%s: %s --> %s", ScdSp(IDS_SET).c_str(), set(v1[20]).c_str(), set(v2[20]).c_str());
            out.Add(CString(), s);
        }
    }
    // The area follows the sensitivity in value 3, so it starts at 93 and 124, the same offsets
    // SetupChangeRegionCells reads for this item.
    if (page == 2)
        region = std::memcmp(v1 + 4, v2 + 4, static_cast<std::size_t>(ScdAreaBytes(ctx.modelType))) != 0;
}

// ---- K7000 alarm recording and schedule profiles, P6000 preset on alarm ----

void ScdAlarmRecord(const BYTE* r, ScdRows& out) {
    // No page byte here, so both blocks start with their first value: timer mode, a 16-bit time in
    // seconds, key switch, and a sensor number stored from 0.
    const BYTE* a = r + kScdFirst;
    const BYTE* b = r + kScdSecond;
    constexpr UINT kModes[] = {IDS_ACKNOWLEDGE, IDS_TIME_OUT_WORD, IDS_TRANSPARENT};
    const ScdList modes = ScdIds(kModes, 2);
    const int s1 = ScdLe16(a + 1), s2 = ScdLe16(b + 1);
    CString v;
    // A changed mode shows only the new time, and only if the new mode is the time-out one (1).
    // With the mode unchanged at 1, a time going from 10 to 20 shows as "10 --> 20". In the other
    // modes a changed time adds no row.
    if (a[0] != b[0]) {
        out.Add(ScdSp(IDS_ALARM_TIMER), ScdArrow(ScdText(modes, a[0]), ScdText(modes, b[0])));
        if (b[0] == 1) {
            v.Format("%s: %d (%s)", ScdSp(IDS_TIME_OUT_WORD).c_str(), s2, ScdPl(IDS_SECOND_MARK).c_str());
            out.Add(CString(), v);
        }
    } else if (a[0] == 1 && s1 != s2) {
        v.Format("%s: %d --> %d (%s)", ScdSp(IDS_TIME_OUT_WORD).c_str(), s1, s2,
                 ScdPl(IDS_SECOND_MARK).c_str());
        out.Add(ScdSp(IDS_ALARM_TIMER), v);
    }
    const ScdList keys = ScdTexts(kScdOffOther, 1);
    // Same pattern as the timer: the sensor appears beneath a switch turned to 1, or as old and
    // new when the switch stays at 1.
    if (a[3] != b[3]) {
        out.Add(ScdSp(IDS_KEY_SWITCH), ScdArrow(ScdText(keys, a[3]), ScdText(keys, b[3])));
        if (b[3] == 1) {
            v.Format("%s: %d", ScdSp(IDS_SENSOR).c_str(), b[4] + 1);
            out.Add(CString(), v);
        }
    } else if (a[3] == 1 && a[4] != b[4]) {
        v.Format("%s: %d --> %d", ScdSp(IDS_SENSOR).c_str(), a[4] + 1, b[4] + 1);
        out.Add(ScdSp(IDS_KEY_SWITCH), v);
    }
}

void ScdScheduleProfiles(const SetupChangeContext& ctx, const BYTE* r, ScdRows& out) {
    const bool le = ScdLittleEndian(ctx.modelType);
    // Eight 32-bit words fill the before block exactly (88 + 8 * 4 = 120). The byte order matters,
    // as FormatScheduleSlots takes the words apart by bit position.
    for (int p = 0; p < 8; ++p) {
        const DWORD w1 = static_cast<DWORD>(ScdInt(r + kScdFirst + 4 * p, le));
        const DWORD w2 = static_cast<DWORD>(ScdInt(r + kScdSecond + 4 * p, le));
        if (w1 == w2) continue;
        CString label;
        label.Format(" Profile %d", p + 1);
        out.Add(label, " " + FormatScheduleSlots(w1));
        out.Add(CString(), " --> " + FormatScheduleSlots(w2));
    }
}

void ScdPresetOnAlarm(const BYTE* r, ScdRows& out) {
    out.Add(ScdSp(IDS_ALARM));
    CString s;
    s.Format(" %s %d", ScdPl(IDS_SENSOR).c_str(), r[kScdFirst] + 1);
    out.Add(ScdSp(IDS_PRESET_ON_ALARM), s);
    out.Add(CString(), ScdSp(IDS_BEFORE));
    // The same places ScdCameraRecord compares: 92 is value 3 after the leading byte at 88, and
    // 123 is value 3 of the after block. Here they are listed without checking for a change.
    for (int e = 0; e < 4; ++e) out.Add(CString(), ScdPresetEntry(r + 92 + 4 * e));
    out.Add(CString(), ScdSp(IDS_AFTER));
    for (int e = 0; e < 4; ++e) out.Add(CString(), ScdPresetEntry(r + 123 + 4 * e));
}

// ---- S7000 ----

void ScdCameraFrame(const BYTE* r, ScdRows& out) {
    constexpr UINT kTypes[] = {IDS_FRAME_DAY, IDS_FRAME_NIGHT, IDS_FRAME_WEEKEND, IDS_TIME,
                               IDS_FRAME_INSTANT};
    // The leading byte names the frame type; the values then start at 89 and 120, as in
    // ScdCameraRecord.
    const int type = r[kScdFirst];
    out.Add(ScdSp(IDS_TYPE),
            type < static_cast<int>(std::size(kTypes)) ? ScdSp(kTypes[type]) : " " + ScdNum(type));
    const BYTE* a = r + kScdFirst + 1;
    const BYTE* b = r + kScdSecond;
    auto mode = [](int v) {
        static constexpr const char* kModes[] = {nullptr, "C", "E", "C+E"};
        // 0 is answered first because its place in kModes is null. 3 means both letters, "C+E".
        if (v == 0) return ScdSp(IDS_NONE);
        return v < 4 ? CString(kModes[v]) : ScdNum(v);
    };
    const ScdList res = ScdTexts(kScdResS7000), quality = ScdIds(kScdQualityS7000);
    if (a[0] != b[0]) out.Add(ScdSp(IDS_RESOLUTION), ScdArrow(ScdText(res, a[0]), ScdText(res, b[0])));
    if (a[1] != b[1]) out.Add(ScdSp(IDS_MODE), ScdArrow(mode(a[1]), mode(b[1])));
    if (a[2] != b[2]) out.Add(" C-FPS", ScdArrow(ScdNum(a[2]), ScdNum(b[2])));
    if (a[3] != b[3]) out.Add(" E-FPS", ScdArrow(ScdNum(a[3]), ScdNum(b[3])));
    if (a[4] != b[4])
        out.Add(ScdSp(IDS_AUDIO),
                ScdArrow(ScdText(ScdTexts(kScdOffOn), a[4]), ScdText(ScdTexts(kScdOffOn), b[4])));
    if (a[5] != b[5]) out.Add(ScdSp(IDS_POST_DURATION), ScdArrow(ScdNum(a[5]), ScdNum(b[5])));
    if (a[6] != b[6]) out.Add(ScdSp(IDS_QUALITY), ScdArrow(ScdText(quality, a[6]), ScdText(quality, b[6])));
}

void ScdMaskRows(UINT label, int a, int b, ScdRows& out) {
    // Equal masks add nothing; otherwise the old list and the new one get a row apiece.
    if (a == b) return;
    auto list = [](int m) { return m ? ScdCameraList(m) : ScdPl(IDS_NONE); };
    out.Add(ScdSp(label), " " + list(a));
    out.Add(CString(), " --> " + list(b));
}

void ScdCameraEvent(const BYTE* r, ScdRows& out, bool& region) {
    // The byte at 88 is skipped and not shown. The masks are 16 bits wide, at values 3 and 5, so
    // the next single value is 7.
    const BYTE* a = r + kScdFirst + 1;
    const BYTE* b = r + kScdSecond;
    const ScdList onOff = ScdTexts(kScdOffOn), sens = ScdIds(kScdSensS7000);
    if (a[0] != b[0]) out.Add(ScdSp(IDS_MOTION), ScdArrow(ScdText(onOff, a[0]), ScdText(onOff, b[0])));
    if (a[2] != b[2]) out.Add(ScdSp(IDS_SENSITIVITY), ScdArrow(ScdText(sens, a[2]), ScdText(sens, b[2])));
    if (a[7] != b[7]) out.Add(" Text-In", ScdArrow(ScdText(onOff, a[7]), ScdText(onOff, b[7])));
    ScdMaskRows(IDS_ALARM, ScdLe16(a + 3), ScdLe16(b + 3), out);
    ScdMaskRows(IDS_VIDEO_LOSS, ScdLe16(a + 5), ScdLe16(b + 5), out);
    // 98 and 129 are value 9 on both sides, five bytes further than the motion area in
    // ScdCameraRecord. SetupChangeRegionCells must use the same pair for item 19.
    region = std::memcmp(r + 98, r + 129, 13) != 0;
}

void ScdCameraAction(const BYTE* r, ScdRows& out) {
    const BYTE* a = r + kScdFirst + 1;
    const BYTE* b = r + kScdSecond;
    const ScdList onOff = ScdTexts(kScdOffOn);
    if (a[0] != b[0]) out.Add(" Relay", ScdArrow(ScdText(onOff, a[0]), ScdText(onOff, b[0])));
    // Sixteen bytes from value 2 on are the four preset entries; a change in one of them lists all
    // four, before and after.
    if (std::memcmp(a + 2, b + 2, 16) != 0) ScdPresetRows(a + 2, b + 2, ScdSp(IDS_PRESET_ON_ALARM), out);
}

CString ScdWeekday(int d) {
    // Relies on the weekday string ids being consecutive, Sunday first. The month and ordinal
    // names in ScdHolidays are found the same way.
    return d >= 0 && d < 7 ? ScdPl(IDS_WEEKDAY_SUN + static_cast<UINT>(d)) : ScdNum(d);
}

void ScdRecSchedule(const BYTE* r, ScdRows& out) {
    const BYTE* a = r + kScdFirst + 1;
    const BYTE* b = r + kScdSecond;
    // Start and end are compared as minutes of the day, and a change at either end shows both
    // complete ranges.
    if (a[0] * 60 + a[1] != b[0] * 60 + b[1] || a[2] * 60 + a[3] != b[2] * 60 + b[3]) {
        CString x, y;
        x.Format("%02d:%02d - %02d:%02d", a[0], a[1], a[2], a[3]);
        y.Format("%02d:%02d - %02d:%02d", b[0], b[1], b[2], b[3]);
        out.Add(ScdSp(IDS_FRAME_NIGHT), ScdArrow(x, y));
    }
    if (a[4] != b[4] || a[5] != b[5]) {
        // Days are stored from 1 here, with 0 for none, while ScdWeekday counts from 0: 7 becomes
        // weekday 6, Saturday.
        auto day = [](int d) { return d == 0 ? ScdSp(IDS_NONE) : d <= 7 ? ScdWeekday(d - 1) : ScdNum(d); };
        CString x, y;
        x.Format("%s-%s", day(a[4]).c_str(), day(a[5]).c_str());
        y.Format("%s-%s", day(b[4]).c_str(), day(b[5]).c_str());
        out.Add(ScdSp(IDS_FRAME_WEEKEND), ScdArrow(x, y));
    }
}

// 88 + 21 * 8 = 256, so a larger count would read past the record.
constexpr int kScdMaxEntries = 21;  // 8-byte entries from 88 to the record's end

int ScdEntryCount(const RemoteLogRecord& rec) {
    // The entry count sits in the record's channel field. Read as signed, a value with the top bit
    // set turns negative and clamps to 0, and a count of 30 clamps to 21, so the loops stay within
    // the record.
    return std::clamp(static_cast<int>(static_cast<std::int32_t>(rec.Get(RemoteLogRecord::channel_le))), 0,
                      kScdMaxEntries);
}
CString ScdAction(int v) {
    return v == 0 ? ScdPl(IDS_DEL) : v == 1 ? ScdPl(IDS_ADD) : ScdNum(v);
}

void ScdHolidays(const RemoteLogRecord& rec, ScdRows& out) {
    const BYTE* r = rec.Data();
    const int count = ScdEntryCount(rec);
    for (int e = 0; e < count; ++e) {
        const BYTE* p = r + kScdFirst + 8 * e;
        const CString month = p[2] < 12 ? ScdPl(IDS_MONTH_JAN + p[2]) : ScdNum(p[2]);
        CString s;
        // A nonzero byte 1 marks a fixed date with the day from byte 5; otherwise the date is an
        // ordinal and a weekday within the month. Month, ordinal and weekday are stored from 0 as
        // indexes, while the day and the closing 16-bit number are stored from 0 and shown plus 1,
        // so a stored day of 24 shows as 25.
        if (p[1] != 0) {
            s.Format("%s - %d - %d", month.c_str(), p[5] + 1, ScdLe16(p + 6) + 1);
        } else {
            const CString ordinal = p[3] < 5 ? ScdPl(IDS_ORDINAL_1ST + p[3]) : ScdNum(p[3]);
            s.Format("%s - %s - %s - %d", month.c_str(), ordinal.c_str(), ScdWeekday(p[4]).c_str(),
                     ScdLe16(p + 6) + 1);
        }
        out.Add(ScdAction(p[0]), s);
    }
}

void ScdRecTimes(const RemoteLogRecord& rec, ScdRows& out) {
    const BYTE* r = rec.Data();
    const int count = ScdEntryCount(rec);
    for (int e = 0; e < count; ++e) {
        const BYTE* p = r + kScdFirst + 8 * e;
        CString day = ScdWeekday(p[1]);
        // 7 is past Saturday, so ScdWeekday returned just the number; here it stands for weekend
        // and holiday together.
        if (p[1] == 7) day.Format("%s/%s", ScdPl(IDS_FRAME_WEEKEND).c_str(), ScdPl(IDS_HOLIDAY).c_str());
        CString s;
        s.Format("%s - %02d:%02d - %02d:%02d", day.c_str(), p[2], p[3], p[4], p[5]);
        out.Add(ScdAction(p[0]), s);
        // Cameras go into a second row under the time range, so an entry takes two rows.
        const int mask = ScdLe16(p + 6);
        out.Add(CString(), mask ? ScdCameraList(mask) : ScdPl(IDS_NONE));
    }
}

void ScdTextIn(int item, const BYTE* r, ScdRows& out) {
    // Items 25 to 27 are plain 32-byte texts, shown before and after even if equal. Item 28
    // carries the line settings decoded below.
    if (item != 28) {
        out.Add(ScdSp(IDS_BEFORE), " " + ScdField(r + kScdFirst, 32));
        out.Add(ScdSp(IDS_AFTER), " " + ScdField(r + kScdSecond, 32));
        return;
    }
    const BYTE* a = r + kScdFirst;
    const BYTE* b = r + kScdSecond;
    CString s;
    if (a[0] != b[0]) {
        s.Format(" %d --> %d", a[0], b[0]);
        out.Add(" More Line(s)", s);
    }
    if (a[1] != b[1]) {
        constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        // Code 3 shows as 9600; a code above 7 has no rate and shows as itself.
        auto baud = [&](int c) { return c < 8 ? kBauds[c] : c; };
        s.Format(" %d --> %d", baud(a[1]), baud(b[1]));
        out.Add(" Baud Rate", s);
    }
    static constexpr const char* kData[] = {"7bit", "8bit"};
    static constexpr const char* kParity[] = {"none", "even", "odd"};
    static constexpr const char* kStop[] = {"1bit", "2bit"};
    if (a[2] != b[2])
        out.Add(" Data Bit", ScdArrow(ScdText(ScdTexts(kData), a[2]), ScdText(ScdTexts(kData), b[2])));
    if (a[3] != b[3])
        out.Add(" Parity", ScdArrow(ScdText(ScdTexts(kParity), a[3]), ScdText(ScdTexts(kParity), b[3])));
    if (a[4] != b[4])
        out.Add(" Stop Bit", ScdArrow(ScdText(ScdTexts(kStop), a[4]), ScdText(ScdTexts(kStop), b[4])));
}

constexpr DWORD ScdBits(std::initializer_list<int> items) {
    // One bit per item code, tested in DecodeSetupChangeItem: ScdBits({4, 9}) is 0x210. Codes must
    // stay below 32 to fit.
    DWORD m = 0;
    for (int i : items) m |= 1u << i;
    return m;
}

// This mask is what keeps a family away from decoders that aren't its own: the cases from 20 up
// don't check the family, and the default case treats any remaining code as text-in. A code added
// here without its own case would therefore be decoded by ScdTextIn.
constexpr SetupChangeFamilyRow kScdFamilies[] = {
    {SetupChangeFamily::K7000, "CRemoteLogDetailDlg_K7000", ScdBits({4, 9, 13, 14, 16, 17, 18, 19})},
    {SetupChangeFamily::P7000, "CRemoteLogDetailDlg_P7000", ScdBits({4, 9, 13, 14, 16, 17})},
    {SetupChangeFamily::P6000, "CRemoteLogDetailDlg_P6000", ScdBits({4, 9, 13, 14, 16, 17, 18})},
    {SetupChangeFamily::S7000, "CRemoteLogDetailDlg_S7000",
     ScdBits({4, 9, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28})},
};

}  // namespace

SetupChangeFamily SetupChangeFamilyOf(int modelType) {
    // VX3020 goes with S7000 while VX3020N goes with K7000, so the similar names can't be merged.
    // ScheduleChangeRowOf groups the models the same way.
    switch (modelType) {
        case MF_K7000:
        case MF_M7000:
        case MF_VX3020N:
        case MF_TW7000:
            return SetupChangeFamily::K7000;
        case MF_P7000:
            return SetupChangeFamily::P7000;
        case MF_P6000:
            return SetupChangeFamily::P6000;
        case MF_S7000:
        case MF_VX3020:
            return SetupChangeFamily::S7000;
        default:
            return SetupChangeFamily::None;
    }
}

const SetupChangeFamilyRow* SetupChangeFamilyRowOf(int modelType) {
    const SetupChangeFamily f = SetupChangeFamilyOf(modelType);
    for (const SetupChangeFamilyRow& row : kScdFamilies)
        if (row.family == f) return &row;
    // SetupChangeFamily::None has no row, so unknown models end here and callers must handle a
    // null pointer.
    return nullptr;
}

SetupChangeContext SetupChangeContextOf(int modelType, bool connected, const std::vector<BYTE>& hello,
                                        int dateFormat) {
    SetupChangeContext c;
    c.modelType = modelType;
    c.connected = connected;
    c.dateFormat = dateFormat;
    // Byte 17 is the highest one read, so at least 18 bytes are needed. With a shorter answer or
    // no connection these three fields keep their defaults, which selects the wording used when
    // the recorder's variant isn't known.
    if (connected && hello.size() > 17) {
        c.helloByte14 = hello[14];
        c.preEvent = (hello[17] & 1) != 0;
        c.subVariant = modelType == MF_P6000 && hello[14] == 6;
    }
    return c;
}

// Four slots share the word: slot n has its event code in bits 3n to 3n + 2 and its profile code
// twelve bits higher. A nonzero event hides the profile. Word 0x8001 has event 1 in slot 0 and
// profile 1 in slot 1, and gives "Al + N2 + N1 + N1 ".
CString FormatScheduleSlots(DWORD word) {
    static constexpr const char* kEvents[] = {nullptr, "Al ", "M ", "S ", "Au ", "D ", "", "7 "};
    static constexpr const char* kProfiles[] = {"N1 ", "N2 ", "N3 ", "N4 ", "Al ", "M ", "S ", "Au "};
    CString s;
    for (int slot = 0; slot < 4; ++slot) {
        const int e = static_cast<int>((word >> (3 * slot)) & 7);
        const int n = static_cast<int>((word >> (12 + 3 * slot)) & 7);
        const char* name = e ? kEvents[e] : kProfiles[n];
        // Event 6 has an empty name and drops its slot. Since profile 0 already reads "N1", the
        // None text appears only when all four slots hold event 6.
        if (!*name) continue;
        if (!s.IsEmpty()) s += "+ ";
        s += name;
    }
    return s.IsEmpty() ? ScdPl(IDS_NONE) : s;
}

SetupChangeDetail DecodeSetupChangeItem(const SetupChangeContext& ctx, const RemoteLogRecord& rec,
                                        int itemCode) {
    SetupChangeDetail d;
    const SetupChangeFamilyRow* row = SetupChangeFamilyRowOf(ctx.modelType);
    // The order of the tests matters: row must be known before its mask is read, and the range
    // check keeps the shift within 32 bits. A refused item returns without rows.
    if (!row || itemCode < 0 || itemCode > 31 || !(row->decodedItems & (1u << itemCode))) return d;
    const SetupChangeFamily f = row->family;
    const BYTE* r = rec.Data();
    ScdRows out(d.rows);
    switch (itemCode) {
        case 4:
            ScdMenuChange(ctx, f, r, out);
            break;
        case 9:
            ScdArchive(ctx, r, out);
            break;
        case 13:
            ScdCameraName(r, out);
            break;
        case 14:
            // The family checks exclude one another, so one layout is applied to the record; S7000
            // adds its audio masks after the table rows.
            if (f == SetupChangeFamily::K7000) ScdGlobalRows(kScdGlobalK7000, r, out);
            if (f == SetupChangeFamily::P7000) ScdGlobalRows(kScdGlobalP7000, r, out);
            if (f == SetupChangeFamily::P6000) ScdGlobalP6000(ctx, r, out);
            if (f == SetupChangeFamily::S7000) {
                ScdGlobalRows(kScdGlobalS7000, r, out);
                ScdGlobalS7000Audio(r, out);
            }
            break;
        case 16:
            ScdPriority(r, out);
            break;
        case 17:
            // region goes in by reference; apart from item 19 of S7000, this is the only decoder
            // that can set it.
            ScdCameraRecord(ctx, f, r, out, d.region);
            break;
        case 18:
            if (f == SetupChangeFamily::K7000) ScdAlarmRecord(r, out);
            if (f == SetupChangeFamily::P6000) ScdPresetOnAlarm(r, out);
            if (f == SetupChangeFamily::S7000) ScdCameraFrame(r, out);
            break;
        case 19:
            if (f == SetupChangeFamily::K7000) ScdScheduleProfiles(ctx, r, out);
            if (f == SetupChangeFamily::S7000) ScdCameraEvent(r, out, d.region);
            break;
        case 20:
            ScdCameraAction(r, out);
            break;
        case 21:
            ScdRecSchedule(r, out);
            break;
        case 22:
            ScdHolidays(rec, out);
            break;
        case 23:
            ScdRecTimes(rec, out);
            break;
        default:  // 25-28
            ScdTextIn(itemCode, r, out);
            break;
    }
    return d;
}

SetupChangeDetail DecodeSetupChange(const SetupChangeContext& ctx, const RemoteLogRecord& r, int itemCode) {
    SetupChangeDetail d;
    // The log's own columns form the first row, followed by a blank one, so the result has two
    // rows even if the item has no decoder.
    SetupChangeRow header = GetLogColumnTexts(ctx.modelType, r, ctx.dateFormat);
    // The header bypasses ScdRows::Add, so its texts are cut here to the same length.
    for (CString& c : header) c = ScdCut(c);
    d.rows.push_back(header);
    d.rows.emplace_back();
    SetupChangeDetail items = DecodeSetupChangeItem(ctx, r, itemCode);
    d.rows.insert(d.rows.end(), items.rows.begin(), items.rows.end());
    d.region = items.region;
    return d;
}

// ---- the motion area ----

SetupChangeGrid SetupChangeGridOf(int modelType) {
    // The first two numbers are the cell size and must fit the rectangle: 33 x 11 = 363 = 384 - 21
    // across and 32 x 9 = 288 = 360 - 72 down. The areaBytes figure is the cell count in bits
    // rounded up to bytes, so 99 cells give 13.
    switch (modelType) {
        case MF_K7000:
        case MF_M7000:
        case MF_S7000:
        case MF_VX3020:
        case MF_VX3020N:
            return {33, 32, 11, 9, 13, {21, 72, 384, 360}};
        case MF_P7000:
            return {45, 36, 8, 8, 8, {22, 72, 382, 360}};
        case MF_P6000:
            return {36, 36, 10, 8, 10, {22, 72, 382, 360}};
        case MF_TW7000:
            return {23, 24, 16, 12, 24, {19, 72, 387, 360}};
        default:
            return {};
    }
}

std::vector<BYTE> SetupChangeRegionCells(int modelType, const RemoteLogRecord& r, int itemCode, bool after) {
    const SetupChangeGrid g = SetupChangeGridOf(modelType);
    std::vector<BYTE> cells(static_cast<std::size_t>(g.cols * g.rows), 0);
    // Must match the places the decoders compare: 98 and 129 from ScdCameraEvent, 93 and 124 from
    // ScdCameraRecord's motion page.
    const int offset = itemCode == 19 ? (after ? 129 : 98) : (after ? 124 : 93);
    const BYTE* area = r.Data() + offset;
    // Cells take the bits in order, lowest bit first: cell 10 is bit 2 of byte 1. Cells beyond
    // areaBytes stay 0, so bytes after the area are never read as cells.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (static_cast<int>(i / 8) < g.areaBytes) cells[i] = (area[i / 8] >> (i % 8)) & 1;
    return cells;
}
