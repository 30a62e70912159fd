// The remote event list at the panel buffer's maximum, 691,200 event records (16,588,800 bytes):
// - WM_EVENT_INFO_RESULT to the list shown with its first rows painted, against a plain loop that
//   formats the texts of the same rows (target at most 3x);
// - the answer's arrival in 1,400-byte fragments through a logged-in connection, from the request to
//   the panel's WM_EVENT_INFO_RESULT, against a plain blocking socket that reads the same messages,
//   each header and then its payload (target at least 0.8x of its rate).
// Each figure is the best of its runs: the machine is shared and slow runs are interference.
// Usage: bench_eventlist [list | arrival]   (one part alone; default both)
#include <stdlib.h>
#include <sys/socket.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchRow.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "platform/base/ByteOrder.h"
#include "platform/net/Socket.h"
#include "playback/CalendarMath.h"
#include "playback/EventListDlg.h"
#include "playback/RemotePanelDlg.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/CommandCodes.h"
#include "records/ModelFamily.h"
#include "sim/SimRecorder.h"

namespace {

constexpr int kRecords = IRemotePanel::kAnswerSize / 24;  // 691,200
constexpr int kFragment = 1400;
constexpr int kRuns = 3, kArrivalRuns = 5;

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class T>
void Keep(const T& t) {
    asm volatile("" : : "g"(&t) : "memory");
}

// The answer: kinds Alarm, Motion, Audio in turn, ten seconds apart, one or two channels each.
std::vector<BYTE> EventRecords() {
    std::vector<BYTE> out(static_cast<std::size_t>(kRecords) * 24, 0);
    const DWORD base = static_cast<DWORD>(CalendarSeconds({2016, 0, 0, 0, 0, 0}));
    const BYTE kinds[3] = {1, 2, 4};
    for (int i = 0; i < kRecords; ++i) {
        BYTE* r = out.data() + static_cast<std::size_t>(i) * 24;
        bo::WriteBE32(r, (1u << (i % 16)) | (i % 5 == 0 ? 0x8000u : 0u));
        r[4] = kinds[i % 3];
        bo::WriteBE32(r + 8, static_cast<DWORD>(i));
        bo::WriteBE32(r + 16, base + 10u * static_cast<DWORD>(i));
        bo::WriteBE32(r + 20, base + 10u * static_cast<DWORD>(i) + 5);
    }
    return out;
}

// The messages on the wire: 1,400-byte EVENT_INFO_ACK fragments, the last marked.
std::vector<BYTE> AnswerStream(const std::vector<BYTE>& records) {
    std::vector<BYTE> out;
    out.reserve(records.size() + (records.size() / kFragment + 1) * ProtocolHeader::kSize);
    for (std::size_t at = 0; at < records.size(); at += kFragment) {
        const std::size_t n = std::min<std::size_t>(kFragment, records.size() - at);
        ProtocolHeader h = ProtocolHeader::Make(cmd::EVENT_INFO_ACK, static_cast<int>(n));
        h.SetLastFragment(at + n == records.size());
        BYTE raw[ProtocolHeader::kSize];
        h.ToWire(raw);
        out.insert(out.end(), raw, raw + sizeof raw);
        out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(at),
                   records.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return out;
}

// ---- the list ----------------------------------------------------------------------------------------

struct BenchPanelHost : IRemotePanelHost {
    PanelConnInfo ConnInfo() const override {
        PanelConnInfo i;
        i.present = true;
        i.family = MF_K7000;
        i.major = 1;
        i.minor = 2;
        i.channels = 16;
        return i;
    }
    PlayOrigin GetPlayOrigin() const override { return {}; }
    void ClearPlayOrigin() override {}
    ConnSearchState::OriginAnswers OriginAnswers() const override { return {}; }
    bool SendRequest(const IRemotePanel*, const PanelRequest&, unsigned) override { return true; }
    bool OriginStaysOnClose() const override { return true; }
    void SetRemotePlayMask(DWORD) override {}
    void RegisterWindow(PostTarget, HWND) override {}
    void UnregisterWindow(HWND) override {}
    void ShowMessage(CWnd*, const CString&) override {}
    PanelScreens PlayScreens() const override { return {}; }
    void SetPlayOrigin(const PlayOrigin&, int, int) override {}
    void SetEventWords(DWORD, DWORD) override {}
    void PostErrorNotice(int) override {}
    int DateFormat() const override { return 0; }
    bool ArchivePasswordMatches(const char*) const override { return false; }
    void SaveExtendedLog(const std::vector<std::vector<BYTE>>&) override {}
};

void BenchList(const std::vector<BYTE>& records) {
    BenchPanelHost host;
    CRemotePanelDlg panel(0, &host);
    RegisterPanelPage(PanelPage::SearchEventList, &CEventListDlg::Make);
    panel.SetDialogStyle(WS_POPUP | WS_VISIBLE);
    if (!panel.Create(IDD_REMOTE_PANEL, nullptr)) {
        std::fprintf(stderr, "no panel\n");
        return;
    }
    panel.ShowWindow(SW_SHOW);
    panel.SelectMenu(PanelMenu::Search);
    QApplication::processEvents();
    const bool fromMenu = panel.MenuPage(PanelMenu::Search) != nullptr;

    double ours = 1e9;
    int shown = 0, inked = 0;
    for (int run = 0; run < kRuns; ++run) {
        if (CPanelPage* old = panel.Page(PanelPage::SearchEventList)) old->DestroyWindow();
        QApplication::processEvents();
        panel.SetDayRecords24(records.data(), kRecords);
        panel.SetDayCount(kRecords);
        const auto t0 = std::chrono::steady_clock::now();
        if (fromMenu)
            panel.SendMessage(WM_EVENT_INFO_RESULT, 0, 0);
        else
            panel.OpenPage(PanelPage::SearchEventList);
        auto* page = dynamic_cast<CEventListDlg*>(panel.Page(PanelPage::SearchEventList));
        if (!page) {
            std::fprintf(stderr, "the event list did not open\n");
            return;
        }
        // The list painted as it shows: its first rows.
        const QImage img = page->List().GetWidget()->grab().toImage();
        ours = std::min(ours, Since(t0));
        shown = page->List().GetItemCount();
        // Something of the first row's text is inked: a pixel of the text colour's family, not the
        // background's.
        inked = 0;
        const QRgb bg = img.pixel(img.width() - 2, img.height() - 2);
        for (int y = 0; y < std::min(img.height(), 16); ++y)
            for (int x = 0; x < std::min(img.width(), 170); ++x)
                if (img.pixel(x, y) != bg) ++inked;
    }
    if (!inked) std::fprintf(stderr, "the list's first row shows nothing\n");

    // The reference: the texts of the same rows (the Alarm filter's), each in its own string.
    double bare = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<CString> texts;
        texts.reserve(static_cast<std::size_t>(shown) * 3);
        for (int i = 0; i < kRecords; ++i) {
            const BYTE* r = records.data() + static_cast<std::size_t>(i) * 24;
            if (r[4] != 1) continue;
            texts.push_back(FormatEventTime(bo::ReadBE32(r + 16), 0));
            texts.push_back(FormatEventTime(bo::ReadBE32(r + 20), 0));
            texts.push_back(EventChannelText(0, bo::ReadBE32(r)));
        }
        Keep(texts);
        bare = std::min(bare, Since(t0));
    }
    std::printf("event list at %d records: %d rows listed, shown with its first rows painted (%d inked "
                "pixels) in %.1f ms; the rows' texts alone %.1f ms\n",
                kRecords, shown, inked, ours * 1e3, bare * 1e3);
    bench::Row("remote event list shown at 691,200 records", ours * 1e3, bare * 1e3, "ms", bench::Want::AtMost,
               3);
    panel.DestroyWindow();
    RegisterPanelPage(PanelPage::SearchEventList, nullptr);
}

// ---- the arrival -------------------------------------------------------------------------------------

// What the remote panel keeps of an answer: its buffer and copies of the records handed over.
class BenchPanel : public IRemotePanel {
public:
    BenchPanel() : m_answer(static_cast<std::size_t>(kAnswerSize)) {}
    int RunModal() override { return 2; }
    void SetPresetTime(DWORD, DWORD) override {}
    BYTE* AnswerBuffer() override { return m_answer.data(); }
    int AnswerFill() const override { return m_fill; }
    void SetAnswerFill(int f) override { m_fill = f; }
    void SetMonthRecords(const BYTE*, int) override {}
    void SetDayRecords24(const BYTE* r, int n) override {
        std::lock_guard<std::mutex> g(m);
        days.assign(r, r + static_cast<std::size_t>(n) * 24);
    }
    void SetDayRecords12(const BYTE*, int) override {}
    void SetDayCount(int n) override { count = n; }
    void SetWaiting(bool) override {}
    bool HasEventListPage() const override { return false; }
    bool HasBackupEventPage() const override { return false; }
    bool OnTransferSize(DWORD) override { return false; }

    std::mutex m;
    std::vector<BYTE> days;
    std::atomic<int> count{0};

private:
    std::vector<BYTE> m_answer;
    int m_fill = 0;
};

class CountingPoster : public IWindowPoster {
public:
    void Post(PostTarget, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_EVENT_INFO_RESULT) ++results;
    }
    std::atomic<int> results{0};
};

std::vector<BYTE> RequestBytes() {
    ProtocolHeader h = ProtocolHeader::Make(cmd::EVENT_INFO_REQ, 0);
    std::vector<BYTE> out(ProtocolHeader::kSize);
    h.ToWire(out.data());
    return out;
}

bool PlainRecv(SOCKET s, BYTE* p, int n) {
    while (n > 0) {
        const ssize_t r = ::recv(s, p, static_cast<size_t>(n), MSG_WAITALL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<int>(r);
    }
    return true;
}

// A blocking socket that asks and reads the messages, each header and then its payload, until the last
// fragment; the payload bytes read.
long long PlainRead(int port, std::vector<BYTE>& into) {
    std::uint32_t lo = 0;
    SockParseIPv4("127.0.0.1", &lo);
    const SOCKET s = SockCreateTcp();
    if (SockConnect(s, lo, port, 2000) != 0) return -1;
    const auto req = RequestBytes();
    SendAll(s, req.data(), static_cast<int>(req.size()));
    long long bytes = 0;
    for (;;) {
        BYTE raw[ProtocolHeader::kSize];
        if (!PlainRecv(s, raw, sizeof raw)) break;
        const ProtocolHeader h = ProtocolHeader::FromWire(raw);
        const int n = h.PayloadSize();
        if (bytes + n > static_cast<long long>(into.size())) break;
        if (n && !PlainRecv(s, into.data() + bytes, n)) break;
        bytes += n;
        if (h.LastFragment()) break;
    }
    closesocket(s);
    return bytes;
}

void BenchArrival(const std::vector<BYTE>& records) {
    const std::vector<BYTE> stream = AnswerStream(records);
    SimConfig sc;
    sc.family = MF_K7000;
    sc.password = "pw";
    CSimRecorder rec(sc);
    // Every event request is answered with the whole stream at once, so the recorder's side costs the
    // same for both readers.
    rec.Sim().SetHandler(cmd::EVENT_INFO_REQ, [&stream](CDvrSim& sim, const SimMessage& m) {
        sim.SendRaw(m.conn, stream.data(), stream.size());
    });
    const int port = rec.Listen();

    const auto root = std::filesystem::temp_directory_path() / "bench_eventlist";
    std::filesystem::create_directories(root);
    CountingPoster poster;
    double ours = 1e9, plain = 1e9;
    long long plainBytes = 0;
    int handed = 0;
    {
        CCmsDlg dlg;
        dlg.App().Prefs().m_strSaveRoot = root.string().c_str();
        dlg.App().SetPoster(&poster);
        int slot = -1;
        if (dlg.App().Connections().ConnectSite(SiteLogin::Of("127.0.0.1", port, "admin", "pw", "e"), nullptr,
                                                &slot) != ConnectResult::Started) {
            std::fprintf(stderr, "no connection\n");
            return;
        }
        CDvrConnection* c = dlg.App().SlotConnection(slot);
        const auto t0 = std::chrono::steady_clock::now();
        while (!c || c->m_nLoginState != 2) {
            if (Since(t0) > 10) {
                std::fprintf(stderr, "no login\n");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            c = dlg.App().SlotConnection(slot);
        }
        BenchPanel panel;
        {
            CCsGuard g(c->m_csPanel);
            c->m_pRemotePanel = &panel;
        }
        std::vector<BYTE> plainInto(records.size());
        for (int run = 0; run < kArrivalRuns; ++run) {
            const int before = poster.results.load();
            ProtocolHeader h = ProtocolHeader::Make(cmd::EVENT_INFO_REQ, 0);
            const auto t1 = std::chrono::steady_clock::now();
            SendPacket(c->m_hSocket.load(), h, nullptr, 0);
            while (poster.results.load() == before) {
                if (Since(t1) > 30) {
                    std::fprintf(stderr, "no answer\n");
                    return;
                }
                // Not a spin: the wait must not take a processor from the threads it measures.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            ours = std::min(ours, Since(t1));
            handed = panel.count.load();

            const auto t2 = std::chrono::steady_clock::now();
            plainBytes = PlainRead(port, plainInto);
            plain = std::min(plain, Since(t2));
        }
        {
            std::lock_guard<std::mutex> g(panel.m);
            if (panel.days != records) std::fprintf(stderr, "the panel's records differ from the answer\n");
        }
        if (plainInto != records) std::fprintf(stderr, "the plain read's bytes differ from the answer\n");
        {
            CCsGuard g(c->m_csPanel);
            c->m_pRemotePanel = nullptr;
        }
        dlg.App().Connections().DisconnectAll();
    }
    std::filesystem::remove_all(root);
    const double mb = static_cast<double>(stream.size()) / 1e6;
    std::printf("event answer through the connection: %d records handed over, %.1f ms, %.1f MB/s\n", handed,
                ours * 1e3, mb / ours);
    std::printf("plain socket read of the same messages: %lld payload bytes, %.1f ms, %.1f MB/s\n",
                plainBytes, plain * 1e3, mb / plain);
    bench::Row("event answer arrival in 1,400-byte fragments", mb / ours, mb / plain, "MB/s",
               bench::Want::AtLeast, 0.8);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::vector<BYTE> records = EventRecords();
    // One part alone, by name, for a profile of it.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "list") BenchList(records);
    if (only.empty() || only == "arrival") BenchArrival(records);
    return 0;
}
