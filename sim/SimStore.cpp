/*
 * Builds a recorder's contents from a seed and turns them into the byte records that search, log
 * and status replies carry. Construction lays down recorded spans, events inside them and a log
 * with sample entries; later calls switch recording on or off and append log entries. The answer
 * builders take locked copies through Spans, Events and Log, then filter and encode them without
 * holding the mutex. Callers pass in the current time, and channels still recording appear as
 * spans that reach up to it. The configured family selects kind values, record layouts and byte
 * order.
 */
#include "sim/SimStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "records/ModelFamily.h"
#include "records/Search.h"

namespace {

constexpr std::uint32_t kDay = 86400;

void Append(std::vector<std::uint8_t>& out, const std::uint8_t* p, std::size_t n) {
    out.insert(out.end(), p, p + n);
}

}  // namespace

// The vector must be sized before Generate, which takes its channel count from it. Clamping to 16
// keeps each channel within the 16-bit channel masks. A zero entry means the channel is not
// recording.
CSimStore::CSimStore(SimStoreConfig config) : m_config(config) {
    m_openSince.assign(static_cast<std::size_t>(std::clamp(m_config.channels, 1, 16)), 0);
    Generate();
}

int CSimStore::EventKinds(int family) {
    return (family == MF_S7000 || family == MF_N2150 || family == MF_VX3020) ? 6 : 4;
}

int CSimStore::EventKindValue(int family, int index) {
    // Alarm, Motion, Audio (Video loss for families 5 and 7), and a kind no list shows.
    static constexpr int kSimStoreKinds[4] = {1, 2, 4, 3};
    // Index 2 is the one that differs by family: 7 here, 4 elsewhere. Other indexes are clamped
    // into the table, so 9 gives 3.
    if (index == 2 && (family == MF_S7000 || family == MF_VX3020)) return 7;
    return kSimStoreKinds[std::clamp(index, 0, 3)];
}

// Kinds 4 and 7 share a bit because both come from index 2, in different families. Kind 3 has no
// bit, so EventTimeAnswer leaves it out whatever mask is asked.
int CSimStore::EventKindBit(int kind) {
    switch (kind) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
        case 7:
            return 4;
        default:
            return 0;
    }
}

// Maps an event kind to the value a day record uses, with -1 telling DayAnswer to skip the event.
// MF_N2150 uses small numbers, where 0 is plain recording, and the other families use bits, where
// 0x01 is plain recording. Two families fold every event kind into 0x02.
int CSimStore::DayKindOf(int family, int kind) {
    if (family == MF_S7000 || family == MF_VX3020) return 0x02;
    if (family == MF_N2150) return kind == 1 ? 1 : kind == 2 ? 2 : kind == 4 ? 3 : -1;
    switch (kind) {
        case 1:
            return 0x02;
        case 2:
            return 0x04;
        case 3:
            return 0x08;
        case 4:
            return 0x10;
        default:
            return -1;
    }
}

// The low bits of id[0] hold the event's running index in its channel, so this picks indexes 3, 7,
// 11 and so on, provided the kind is 1 or 2.
bool CSimStore::SecondFlag(int family, const SimEvent& e) {
    return family == MF_P6000 && (e.kind == 1 || e.kind == 2) && (e.id[0] & 3u) == 3u;
}

// The same seed and settings give the same contents. The draws come from one sequence, so adding,
// removing or reordering an rng() call changes everything generated after it.
void CSimStore::Generate() {
    std::mt19937 rng(m_config.seed);
    const std::uint32_t now = m_config.now;
    // Midnight UTC of the first day, with today counted as one of the days. For now = 869000 and 3
    // days: 869000 / 86400 is 10, less 2 is 8, so begin is 691200. A day count below 1 is treated
    // as 1.
    const std::uint32_t begin =
        (now / kDay - static_cast<std::uint32_t>(std::max(m_config.days, 1) - 1)) * kDay;
    m_log.push_back({0, 0, begin, -1, "", ""});  // power on
    for (int c = 0; c < static_cast<int>(m_openSince.size()); ++c) {
        // Channel 0 is never skipped, so there is recorded material in any store whose window is
        // long enough; the test also spends no draw on it.
        if (c > 0 && rng() % 4 == 0) continue;  // a channel with nothing recorded
        std::uint32_t t = begin + rng() % 3600;
        int index = 0;
        // The 60-second margin keeps each span at least 60 seconds long even when its end is cut
        // to now - 1. That also keeps `end - t` above zero for the modulo below.
        while (t + 60 < now) {
            // Spans last 600 to 7199 seconds unless cut short just before now.
            const std::uint32_t end = std::min<std::uint32_t>(t + 600 + rng() % 6600, now - 1);
            m_spans.push_back({c, t, end});
            // Recording is logged for channel 0 alone, as SetRecording does for the whole
            // recorder.
            if (c == 0) {
                m_log.push_back({1, 1, t, 0, "", ""});    // rec start
                m_log.push_back({1, 2, end, 0, "", ""});  // rec stop
            }
            const int n = static_cast<int>(rng() % 3);
            for (int e = 0; e < n; ++e) {
                SimEvent ev;
                ev.channel = c;
                // Values 0 to 14 are split evenly over the first three kinds; 15, one draw in
                // sixteen, gives the fourth, which no list shows.
                const std::uint32_t pick = rng() % 16;
                const int kindIndex = pick < 15 ? static_cast<int>(pick % 3) : 3;
                ev.kind = EventKindValue(m_config.family, kindIndex);
                ev.start = t + rng() % (end - t);
                // An event lasts 10 to 129 seconds but never runs past the span that holds it.
                ev.end = std::min<std::uint32_t>(ev.start + 10 + rng() % 120, end);
                // Channel in the high half, running index in the low: the sixth event of channel 2
                // gets 0x00020005. The index continues across the channel's spans, so it does not
                // restart with each one.
                ev.id[0] = static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(index++);
                ev.id[1] = ev.start;
                m_events.push_back(ev);
                // The log item is the kind's index, not its family-dependent value.
                m_log.push_back({4, kindIndex, ev.start, c, "", ""});
            }
            t = end + 60 + rng() % 3540;
        }
    }
    // Events were made channel by channel; every event answer relies on this time order, and pages
    // match between requests because the order is set once.
    std::sort(m_events.begin(), m_events.end(), [](const SimEvent& a, const SimEvent& b) {
        return a.start != b.start ? a.start < b.start : a.channel < b.channel;
    });
    SeedLogCorpus(begin);
    // The log was filled by channel and then by sample group, so it is put in time order here. A
    // stable sort keeps insertion order within a second, so the first power-on stays ahead of
    // anything else logged at begin. Entries added later are appended as they come.
    std::stable_sort(m_log.begin(), m_log.end(),
                     [](const SimLogEntry& a, const SimLogEntry& b) { return a.time < b.time; });
}

// Entries the log pages show, setting changes with values their detail pages decode, and
// --log-records more (clients' own entries come from what clients do).
void CSimStore::SeedLogCorpus(std::uint32_t begin) {
    std::uint32_t t = begin + 30;
    // Each call stamps the entry with t and moves t on by 37 seconds. The two corpus helpers take
    // t by reference and carry on the same sequence, so no two sample entries share a time.
    const auto add = [&](int kind, int item, int channel, const char* user, const char* text,
                         std::vector<std::uint8_t> data = {}, const char* setText = "") {
        SimLogEntry e{kind, item, t, channel, user, text};
        e.itemData = std::move(data);
        e.setText = setText;
        m_log.push_back(std::move(e));
        t += 37;
    };
    add(0, 1, -1, "shutdown", "");  // power off with its text
    add(0, 0, -1, "", "");          // power on
    add(2, 2, -1, "", "HDD1");      // format: no short text shown
    add(2, 8, -1, "", "");          // time set
    add(2, 9, -1, "ARCH01", "archive job");
    // A camera's name and record setting, before at 88 and after at 120.
    std::vector<std::uint8_t> names(216, 0);
    // LogAnswer copies itemData to record offset 40, so index 48 lands at 88 and index 80 at 120.
    std::memcpy(names.data() + 48, "CAM 3", 5);
    std::memcpy(names.data() + 80, "DOOR", 4);
    add(2, 13, 3, "admin", "", names);
    std::vector<std::uint8_t> rec(216, 0);
    rec[48] = 15, rec[80] = 30;
    add(2, 17, 3, "admin", "", rec);
    // Schedules: two blocks of 84 bytes at 40 and 124.
    std::vector<std::uint8_t> sched(216, 0);
    // Both blocks cycle through 0, 1, 2, with the second one step ahead, so every cell differs: 0
    // becomes 1, 1 becomes 2, 2 becomes 0.
    for (int i = 0; i < 84; ++i)
        sched[i] = static_cast<std::uint8_t>(i % 3), sched[84 + i] = static_cast<std::uint8_t>((i + 1) % 3);
    add(2, 15, -1, "admin", "", sched);
    // The last argument is setText, which LogAnswer writes to set_text in place of the ordinary
    // text.
    if (m_config.family == MF_K7000 || m_config.family == MF_M7000 || m_config.family == MF_VX3020N ||
        m_config.family == MF_TW7000)
        add(2, 20, -1, "admin", "", sched, "weekday set");
    // MF_N2150 has its own record layouts, which do not carry itemData, so it gets exData samples
    // instead, and only when the extended log is on.
    if (m_config.family != MF_N2150) SeedSetupChangeCorpus(t);
    if (m_config.family == MF_N2150 && m_config.extendedLog) SeedExtendedLogCorpus(t);
    for (int i = 0; i < std::max(0, m_config.extraLogEntries); ++i) {
        // Kinds in turn, each with an item its page names.
        static constexpr int kItems[5] = {0, 1, 0, 0, 1};
        const int kind = i % 5;
        // Entry 4 has kind 4, item 1 and channel 4; entry 19 has the same kind and item, with its
        // channel wrapped to 3.
        add(kind, kItems[kind], kind == 4 ? i % 16 : -1, kind == 3 ? "10.0.0.7" : "", "");
    }
}

// Setup changes the detail pages decode, laid out from record offset 40 (the first block at 88, the
// second at 120, the menu masks and the archive job at 184): a motion page whose areas differ and one
// whose areas are equal, a priority, a menu change, an archive job with its times, the global settings,
// and the items of the family's own decoders.
void CSimStore::SeedSetupChangeCorpus(std::uint32_t& t) {
    // Record offsets less the 40 bytes that precede itemData, giving indexes 48, 80 and 144. Use
    // these with `d`, never the record offsets themselves.
    constexpr int kFirst = 88 - 40, kSecond = 120 - 40, kMore = 184 - 40;
    const int family = m_config.family;
    const bool k7000 =
        family == MF_K7000 || family == MF_M7000 || family == MF_VX3020N || family == MF_TW7000;
    const bool s7000 = family == MF_S7000 || family == MF_VX3020;
    const auto add = [&](int item, int camera, std::vector<std::uint8_t> d) {
        SimLogEntry e{2, item, t, camera, "admin", ""};
        e.itemData = std::move(d);
        m_log.push_back(std::move(e));
        t += 37;
    };
    const auto data = [] { return std::vector<std::uint8_t>(216, 0); };
    auto d = data();
    d[kFirst] = 2;                                 // the Motion page
    // The block before the change opens with the page byte, which moves its fields one place
    // along: the area starts at 5 here but at 4 in the block after.
    d[kFirst + 1 + 4] = 0x01;                      // area before: the top left cell
    d[kSecond + 3] = 1;                            // sensitivity High -> Medium
    d[kSecond + 4] = 0x01, d[kSecond + 5] = 0x08;  // area after: also the second row's first cell
    add(17, 3, d);
    d = data();
    d[kFirst] = 2;
    d[kFirst + 1 + 4] = 0x01, d[kSecond + 4] = 0x01;  // equal areas
    d[kSecond] = 2;                                   // resolution changed
    add(17, 4, d);
    d = data();
    for (int k = 0; k < 5; ++k)
        d[kFirst + k] = static_cast<std::uint8_t>(k), d[kSecond + k] = static_cast<std::uint8_t>(k);
    // The order before is 0, 1, 2, 3, 4 and after is 1, 0, 2, 3, 4, so just the first two places
    // are swapped.
    d[kSecond] = 1, d[kSecond + 1] = 0;
    add(16, 0, d);
    d = data();
    d[kMore] = 0x05, d[kMore + 3] = 0x10;
    add(4, 0, d);
    d = data();
    d[kMore] = 9, d[kMore + 1] = 1, d[kMore + 2] = 0x81;
    const bool le = family == MF_VX3020N || family == MF_TW7000;
    // Writes both times byte by byte in the family's order: 0x01020304 becomes 04 03 02 01 when
    // `le` is set, otherwise 01 02 03 04. The range runs from an hour to a minute before the
    // entry's own time, so it lies in the entry's past.
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t start = t - 3600, end = t - 60;
        const int shift = le ? 8 * i : 24 - 8 * i;
        d[static_cast<std::size_t>(192 - 40 + i)] = static_cast<std::uint8_t>(start >> shift);
        d[static_cast<std::size_t>(196 - 40 + i)] = static_cast<std::uint8_t>(end >> shift);
    }
    add(9, 0, d);
    d = data();
    d[kFirst + 3] = 0, d[kSecond + 3] = 1;
    add(14, 0, d);
    if (k7000) {
        d = data();
        d[kSecond] = 1, d[kSecond + 1] = 30;  // alarm timer to time out, 30 s
        add(18, 0, d);
        d = data();
        d[kSecond + 3] = 0x09;  // profile 1: Al + Al + N1 + N1 (network order; little-endian on 8 and 10)
        // The same 32-bit value with its low byte first: the last byte is cleared and the first
        // one set.
        if (le) d[kSecond + 3] = 0, d[kSecond] = 0x09;
        add(19, 0, d);
    }
    if (family == MF_P6000) {
        d = data();
        d[kFirst] = 1;  // sensor 2
        // Offset 92 is four bytes into the first block, hence index 52.
        d[92 - 40] = 1, d[92 - 40 + 2] = 7;
        add(18, 0, d);
    }
    if (s7000) {
        d = data();
        d[kFirst + 1] = 0, d[kSecond] = 1;  // motion on
        d[129 - 40] = 0x03;                 // areas differ
        add(19, 2, d);
        d = data();
        d[kFirst + 1] = 22, d[kFirst + 3] = 6, d[kSecond] = 22, d[kSecond + 2] = 7, d[kSecond + 3] = 30;
        add(21, 0, d);
        d = data();
        const std::uint8_t holiday[8] = {1, 0, 11, 4, 0, 0, 0, 0};
        std::memcpy(d.data() + kFirst, holiday, 8);
        add(22, 1, d);
        d = data();
        d[kFirst] = 1, d[kFirst + 1] = 3, d[kSecond] = 2, d[kSecond + 1] = 7;
        add(28, 0, d);
    }
}

// "new log detail" changes of every decoded sub-code (old block at 0, new at 200, the channel byte at
// 400) and two archive jobs with their ranges, for the extended log's detail pages.
void CSimStore::SeedExtendedLogCorpus(std::uint32_t& t) {
    // Positions inside exData, which LogAnswer copies to record offset 112. A block of 496 bytes
    // after those 112 fills the 608-byte form exactly.
    constexpr int kOld = 0, kNew = 200, kTail = 400;
    const auto add = [&](int type, int sub, const char* user, std::vector<std::uint8_t> data) {
        SimLogEntry e{2, sub, t, -1, user, "new log detail"};
        // exType replaces the type LogAnswer would otherwise derive from kind 2, which is how the
        // archive jobs below can carry type 4.
        e.exType = type;
        e.exData = std::move(data);
        m_log.push_back(std::move(e));
        t += 37;
    };
    const auto block = [] { return std::vector<std::uint8_t>(496, 0); };
    // Most significant byte first: 6 * 3600 is 21600, or 0x5460, stored as 00 00 54 60.
    const auto be32 = [](std::vector<std::uint8_t>& d, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    auto d = block();
    std::memcpy(d.data() + kOld, "CAM 2", 5);
    std::memcpy(d.data() + kNew, "LOBBY", 5);
    d[kTail] = 2;
    add(2, 12, "admin", d);
    d = block();
    const std::uint8_t night[9] = {1, 0, 6, 30, 15, 7, 1, 1, 2}, day[9] = {1, 2, 0, 10, 0, 0, 0, 0, 1};
    // The nine bytes at 9 are the same in the old and new blocks, so the change is confined to the
    // first nine, which are zero in the old block.
    std::memcpy(d.data() + kOld + 9, night, 9);
    std::memcpy(d.data() + kNew + 9, night, 9);
    std::memcpy(d.data() + kNew, day, 9);
    d[kTail] = 1;
    add(2, 13, "admin", d);
    d = block();
    be32(d, kOld, 6 * 3600), be32(d, kOld + 4, 18 * 3600), be32(d, kNew, 7 * 3600),
        be32(d, kNew + 4, 19 * 3600);
    add(2, 14, "admin", d);
    d = block();
    d[kOld] = d[kOld + 6] = 1, d[kNew] = 1;
    add(2, 15, "admin", d);
    d = block();
    d[kOld] = 12, d[kOld + 1] = 25, d[kNew + 2] = 1, d[kNew + 3] = 1;
    add(2, 16, "admin", d);
    d = block();
    d[kNew] = 3, d[kNew + 1] = 4, d[kNew + 2] = 1;
    add(2, 17, "admin", d);
    d = block();
    be32(d, kOld, 3600), be32(d, kOld + 4, 7200), d[kOld + 8] = 0x80, d[kOld + 9] = 0x05;
    // The two times and the bytes at 8 and 9 repeat the old block; byte 10 is the one that
    // changes.
    be32(d, kNew, 3600), be32(d, kNew + 4, 7200), d[kNew + 8] = 0x80, d[kNew + 9] = 0x05, d[kNew + 10] = 1;
    add(2, 18, "admin", d);
    d = block();
    d[kOld] = 0, d[kOld + 1] = 1, d[kNew] = 1, d[kNew + 1] = 0;
    // Cells start at byte 2 and are stored by column, 12 to a column: column 3, row 2 is 2 + 36 +
    // 2 = 40. The new area covers columns 3 to 8 and rows 2 to 5, the old one columns 6 to 11 and
    // rows 4 to 7, so they overlap without being equal.
    for (int r = 2; r < 6; ++r)
        for (int c = 3; c < 9; ++c) d[static_cast<std::size_t>(kNew + 2 + 12 * c + r)] = 1;
    for (int r = 4; r < 8; ++r)
        for (int c = 6; c < 12; ++c) d[static_cast<std::size_t>(kOld + 2 + 12 * c + r)] = 1;
    d[kTail] = 1;
    add(2, 19, "admin", d);
    d = block();
    d[kOld] = 0, d[kOld + 1] = 0, d[kNew] = 2, d[kNew + 1] = 1, d[kTail] = 3;
    add(2, 20, "admin", d);
    d = block();
    d[kOld] = 1, be32(d, kOld + 4, 10), d[kNew + 1] = 1, be32(d, kNew + 4, 30), d[kTail] = 4;
    add(2, 21, "admin", d);
    d = block();
    d[kNew + 8] = 2, d[kNew + 12] = 1, be32(d, kNew + 16, 5), d[kTail] = 5;
    add(2, 22, "admin", d);
    d = block();
    d[kNew] = d[kNew + 3] = 1;
    add(2, 23, "admin", d);
    // Archive jobs: a DVD+R with two ranges (big-endian microseconds), a removable disk with one.
    const auto range = [&](std::vector<std::uint8_t>& b, int k, std::uint64_t s, std::uint64_t e, int mask) {
        // Each range takes 24 bytes, so range 1 starts at 24.
        const int at = kOld + 24 * k;
        // The seconds are already 64-bit here, so the product does not wrap. 5000 seconds make
        // 5000000000 microseconds, sent as a high word of 1 and a low word of 705032704.
        const std::uint64_t su = s * 1000000u, eu = e * 1000000u;
        be32(b, at, static_cast<std::uint32_t>(su >> 32)), be32(b, at + 4, static_cast<std::uint32_t>(su));
        be32(b, at + 8, static_cast<std::uint32_t>(eu >> 32)),
            be32(b, at + 12, static_cast<std::uint32_t>(eu));
        // The channel mask is stored high byte first: 0x8000 becomes 80 00.
        b[static_cast<std::size_t>(at + 16)] = static_cast<std::uint8_t>(mask >> 8);
        b[static_cast<std::size_t>(at + 17)] = static_cast<std::uint8_t>(mask);
    };
    d = block();
    range(d, 0, t - 7200, t - 3600, 0x0003);
    range(d, 1, t - 1800, t - 600, 0x8000);
    const std::uint8_t dvd[6] = {1, 0, 1, 0, 2, 6};
    std::memcpy(d.data() + kTail, dvd, 6);
    add(4, 2, "DVD", d);
    d = block();
    range(d, 0, t - 900, t - 300, 0x0010);
    const std::uint8_t usb[6] = {2, 1, 0, 1, 1, 0};
    std::memcpy(d.data() + kTail, usb, 6);
    add(4, 2, "USB", d);
}

// Returns finished spans plus a temporary one for each channel still recording, ending at `now`.
// Nothing is stored, so the open span grows with each later call.
std::vector<SimSpan> CSimStore::Spans(std::uint32_t now) const {
    std::lock_guard<std::mutex> g(m_m);
    std::vector<SimSpan> out = m_spans;
    for (int c = 0; c < static_cast<int>(m_openSince.size()); ++c)
        if (m_openSince[c] && now > m_openSince[c]) out.push_back({c, m_openSince[c], now});
    // Spans closed by SetRecording and the open ones sit at the end of the list, so channel order
    // has to be restored.
    std::sort(out.begin(), out.end(), [](const SimSpan& a, const SimSpan& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.start < b.start;
    });
    return out;
}

// Returns a copy, so callers can loop over the events without holding the mutex.
std::vector<SimEvent> CSimStore::Events() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_events;
}

std::vector<SimLogEntry> CSimStore::Log() const {
    std::lock_guard<std::mutex> g(m_m);
    return m_log;
}

// Appends without sorting; LogAnswer sends entries in list order, so the caller should pass times
// that do not run backwards.
void CSimStore::AddLog(const SimLogEntry& e) {
    std::lock_guard<std::mutex> g(m_m);
    m_log.push_back(e);
}

bool CSimStore::Recording() const {
    std::lock_guard<std::mutex> g(m_m);
    return std::any_of(m_openSince.begin(), m_openSince.end(), [](std::uint32_t t) { return t != 0; });
}

// Switches all channels together and reports whether anything changed, which OnRecord uses to
// decide on a push. `now` must not be 0 when switching on, since 0 in m_openSince marks a closed
// channel.
bool CSimStore::SetRecording(bool on, std::uint32_t now) {
    std::lock_guard<std::mutex> g(m_m);
    // Repeats the test of Recording instead of calling it, because the mutex is already held and
    // locking it again would deadlock.
    const bool was =
        std::any_of(m_openSince.begin(), m_openSince.end(), [](std::uint32_t t) { return t != 0; });
    if (was == on) return false;
    for (int c = 0; c < static_cast<int>(m_openSince.size()); ++c) {
        if (on) {
            m_openSince[c] = now;
        } else {
            // Switching on and off within the same second leaves no span, which keeps empty spans
            // out of the list.
            if (now > m_openSince[c]) m_spans.push_back({c, m_openSince[c], now});
            m_openSince[c] = 0;
        }
    }
    // Pushed directly, as AddLog would try to take the held mutex. One entry stands for all
    // channels.
    m_log.push_back({1, on ? 1 : 2, now, 0, "", ""});
    return true;
}

// Must agree with the layout PutDayRecord chooses for the same family.
int CSimStore::DayRecordSize() const {
    return m_config.family == MF_N2150 ? static_cast<int>(DayRangeRecord6::kSize)
                                       : static_cast<int>(TimeRangePayload::kSize);
}

// Appends one span or event in the family's layout. The MF_N2150 record holds a channel number and
// has no place for the id or the extra mask, which are dropped; the other layout holds a channel
// bit. A null id leaves the event words unset.
void CSimStore::PutDayRecord(std::vector<std::uint8_t>& out, int channel, int kind, std::uint32_t start,
                             std::uint32_t end, const std::uint32_t* id, std::uint32_t extraMask) const {
    if (m_config.family == MF_N2150) {
        DayRangeRecord6 r;
        r.Set(DayRangeRecord6::channel, static_cast<std::uint8_t>(channel));
        r.Set(DayRangeRecord6::kind, static_cast<std::uint8_t>(kind));
        r.Set(DayRangeRecord6::start_time, start);
        r.Set(DayRangeRecord6::end_time, end);
        Append(out, r.Data(), r.Size());
        return;
    }
    TimeRangePayload r;
    // Shifting binds tighter than the OR: channel 2 with an extra mask of 1 << 18 gives
    // 0x00040004.
    r.Set(TimeRangePayload::channel_mask, 1u << channel | extraMask);
    r.Set(TimeRangePayload::kind, static_cast<std::uint8_t>(kind));
    if (id) {
        r.Set(TimeRangePayload::event_word, 0, id[0]);
        r.Set(TimeRangePayload::event_word, 1, id[1]);
    }
    r.Set(TimeRangePayload::start_time, start);
    r.Set(TimeRangePayload::end_time, end);
    Append(out, r.Data(), r.Size());
}

std::vector<std::uint8_t> CSimStore::MonthAnswer(std::uint32_t now) const {
    // One record per year that holds recordings, years in order.
    std::vector<std::pair<int, SearchMonthRecord>> years;
    for (const SimSpan& s : Spans(now)) {
        // Walks the UTC days a span touches. The end is exclusive, so a span that stops exactly at
        // midnight, say at 864000, has day 9 as its last and does not mark day 10.
        for (std::uint32_t d = s.start / kDay; d <= (s.end - 1) / kDay; ++d) {
            const std::time_t t = static_cast<std::time_t>(d) * kDay;
            std::tm tm{};
            gmtime_r(&t, &tm);
            const int year = tm.tm_year + 1900;
            auto it =
                std::find_if(years.begin(), years.end(), [&](const auto& y) { return y.first == year; });
            if (it == years.end()) {
                years.push_back({year, SearchMonthRecord{}});
                it = years.end() - 1;
                it->second.Set(SearchMonthRecord::year, static_cast<std::uint32_t>(year));
            }
            // Month and day are both counted from zero: 5 March sets month 2, day 4. Setting a day
            // twice does no harm, so overlapping channels need no check.
            it->second.Set(SearchMonthRecord::day, tm.tm_mon, tm.tm_mday - 1, 1);
        }
    }
    // Spans come ordered by channel, so years may have been found out of order.
    std::sort(years.begin(), years.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint8_t> out;
    for (const auto& [y, r] : years) Append(out, r.Data(), r.Size());
    return out;
}

std::vector<std::uint8_t> CSimStore::DayAnswer(int year, int month, int day, std::uint32_t mask,
                                               std::uint32_t now) const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // timegm reads the date as UTC, matching gmtime_r in MonthAnswer, and carries out-of-range
    // fields over, so month 13 becomes January of the next year. `to` is the day's last second,
    // not the next midnight.
    const std::uint32_t from = static_cast<std::uint32_t>(timegm(&tm)), to = from + kDay - 1;
    const int family = m_config.family;
    std::vector<std::uint8_t> out;
    for (const SimSpan& s : Spans(now)) {
        if (!(mask & (1u << s.channel)) || s.end < from || s.start > to) continue;
        // Spans are cut to the day: one from 23:00 to 01:00 shows as 23:00:00 to 23:59:59 on the
        // first day and from 00:00:00 on the second. All spans are written before any event.
        PutDayRecord(out, s.channel, family == MF_N2150 ? 0 : 0x01, std::max(s.start, from),
                     std::min(s.end, to), nullptr);
    }
    for (const SimEvent& e : Events()) {
        const int kind = DayKindOf(family, e.kind);
        if (kind < 0 || !(mask & (1u << e.channel)) || e.end < from || e.start > to) continue;
        // The second flag goes 16 bits above the channel's own bit, so channel 2 sets bit 18.
        PutDayRecord(out, e.channel, kind, std::max(e.start, from), std::min(e.end, to), nullptr,
                     SecondFlag(family, e) ? 1u << (16 + e.channel) : 0u);
    }
    return out;
}

std::vector<std::uint8_t> CSimStore::IntervalAnswer(std::uint32_t mask, std::uint32_t start,
                                                    std::uint32_t end, std::uint32_t) const {
    std::vector<std::uint8_t> out;
    for (const SimEvent& e : Events()) {
        // Both ends count, so an event from 100 to 150 matches a range starting at 150. Matching
        // events are sent with their full times, not cut to the range as in DayAnswer.
        if (!(mask & (1u << e.channel)) || e.end < start || e.start > end) continue;
        PutDayRecord(out, e.channel, e.kind, e.start, e.end, e.id);
    }
    return out;
}

std::string CSimStore::Text(std::uint32_t now) const {
    std::string out;
    char line[128];
    for (const SimSpan& s : Spans(now)) {
        std::snprintf(line, sizeof line, "span %d %u %u\n", s.channel, s.start, s.end);
        out += line;
    }
    for (const SimEvent& e : Events()) {
        // With every number at its widest the line takes about 70 characters, so the buffer holds
        // it; check this again if a field is added.
        std::snprintf(line, sizeof line, "event %d %d %u %u %08x %08x\n", e.channel, e.kind, e.start, e.end,
                      e.id[0], e.id[1]);
        out += line;
    }
    return out;
}

std::vector<std::uint8_t> CSimStore::EventAnswer() const {
    std::vector<std::uint8_t> out;
    for (const SimEvent& e : Events()) PutDayRecord(out, e.channel, e.kind, e.start, e.end, e.id);
    return out;
}

std::vector<std::uint8_t> CSimStore::EventPageAnswer(int kind, int page, int perPage) const {
    std::vector<SimEvent> sel;
    for (const SimEvent& e : Events())
        if (kind < 0 || e.kind == kind) sel.push_back(e);
    perPage = std::max(perPage, 1);
    // Rounds up: 45 events at 20 a page make 3 pages, numbered 0 to 2, and page 2 holds the last
    // 5. With no matching events there are 0 pages, so any page number falls out of range and the
    // result is empty, without even the prefix.
    const int pages = static_cast<int>((sel.size() + static_cast<std::size_t>(perPage) - 1) /
                                       static_cast<std::size_t>(perPage));
    std::vector<std::uint8_t> out;
    if (page < 0 || page >= pages) return out;
    EventPagePrefix head;
    head.Set(EventPagePrefix::page, static_cast<std::uint32_t>(page));
    head.Set(EventPagePrefix::last_page, static_cast<std::uint32_t>(pages - 1));
    Append(out, head.Data(), head.Size());
    const std::size_t from = static_cast<std::size_t>(page) * static_cast<std::size_t>(perPage);
    for (std::size_t i = from; i < sel.size() && i < from + static_cast<std::size_t>(perPage); ++i) {
        TimeRangePayload r;  // the paged answer is always in the 24-byte form
        r.Set(TimeRangePayload::channel_mask, 1u << sel[i].channel);
        r.Set(TimeRangePayload::kind, static_cast<std::uint8_t>(sel[i].kind));
        r.Set(TimeRangePayload::event_word, 0, sel[i].id[0]);
        r.Set(TimeRangePayload::event_word, 1, sel[i].id[1]);
        r.Set(TimeRangePayload::start_time, sel[i].start);
        r.Set(TimeRangePayload::end_time, sel[i].end);
        Append(out, r.Data(), r.Size());
    }
    return out;
}

std::vector<std::uint8_t> CSimStore::EventTimeAnswer(std::uint32_t mask, int kindMask, std::uint32_t start,
                                                     std::uint32_t end) const {
    std::vector<std::uint8_t> out;
    for (const SimEvent& e : Events()) {
        // The kind mask is matched by bit, so 5 selects kind 1 together with kinds 4 and 7.
        if (!(mask & (1u << e.channel)) || !(kindMask & EventKindBit(e.kind)) || e.end < start ||
            e.start > end)
            continue;
        PutDayRecord(out, e.channel, e.kind, e.start, e.end, e.id);
    }
    return out;
}

std::vector<std::uint8_t> CSimStore::OlderIntervalList(std::uint16_t mask, std::uint32_t now) const {
    std::vector<std::uint8_t> out;
    // The recorder lists its intervals in time order, whichever channel recorded them.
    std::vector<SimSpan> spans = Spans(now);
    // Spans orders by channel first, so the list is sorted again by start. The stable sort keeps
    // channel order among equal starts, which is the usual case after SetRecording opens all
    // channels in one second.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const SimSpan& a, const SimSpan& b) { return a.start < b.start; });
    for (const SimSpan& s : spans) {
        // A zero mask selects every channel here, unlike the other queries, where it selects none.
        if (mask && !(mask & (1u << s.channel))) continue;
        PlayIntervalWire w;
        w.Set(PlayIntervalWire::channel_bits, 1u << s.channel);
        w.Set(PlayIntervalWire::start_time, s.start);
        w.Set(PlayIntervalWire::end_time, s.end);
        Append(out, w.Data(), w.Size());
    }
    return out;
}

std::uint32_t CSimStore::SizeKB(std::uint32_t mask, std::uint32_t start, std::uint32_t end,
                                std::uint32_t now) const {
    // An end of 0 means "up to now".
    if (end == 0) end = now;
    std::uint64_t seconds = 0;
    for (const SimSpan& s : Spans(now)) {
        if (!(mask & (1u << s.channel))) continue;
        const std::uint32_t a = std::max(s.start, start), b = std::min(s.end, end);
        // The comparison must come before the subtraction: for a span outside the range b is below
        // a, and the unsigned difference would wrap to a huge number.
        if (b > a) seconds += b - a;
    }
    // Each channel counts on its own, so two channels recording the same 100 seconds at 50 KB per
    // second come to 10000 KB. The product is 64-bit and capped, so a very long range gives the
    // largest 32-bit value instead of a small wrapped one.
    const std::uint64_t kb = seconds * static_cast<std::uint64_t>(m_config.kbPerSecond);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, 0xFFFFFFFFu));
}

std::vector<std::uint8_t> CSimStore::LogAnswer(bool extended) const {
    std::vector<std::uint8_t> out;
    const auto log = Log();
    // The short and the extended record have no remote kind: a client's action is an operation.
    static constexpr std::uint32_t kTypeOf[5] = {0, 1, 2, 2, 3};
    std::uint32_t seq = 0;
    for (const SimLogEntry& e : log) {
        // Keeps the kind inside kTypeOf and keeps the shifts below small.
        const int kind = std::clamp(e.kind, 0, 4);
        if (m_config.family == MF_N2150 && extended) {
            using X = RemoteLogRecordEx;
            X r;
            r.Set(X::type, e.exType >= 0 ? static_cast<std::uint32_t>(e.exType) : kTypeOf[kind]);
            r.Set(X::time, e.time);
            r.Set(X::sub_code, static_cast<std::uint32_t>(e.item));
            // An entry without a channel goes out as 0xFFFFFFFF here, whereas the short record
            // below sends 0 for it.
            r.Set(X::channel, static_cast<std::uint32_t>(e.channel));
            r.SetText(X::user, e.user.c_str());
            r.Set(X::text_flag, e.text.empty() ? 0u : 1u);
            r.SetText(X::text, e.text.c_str());
            // The copy is limited to the room after offset 112, so oversized data is cut and
            // cannot run past the record.
            if (!e.exData.empty())
                std::memcpy(r.Data() + 112, e.exData.data(),
                            std::min<std::size_t>(e.exData.size(), X::kSize - 112));
            Append(out, r.Data(), r.Size());
        } else if (m_config.family == MF_N2150) {
            using B = RemoteLogRecordB;
            B r;
            r.Set(B::type, kTypeOf[kind]);
            r.Set(B::time, e.time);
            r.Set(B::sub_code, static_cast<std::uint32_t>(e.item));
            r.Set(B::channel, static_cast<std::uint32_t>(std::max(e.channel, 0)));
            r.SetText(B::user, e.user.c_str());
            r.Set(B::text_flag, e.text.empty() ? 0u : 1u);
            r.SetText(B::text, e.text.c_str());
            Append(out, r.Data(), r.Size());
        } else {
            using L = RemoteLogRecord;
            L r;
            // The field set is chosen by byte order; each Set below must pick its `_le` partner in
            // the same way or the record would mix the two.
            const bool le = m_config.family == MF_VX3020;
            const std::uint32_t channelBits = kind == 4 && e.channel >= 0 ? 1u << e.channel : 0u;
            r.Set(le ? L::seq_le : L::seq, seq);
            r.Set(le ? L::size_le : L::size, static_cast<std::uint32_t>(L::kSize));
            // Kind and item are sent as single bits: kind 2 becomes 4 and item 17 becomes 0x20000.
            // Items are clamped to 31 so the shift stays defined.
            r.Set(le ? L::kind_le : L::kind, 1u << kind);
            r.Set(le ? L::item_le : L::item, 1u << std::clamp(e.item, 0, 31));
            r.Set(le ? L::time_le : L::time, e.time);
            // The channel field depends on the kind: for channel 3 an event (kind 4) sends the bit
            // 8, a setup change (kind 2) sends the number 3, and other kinds send 0. A setup
            // change without a camera therefore looks the same as one on camera 0.
            const std::uint32_t camera =
                kind == 2 && e.channel >= 0 ? static_cast<std::uint32_t>(e.channel) : 0u;
            r.Set(le ? L::channel_le : L::channel, kind == 4 ? channelBits : camera);
            if (!e.itemData.empty())
                std::memcpy(r.Data() + 40, e.itemData.data(),
                            std::min<std::size_t>(e.itemData.size(), L::kSize - 40));
            r.SetText(L::short_text, e.user.c_str());
            if (e.setText.empty())
                r.SetText(L::text, e.text.c_str());
            else
                r.SetText(L::set_text, e.setText.c_str());
            Append(out, r.Data(), r.Size());
        }
        // Counts entries within this answer from 0, so an entry's number is its place in the list.
        ++seq;
    }
    return out;
}

std::vector<std::uint8_t> CSimStore::StatusAnswer(std::uint32_t now, bool withDisks) const {
    using S = StatusInfoRecord;
    S r;
    std::uint32_t mask = 0;
    {
        // The lock ends with this block because SizeKB below takes the same mutex through Spans
        // and would deadlock if it were still held.
        std::lock_guard<std::mutex> g(m_m);
        for (int c = 0; c < static_cast<int>(m_openSince.size()); ++c)
            if (m_openSince[c]) mask |= 1u << c;
    }
    constexpr std::uint32_t kCapacityMB = 2000000;
    // Counts all recorded time of the 16 channels from 0 to now, turned from KB into MB.
    const std::uint32_t usedMB = SizeKB(0xFFFF, 0, now, now) / 1024;
    r.Set(S::record_mask, mask);
    r.Set(S::record_kind, 0);
    r.Set(S::capacity_mb, kCapacityMB);
    // Stops at 0 once the used space reaches the capacity; the unsigned subtraction would wrap
    // otherwise.
    r.Set(S::second_mb, usedMB >= kCapacityMB ? 0 : kCapacityMB - usedMB);
    for (int d = 0; d < S::kDisks; ++d) {
        r.Set(S::disk_present, d, 1);
        r.Set(S::disk_temperature, d, static_cast<std::uint8_t>(d == 3 ? 0 : 35 + d));
        r.Set(S::disk_state, d, static_cast<std::uint8_t>(d == 2 ? 1 : 2));
    }
    // The recorders of model types 5 and 7 (products 11 and 12) report two extra disks.
    if (m_config.family == FamilyFromProductNumber(11) || m_config.family == FamilyFromProductNumber(12)) {
        // Placed straight into the record at byte 28, after the disk loop has run, so a later
        // write to the same bytes would undo it.
        const std::uint8_t extra[12] = {1, 1, 0, 0, 33, 0, 0, 0, 2, 1, 0, 0};
        std::memcpy(r.Data() + 28, extra, sizeof extra);
    }
    for (int c = 0; c < static_cast<int>(m_openSince.size()); ++c) {
        const bool rec = mask & (1u << c);
        // The families use different codes: MF_N2150 sends 0 for a recording channel and 6 for an
        // idle one, the others 1 and 0.
        const int state = m_config.family == MF_N2150 ? (rec ? 0 : 6) : (rec ? 1 : 0);
        r.Set(S::channel_state, c, static_cast<std::uint8_t>(state));
    }
    // The short form is the same record cut at kShortSize, so everything set beyond that point is
    // simply not sent.
    std::vector<std::uint8_t> out(r.Data(), r.Data() + (withDisks ? r.Size() : S::kShortSize));
    return out;
}
