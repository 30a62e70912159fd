/*
 * Maps a model type to its family's row, whose flags decide where the two blocks lie in the record
 * and how their bits are ordered, and unpacks both into the same day-by-hour table form.
 */
#include "logs/ScheduleChange.h"

#include "records/ModelFamily.h"

namespace {

constexpr ScheduleChangeRow kScheduleChangeRows[] = {
    {"CRemoteLogScheduleDlg_K7000", ScheduleLayout::DayBits, true, false},
    {"CRemoteLogScheduleDlg_P7000", ScheduleLayout::HourBits, false, false},
    {"CRemoteLogScheduleDlg_P6000", ScheduleLayout::HourBits, false, true},
    {"CRemoteLogScheduleDlg_S7000", ScheduleLayout::DayBits, false, false},
};

}  // namespace

ScheduleChangeTable UnpackScheduleBlock(ScheduleLayout layout, const BYTE* block) {
    ScheduleChangeTable t{};
    if (layout == ScheduleLayout::Nibbles) {
        for (int n = 0; n < 84; ++n) {
            // A byte holds two hours, the earlier one in its low nibble: byte 13 is day 1, hours 2
            // and 3.
            const int day = n / 12, hour = 2 * (n % 12);
            t[static_cast<std::size_t>(24 * day + hour)] = block[n] & 0x0F;
            t[static_cast<std::size_t>(24 * day + hour + 1)] = block[n] >> 4;
        }
        return t;
    }
    for (int k = 0; k < 168; ++k) {
        const BYTE bit = (block[k / 8] >> (k % 8)) & 1;
        // Bit 25 is day 1, hour 1 in DayBits (25 / 24, 25 % 24) but day 4, hour 3 in HourBits (25
        // % 7, 25 / 7).
        const int day = layout == ScheduleLayout::DayBits ? k / 24 : k % 7;
        const int hour = layout == ScheduleLayout::DayBits ? k % 24 : k / 7;
        t[static_cast<std::size_t>(24 * day + hour)] = bit;
    }
    return t;
}

const ScheduleChangeRow* ScheduleChangeRowOf(int modelType) {
    switch (modelType) {
        case MF_K7000:
        case MF_M7000:
        case MF_VX3020N:
        case MF_TW7000:
            return &kScheduleChangeRows[0];
        case MF_P7000:
            return &kScheduleChangeRows[1];
        case MF_P6000:
            return &kScheduleChangeRows[2];
        case MF_S7000:
        case MF_VX3020:
            return &kScheduleChangeRows[3];
        default:
            return nullptr;
    }
}

ScheduleChangeView ScheduleChangeOf(int modelType, const RemoteLogRecord& r, bool profile, int helloByte14) {
    ScheduleChangeView v;
    const ScheduleChangeRow* row = ScheduleChangeRowOf(modelType);
    // An unknown model gets the default view, with all-zero tables.
    if (!row) return v;
    const BYTE* p = r.Data();
    // The profile flag counts only for a family whose row has profiles; elsewhere the bit blocks
    // are read.
    if (row->profiles && profile) {
        v.before = UnpackScheduleBlock(ScheduleLayout::Nibbles, p + 40);
        v.after = UnpackScheduleBlock(ScheduleLayout::Nibbles, p + 124);
        v.gridMode = 1;
        v.limit = 8;
        return v;
    }
    v.before = UnpackScheduleBlock(row->bits, p + 88);
    v.after = UnpackScheduleBlock(row->bits, p + 120);
    v.gridMode = row->helloMode ? helloByte14 : 0;
    return v;
}
