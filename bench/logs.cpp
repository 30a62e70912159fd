// The remote log's All page opened in a real remote panel offscreen (the answer loaded, the newest-first
// row map, the column texts, the list filled) on a full 256-byte answer (16,588,800 bytes, 64,800
// records) and on a 100,000-record short log, each against reading the same bytes from a file alone
// into new memory (target under 3x); and printing 10,000 rows to PDF as two jobs of a 5,000-row page
// against a bare QPdfWriter and QPainter loop drawing the same cells and texts (target at most 1.3x).
// Each figure is the best of its runs: the machine is shared and slow runs are interference.
#include <stdlib.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchRow.h"
#include "logs/LogPrint.h"
#include "logs/RemoteLogListDlg.h"
#include "logs/ShortLogDlg.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/File.h"
#include "records/ModelFamily.h"

namespace {

// Builds two synthetic logs in memory, then times how fast a real panel page opens on each and how
// fast the first one prints. BenchPanel joins a stub host to the real panel and feeds it by
// copying an answer straight into the panel's buffer, so no request has to be served. Seconds
// times each piece of work, and the callers keep the smallest result. The page left open by the
// last timed opening is the one printed, so opening has to come before printing. The references
// read the same bytes back from a temporary file, or draw ready-made layouts.
constexpr int kFullAnswer = 16588800, kFullRecords = kFullAnswer / 256, kShortRecords = 100000;
constexpr int kPrintRuns = 3;
// Not constant because main changes it for the "open" and "print" arguments; it sets the runs of
// both Open and ReadAlone, while printing has its own count.
int kRuns = 5;

// Stands in for the program around the panel: most calls do nothing or return defaults, and
// requests are accepted without being sent. Only the connection details and the log cache hold
// state.
struct BenchLogHost : IRemotePanelHost {
    PanelConnInfo info;
    std::vector<std::vector<BYTE>> cache256, cache96;
    explicit BenchLogHost(int product) {
        info.present = true;
        info.family = MF_K7000;
        info.productNumber = product;
        info.major = 1;
        info.minor = 2;
        info.channels = 16;
        info.archiveLog = true;
    }
    PanelConnInfo ConnInfo() const override { return info; }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    void ClearPlayOrigin() override {}
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel*, const PanelRequest&, unsigned) override { return true; }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    // Printed rather than shown, so a message cannot block a run that has nobody to dismiss it.
    void ShowMessage(CWnd*, const CString& text) override { std::printf("box: %s\n", text.c_str()); }
    void PostErrorNotice(int) override {}
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin&, int, int) override {}
    void SetEventWords(DWORD, DWORD) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
    // Size 96 selects the short-record cache and every other size selects the 256-byte one;
    // LogCache must use the same test or a page would get back the wrong records.
    void SaveLogCache(int size, const std::vector<std::vector<BYTE>>& b) override {
        (size == 96 ? cache96 : cache256) = b;
    }
    std::vector<std::vector<BYTE>> LogCache(int size) const override {
        return size == 96 ? cache96 : cache256;
    }
};

// 64,800 records as the recorder sends them, the four kinds the All page lists in turn, each with a
// full-width text.
std::vector<BYTE> FullAnswer() {
    std::vector<BYTE> a(kFullAnswer, 0);
    // The pair of words that select a record's kind, taken by i % 4, so record 5 gets 0x10 and
    // 0x02.
    const std::uint32_t kinds[4][2] = {{0x01, 0x01}, {0x10, 0x02}, {0x04, 1u << 13}, {0x10, 0x08}};
    for (int i = 0; i < kFullRecords; ++i) {
        BYTE* r = a.data() + static_cast<std::size_t>(i) * 256;
        // Six big-endian words fill bytes 0 to 23. The first counts from 1 and the fifth rises by
        // one a record, so neither repeats within the answer.
        const std::uint32_t w[6] = {
            static_cast<std::uint32_t>(i + 1),           256, kinds[i % 4][0], kinds[i % 4][1],
            1236262029u + static_cast<std::uint32_t>(i), 0x5u};
        for (int k = 0; k < 6; ++k) bo::WriteBE32(r + 4 * k, w[k]);
        // The short text has bytes 24 to 151 to itself; snprintf is bounded to those 128 and ends
        // it with a zero.
        std::snprintf(reinterpret_cast<char*>(r + 24), 128, "short text %d", i);
        // Covers bytes 152 to 254. Byte 255 keeps the zero from the buffer's construction, which
        // ends the text inside its own record.
        std::memset(r + 152, 'x', 103);
    }
    return a;
}

// 100,000 short records: the five types in turn, an operator and a remote address.
std::vector<BYTE> ShortAnswer() {
    // The zero fill matters: the bytes after each field that is not written to the end of the
    // record stay zero.
    std::vector<BYTE> a(static_cast<std::size_t>(kShortRecords) * 96, 0);
    for (int i = 0; i < kShortRecords; ++i) {
        BYTE* r = a.data() + static_cast<std::size_t>(i) * 96;
        // The fields cycle at different lengths, so neighbouring records differ: record 7 gets 2,
        // then the time word, then 3 and 8.
        bo::WriteBE32(r, static_cast<std::uint32_t>(i % 5));
        bo::WriteBE32(r + 4, 1236262029u + static_cast<std::uint32_t>(i));
        bo::WriteBE32(r + 8, static_cast<std::uint32_t>(i % 4));
        bo::WriteBE32(r + 12, static_cast<std::uint32_t>(i % 16 + 1));
        // The last byte wraps at 256, so record 300 has the address 192.168.1.44.
        const BYTE ip[4] = {192, 168, 1, static_cast<BYTE>(i)};
        std::memcpy(r + 16, ip, 4);
        // Copies the eight letters without a terminator; the zero that follows them comes from the
        // buffer.
        std::memcpy(r + 20, "operator", 8);
    }
    return a;
}

// Gives the short log's page the signature that RegisterPanelPage takes; the page arguments are
// not needed.
CPanelPage* BenchShortAll(CRemotePanelDlg& panel, const PanelPageArgs&) {
    return CShortLogDlg::Make(panel, LogPageKind::All);
}

// Handles waiting events, then sends what is still posted; the null receiver and type 0 mean for
// any object and of any type.
void Pump() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, 0);
}

// Empty assembly that takes the value's address and claims to touch memory, so the optimiser
// cannot drop the work that produced the value.
template <class T>
void benchmark_keep(const T& t) {
    asm volatile("" : : "g"(&t) : "memory");
}

// Wall time on a clock that never steps back. Whatever f creates and destroys inside itself is
// counted too.
double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One panel with its log page registered, for one kind of log. The host is declared before the
// panel because the panel is given its address, and so it also outlives the panel.
struct BenchPanel {
    BenchLogHost host;
    CRemotePanelDlg panel;
    bool ok = false;
    BenchPanel(int product, bool shortLog) : host(product), panel(0, &host) {
        // These two pages are registered as null, so the panel has no factory for them.
        for (PanelPage s : {PanelPage::SetupDetail, PanelPage::ScheduleDetail}) RegisterPanelPage(s, nullptr);
        // Registered before Create, so the factory is in place when the panel comes up. It is the
        // choice made here that decides which class the casts in main may use.
        RegisterPanelPage(PanelPage::LogAll,
                          shortLog ? &BenchShortAll : &CRemoteLogListDlg::Make<LogPageKind::All>);
        panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        ok = panel.Create(IDD_REMOTE_PANEL, nullptr);
        Pump();
    }
    // The window goes first, then the registration, so the page's factory stays registered while
    // the panel is torn down.
    ~BenchPanel() {
        if (panel.IsWindow()) panel.DestroyWindow();
        RegisterPanelPage(PanelPage::LogAll, nullptr);
    }
    void Close() {
        if (CPanelPage* p = panel.Page(PanelPage::LogAll)) p->DestroyWindow();
        // The panel may still list the page after its window is destroyed, so events are pumped
        // until it is gone. The limit of 100 keeps a page that never leaves from hanging the run.
        for (int i = 0; i < 100 && panel.Page(PanelPage::LogAll); ++i) Pump();
    }
    // The best time of opening the page on `answer`, and the rows it listed.
    double Open(const std::vector<BYTE>& answer, int* rows, CSkinListCtrl* (*list)(CPanelPage*)) {
        double best = 1e9;
        for (int run = 0; run < kRuns; ++run) {
            Close();
            std::memcpy(panel.m_pAnswer.data(), answer.data(), answer.size());
            // Tells the panel how much of its buffer belongs to this answer.
            panel.m_nAnswerLen = static_cast<int>(answer.size());
            best = std::min(best, Seconds([&] { panel.OpenPage(PanelPage::LogAll); }));
            *rows = list(panel.Page(PanelPage::LogAll))->GetItemCount();
        }
        return best;
    }
};

// The same bytes read from a file into new memory.
double ReadAlone(const std::filesystem::path& file, std::size_t size) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run)
        best = std::min(best, Seconds([&] {
                            // Allocated inside the timing, so the reference also pays for new,
                            // zeroed memory and for freeing it.
                            std::vector<BYTE> buf(size);
                            const FileHandle h = FileOpen(file, FileMode::Read);
                            // A failed or incomplete read would give a falsely short time, so the
                            // run stops.
                            if (h == kNoFile || !FileReadAt(h, buf.data(), buf.size(), 0)) std::abort();
                            FileClose(h);
                        }));
    return best;
}

std::filesystem::path WriteFile(const std::filesystem::path& dir, const char* name,
                                const std::vector<BYTE>& b) {
    // The directory is fresh from mkdtemp, so CreateNew meets no older file of that name.
    const std::filesystem::path p = dir / name;
    const FileHandle h = FileOpen(p, FileMode::CreateNew);
    if (h == kNoFile || !FileWriteAt(h, b.data(), b.size(), 0)) std::abort();
    FileClose(h);
    return p;
}

// The bare reference: the pages' title boxes, cells and footers drawn straight on a QPdfWriter at the
// printer's resolution, with the job's pen and fonts, from layouts made beforehand.
void DrawBare(const std::string& path, const std::vector<LogPrintPageLayout>& pages, int dpi) {
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setResolution(dpi);
    // Declared after the writer, so it is destroyed first and ends the painting while the writer
    // still exists. Finishing the PDF therefore falls inside the caller's timing.
    QPainter p(&pdf);
    // Layouts are in 1/1440 inch. At 1200 dpi s is 0.833, so 1440 units become 1200 pixels.
    const double s = dpi / 1440.0;
    // Layout y values grow upwards and the painter's grow downwards, hence the negated top and top
    // minus bottom as the height. At 1200 dpi a top of -1440 and a bottom of -1740 give y 1200 and
    // height 250.
    const auto map = [s](const RECT& r) {
        return QRectF(r.left * s, -r.top * s, (r.right - r.left) * s, (r.top - r.bottom) * s);
    };
    QFont title(kRemoteLogPrintFrame.titleFace), row(kRemoteLogPrintFrame.rowFace);
    // 400 units are 20 points and the rows' 200 are 10 points; at 1200 dpi that is 333 and 166
    // pixels after truncation.
    title.setPixelSize(static_cast<int>(400 * s));
    title.setBold(true);
    row.setPixelSize(static_cast<int>(200 * s));
    p.setPen(QPen(Qt::black, 5 * s));
    p.setBrush(Qt::white);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The writer starts on its first page, so a new one is begun only from the second layout
        // on; otherwise the PDF would open with a blank page.
        if (i > 0) pdf.newPage();
        const LogPrintPageLayout& l = pages[i];
        p.setFont(title);
        p.drawRect(map(l.titleBox));
        p.drawText(map(l.titleBox), flags, QString::fromLatin1(l.title.c_str()));
        p.setFont(row);
        for (const LogPrintCell& c : l.cells) {
            p.drawRect(map(c.rect));
            // An empty cell still gets its box, but no text call.
            if (!c.text.IsEmpty()) p.drawText(map(c.rect), flags, QString::fromLatin1(c.text.c_str()));
        }
        p.drawText(map(l.footerBox), flags, QString::fromLatin1(l.footer.c_str()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed. A value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "open": the 256-byte page's opening alone, for profiling.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "open") kRuns = 40;
    // Cuts the opening and reading runs to one; the printing runs stay at kPrintRuns.
    if (only == "print") kRuns = 1;
    // A writable array, because mkdtemp replaces the six X characters in place.
    char tmpl[] = "/tmp/bench_logs_XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);

    // The 256-byte log, model type 1.
    const std::vector<BYTE> full = FullAnswer();
    const std::filesystem::path fullFile = WriteFile(dir, "full.bin", full);
    int allRows = 0, shortRows = 0;
    double openAll = 0, openShort = 0, printOurs = 1e9, printBare = 1e9;
    {
        // Lives in its own block so that it is gone before the short log's panel is made: its
        // destructor clears the LogAll registration, which would otherwise wipe out the second
        // panel's.
        BenchPanel b(1, false);
        if (!b.ok) return 1;
        openAll =
            b.Open(full, &allRows, [](CPanelPage* p) { return &static_cast<CRemoteLogListDlg*>(p)->List(); });

        // Two jobs of the 5,000-row page, into PDF files as the default printer.
        if (only == "open") {
            // Times the stages separately without the page: loading, grouping into blocks, then
            // column texts. The later two work on the table that the last load left in r, so the
            // order matters.
            LogLoadInput in;
            in.connected = true;
            in.answer = full.data();
            in.answerLen = kFullAnswer;
            LogLoadResult r;
            for (int k = 0; k < 3; ++k)
                std::printf("load %.4f\n", Seconds([&] { r = LoadLogRecords(1, in); }));
            for (int k = 0; k < 3; ++k)
                std::printf("blocks %.4f\n", Seconds([&] { benchmark_keep(LogBlocksOf(r.table)); }));
            for (int k = 0; k < 3; ++k)
                std::printf("texts %.4f\n", Seconds([&] {
                                for (const RemoteLogRecord& x : r.table)
                                    benchmark_keep(GetLogColumnTexts(1, x, 0));
                            }));
            // Gives the cost of merely writing a buffer of this size, for comparison with the
            // stages above.
            std::printf("memset %.4f\n",
                        Seconds([&] { std::memset(b.panel.m_pAnswer.data(), 0, kFullAnswer); }));
            return 0;
        }
        // Still open from the last run of Open, and of this class because the panel was made with
        // shortLog false.
        auto* all = static_cast<CRemoteLogListDlg*>(b.panel.Page(PanelPage::LogAll));
        const std::vector<LogPrintRow> rows = all->PrintRows();
        const std::string ours = (dir / "ours.pdf").string(), bare = (dir / "bare.pdf").string();
        CPrintDialog::SetPdfOutputForDefaultPrinter(ours.c_str());
        for (int run = 0; run < kPrintRuns; ++run)
            printOurs = std::min(printOurs, Seconds([&] {
                                     // Both jobs are inside one timing, so 5,000 rows a job make
                                     // the 10,000 of the reported figure.
                                     for (int job = 0; job < 2; ++job) all->OnPrint();
                                 }));
        CPrintDialog::SetPdfOutputForDefaultPrinter("");
        // Checked before the comparison, since the time of a failed print would mean nothing.
        if (all->LastPrint() != LogPrintResult::Printed) {
            std::printf("the page's print failed\n");
            return 1;
        }
        const CString title = LoadResString(LogPageRowOf(LogPageKind::All).titleId);
        std::vector<LogPrintPageLayout> pages;
        // Page numbers start at 1. The layouts are made outside the timing, so the bare figure
        // holds drawing and PDF writing alone.
        for (int page = 1; page <= LogPrintPageCount(static_cast<int>(rows.size())); ++page)
            pages.push_back(ComputeLogPrintPage(kRemoteLogPrintFrame, title, rows, page));
        const int dpi = QPrinter(QPrinter::HighResolution).resolution();
        for (int run = 0; run < kPrintRuns; ++run)
            printBare = std::min(printBare, Seconds([&] {
                                     for (int job = 0; job < 2; ++job) DrawBare(bare, pages, dpi);
                                 }));
        std::error_code ec;
        // With an error code, file_size returns the largest possible value on failure instead of
        // throwing, so a missing file shows as a huge byte count.
        std::printf(
            "printed %zu rows a job on %zu pages at %d dpi: ours %.3f s (%ju bytes), bare %.3f s (%ju "
            "bytes)\n",
            rows.size(), pages.size(), dpi, printOurs,
            static_cast<std::uintmax_t>(std::filesystem::file_size(ours, ec)), printBare,
            static_cast<std::uintmax_t>(std::filesystem::file_size(bare, ec)));
    }
    const double readFull = ReadAlone(fullFile, full.size());

    // The short log, model type 6.
    const std::vector<BYTE> shortLog = ShortAnswer();
    const std::filesystem::path shortFile = WriteFile(dir, "short.bin", shortLog);
    {
        BenchPanel b(20, true);
        if (!b.ok) return 1;
        openShort = b.Open(shortLog, &shortRows,
                           [](CPanelPage* p) { return &static_cast<CShortLogDlg*>(p)->List(); });
    }
    const double readShort = ReadAlone(shortFile, shortLog.size());

    std::printf("All page on 64,800 records: %d rows in %.4f s, the file read alone %.4f s\n", allRows,
                openAll, readFull);
    std::printf("Short log page on 100,000 records: %d rows in %.4f s, the file read alone %.4f s\n",
                shortRows, openShort, readShort);
    // Both times go from seconds to milliseconds, which leaves the ratio unchanged.
    bench::Row("Log All page opened on a full 256-byte answer vs reading it from a file", openAll * 1e3,
               readFull * 1e3, "ms", bench::Want::AtMost, 3);
    bench::Row("Log All page opened on a 100,000-record short log vs reading it from a file", openShort * 1e3,
               readShort * 1e3, "ms", bench::Want::AtMost, 3);
    bench::Row("Log printing 10,000 rows to PDF vs bare QPdfWriter", printOurs, printBare, "s",
               bench::Want::AtMost, 1.3);
    std::error_code ec;
    // The error code keeps a failed clean-up from throwing after the results are out.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
