// The local search window over many downloaded sets, each against plain reads of the same files in the
// same run (the page cache warm for both):
// - the scan to play start over 10,000 K7000 sets against opening each set's index and data and reading
//   the data file's tag and the index's header, trailer and summary (target at most 2x);
// - the calendar's year index over the same folder, and over a folder of N2150 sets with range records
//   beside them (the days are marked by those records), against the same reads (each range area read
//   once) (target at most 2x);
// - the event list's filter change at 1,600,000 rows (about 533,000 of the filter's kind), against
//   filling the list with the same texts alone (printed, target at most 3x: the texts are formatted).
// Each figure is the best of its runs: the machine is shared and slow runs are interference.
// Usage: bench_localsearch [sets] [n2150 sets]
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchRow.h"
#include "backup/BackupWriter.h"
#include "backup/LocalCalendarDlg.h"
#include "backup/LocalEventListDlg.h"
#include "backup/LocalScan.h"
#include "backup/LocalTimeLineDlg.h"
#include "backup/RecordingFileSet.h"
#include "backup/WriterHost.h"
#include "playback/CalendarMath.h"
#include "platform/base/ByteOrder.h"
#include "platform/sys/File.h"
#include "platform/ui/ListCtrl.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "records/ProtocolHeader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Best(const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) best = std::min(best, Seconds(f));
    return best;
}

template <class T>
void Keep(const T& t) {
    asm volatile("" : : "g"(&t) : "memory");
}

struct BenchWriterHost : IBackupWriterHost {
    explicit BenchWriterHost(fs::path r) : root(std::move(r)) {}
    void PostTransfer(UINT, WPARAM, LPARAM) override {}
    fs::path SaveRoot() const override { return root; }
    void OnWriteFailure(int, const std::string& folder, const std::string& error) override {
        std::fprintf(stderr, "write failure: %s %s\n", folder.c_str(), error.c_str());
    }
    std::array<int, 3> TransferFormat(int) const override { return {}; }
    fs::path root;
};

// A newer transfer item as the connection queues it: the header in host order, kind, length, payload.
std::vector<BYTE> BenchItem(std::uint32_t kind, const std::vector<BYTE>& payload) {
    const ProtocolHeader h = ProtocolHeader::Make(cmd::TRANS_ON_DATA);
    const std::uint32_t words[2] = {kind, static_cast<std::uint32_t>(payload.size())};
    std::vector<BYTE> b(ProtocolHeader::kSize + sizeof words + payload.size());
    std::memcpy(b.data(), h.w, ProtocolHeader::kSize);
    std::memcpy(b.data() + ProtocolHeader::kSize, words, sizeof words);
    std::memcpy(b.data() + ProtocolHeader::kSize + sizeof words, payload.data(), payload.size());
    return b;
}

// N2150's range records of a set: eight channels' ranges over the set's seconds (reaching before and
// after them, so the writer clips them to the part) and two outside it (dropped), kinds 0-2.
std::vector<BYTE> BenchRanges(DWORD base) {
    std::vector<BYTE> b;
    auto add = [&](int channel, int kind, DWORD start, DWORD end) {
        BYTE r[fileset::kRangeRecordSize] = {static_cast<BYTE>(channel), static_cast<BYTE>(kind)};
        bo::WriteBE32(r + 4, start);
        bo::WriteBE32(r + 8, end);
        b.insert(b.end(), r, r + sizeof r);
    };
    for (int c = 0; c < 8; ++c)
        add(c, c % 3, base - 30 + static_cast<DWORD>(c), base + 1 + static_cast<DWORD>(c));
    add(8, 1, base - 600, base - 300);
    add(9, 2, base + 300, base + 600);
    return b;
}

// One set of two segments of three frames each (a minute apart; one segment for a model that keeps one
// a part), on channel 0 with a Motion event; N2150 sets with their range records.
bool BenchWriteSet(BenchWriterHost& host, int family, const std::string& name, DWORD base) {
    const BackupModel& m = *FindBackupModel(family);
    auto w = std::make_unique<CBackupWriter>(host, 0, family, 10, name);
    if (!w->Start()) return false;
    const DWORD segments = m.segmentSlots == 1 ? 1 : 2;
    for (DWORD seg = 1; seg <= segments; ++seg)
        for (DWORD i = 0; i < 3; ++i) {
            std::vector<BYTE> b(fileset::kFrameHeaderSize + 64, 0);
            PutWord(m, b.data(), 16, fileset::kVideoMarker);
            PutWord(m, b.data(), 24, base + (seg - 1) * 60 + i);
            PutWord(m, b.data(), 40, seg);
            b[50] = 2;
            w->Queue(BenchItem(m.kinds == PacketKinds::VideoIsOne ? 1 : 0, b));
        }
    if (m.rangeArea) w->Queue(BenchItem(2, BenchRanges(base)));
    w->SetStop();
    while (w->ThreadId() != 0) QApplication::processEvents();
    w->DestroyWindow();
    return true;
}

// The plain reads: each set's data tag, and its index's header, trailer and summary; `rangeArea` also
// reads the range area once.
long long PlainReads(const fs::path& folder, bool rangeArea) {
    long long bytes = 0;
    std::vector<BYTE> area(rangeArea ? fileset::kRangeTrailerAt - fileset::kRangeAreaAt : 0);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".idx") continue;
        fs::path vid = p;
        vid.replace_extension(".vid");
        const FileHandle v = FileOpen(vid, FileMode::Read);
        if (v == kNoFile) continue;
        BYTE tag[16];
        if (FileReadAt(v, tag, sizeof tag, 0)) bytes += sizeof tag;
        FileClose(v);
        const FileHandle f = FileOpen(p, FileMode::Read);
        if (f == kNoFile) continue;
        std::uint64_t size = 0;
        BYTE h[64], s[128], t[64];
        if (FileSize(f, size) && size >= 64 && FileReadAt(f, h, sizeof h, 0) &&
            FileReadAt(f, s, sizeof s, 64) && FileReadAt(f, t, sizeof t, size - 64))
            bytes += 256;
        if (rangeArea && FileReadAt(f, area.data(), area.size(), fileset::kRangeAreaAt))
            bytes += static_cast<long long>(area.size());
        FileClose(f);
    }
    return bytes;
}

void BenchScanAndCalendar(const fs::path& root, int family, int sets, const char* what) {
    BenchWriterHost host(root);
    const DWORD first = static_cast<DWORD>(CalendarSeconds({2014, 2, 0, 0, 0, 0}));
    const auto t0 = std::chrono::steady_clock::now();
    // An hour apart: the sets cover some four hundred days of two years.
    for (int i = 0; i < sets; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%05d", i);
        if (!BenchWriteSet(host, family, name, first + 3600u * static_cast<DWORD>(i))) {
            std::fprintf(stderr, "could not write set %d\n", i);
            return;
        }
    }
    const double wrote = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const fs::path folder = LocalFolder(root, family);
    std::printf("%s: %d sets written in %.1f s\n", what, sets, wrote);
    const bool range = family == MF_N2150;
    Keep(PlainReads(folder, range));  // warms the page cache for both sides
    const double plain = Best([&] { Keep(PlainReads(folder, range)); });
    const DWORD t =
        first + 3600u * static_cast<DWORD>(sets / 2) + 61;  // inside a middle set's second segment
    std::size_t entries = 0;
    if (!range) {
        const double scan = Best([&] {
            const PlayList l = BuildLocalPlayList(root, family, false, t, 0);
            entries = l.entries.size();
            Keep(l);
        });
        std::printf("%s scan to play start: %.1f ms (%zu entries), plain reads %.1f ms\n", what, scan * 1e3,
                    entries, plain * 1e3);
        std::string row = std::string(what) + " scan to play start";
        bench::Row(row.c_str(), scan * 1e3, plain * 1e3, "ms", bench::Want::AtMost, 2);
    }
    int marked = 0;
    const double calendar = Best([&] {
        const LocalCalendarSource source = ReadLocalCalendarSource(root, family);
        const LocalYearIndex year = BuildLocalYearIndex(source, 2014);
        marked = 0;
        for (int m = 0; m < 12; ++m)
            for (int d = 0; d < 31; ++d) marked += year.lists[m][d].empty() ? 0 : 1;
        Keep(year);
    });
    std::printf("%s calendar year index: %.1f ms (%d days marked), plain reads %.1f ms\n", what,
                calendar * 1e3, marked, plain * 1e3);
    std::string row = std::string(what) + " calendar update";
    bench::Row(row.c_str(), calendar * 1e3, plain * 1e3, "ms", bench::Want::AtMost, 2);
}

class BenchListHost : public CDialog {};

void BenchEventFilter() {
    EventRows rows;
    const DWORD base = static_cast<DWORD>(CalendarSeconds({2016, 0, 0, 0, 0, 0}));
    const DWORD kinds[3] = {1, 2, 4};
    for (int i = 0; i < kEventListMaxRows; ++i) {
        EventRow r;
        r.kind = kinds[i % 3];
        r.start = base + 10u * static_cast<DWORD>(i);
        r.end = r.start + 5;
        if (!AppendEventRow(rows, r)) break;
    }
    BenchListHost host;
    host.Create(100);
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(2, 26, 401, 392), &host, 914);
    const int model = MF_K7000, type = LocalTimeLineModelType(model);
    const EventListColumns cols = LocalEventListColumns(model);
    // The reference: the filter's texts made beforehand, newest first, then the list filled with them.
    std::vector<CString> starts, ends;
    for (auto it = rows.rows.rbegin(); it != rows.rows.rend(); ++it)
        if (it->kind == 2) {
            starts.push_back(FormatEventTime(it->start, 0));
            ends.push_back(FormatEventTime(it->end, 0));
        }
    const double bare = Best([&] {
        list.DeleteAllItems();
        while (list.GetColumnCount() > 0) list.DeleteColumn(0);
        for (int c = 0; c < cols.count; ++c) list.InsertColumn(c, "", LVCFMT_LEFT, cols.width[c]);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            list.InsertItem(static_cast<int>(i), starts[i]);
            list.SetItemText(static_cast<int>(i), 1, ends[i]);
        }
    });
    const double ours = Best([&] { FillEventListCtrl(list, rows, 2, type, cols, 0, true); });
    std::printf("event filter change: %d rows listed of %zu, %.1f ms; the same texts alone %.1f ms\n",
                list.GetItemCount(), rows.rows.size(), ours * 1e3, bare * 1e3);
    bench::Row("local event list filter change at 1,600,000 rows", ours * 1e3, bare * 1e3, "ms",
               bench::Want::AtMost, 3);
    list.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int sets = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int n2150 = argc > 2 ? std::atoi(argv[2]) : 1000;
    char tmpl[] = "/tmp/bench_localsearch_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 1;
    const fs::path root(dir);
    BenchScanAndCalendar(root, MF_K7000, sets, "K7000");
    if (n2150 > 0) BenchScanAndCalendar(root, MF_N2150, n2150, "N2150");
    BenchEventFilter();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
