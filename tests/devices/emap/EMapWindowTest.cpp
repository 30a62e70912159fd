// The e-map window and its icon dialog: the tables and pure functions, then the real window offscreen
// driven by clicks (New, Add, Save, Load, direction, drag, tooltip) against hand-written file bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>

#include "devices/emap/EMapDlg.h"
#include "platform/ui/PictureBytes.h"
#include "resources/ResourceIds.h"
#include "support/ByteFixture.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace ztest;

namespace {

using EMapWindowBytes = std::vector<std::uint8_t>;

// A 2 x 2 24-bit BMP of one colour, RGB(0xC0, 0x80, 0x20), written out by hand.
EMapWindowBytes EMapWindowBmp() {
    // The size field says 70: 14 bytes of file header, 40 of info header and 16 of pixels. The
    // pixel offset 54 is the two headers together. Other tests patch this array by offset (width
    // at 18, height at 22, first pixel at 54), so its layout must not shift.
    EMapWindowBytes b = {'B', 'M', 70, 0, 0,    0,    0, 0, 0,    0,    54, 0, 0, 0,  // file header
                         40,  0,   0,  0, 2,    0,    0, 0, 2,    0,    0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
                         16,  0,   0,  0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};
    // Pixels are stored blue, green, red. Two of them take 6 bytes and BMP rows are padded to a
    // multiple of 4, hence the two zeros and 8 bytes a row.
    for (int row = 0; row < 2; ++row) b.insert(b.end(), {0x20, 0x80, 0xC0, 0x20, 0x80, 0xC0, 0, 0});
    return b;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the window is asked to open it. An existing file is replaced.
void EMapWindowWrite(const std::filesystem::path& p, const EMapWindowBytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}
// A file that cannot be opened comes back as an empty vector, which then fails the comparison with
// the expected bytes.
EMapWindowBytes EMapWindowRead(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return EMapWindowBytes(std::istreambuf_iterator<char>(in), {});
}

struct EMapWindowHost : IEMapHost {
    CString root;
    std::vector<EMapSite> sites;
    std::deque<CString> answers;  // what the file dialogs answer, in order
    // Counts every request, also one that finds no answer queued. Click() waits for it to rise,
    // and a Save that must not ask is checked by its staying the same.
    int asked = 0;
    CString SaveRoot() const override { return root; }
    std::vector<EMapSite> Sites() const override { return sites; }
    BOOL GetPrimaryMonitor(RECT& monitor, RECT& work) const override {
        monitor = CRect(0, 0, 1280, 1024);
        work = monitor;
        return TRUE;
    }
    // Answers are used up in the order they were queued. With none left the result is an empty
    // string, so an unexpected dialog cannot block a test.
    CString ChooseFile(CWnd*, BOOL, const char*, const CString&) override {
        ++asked;
        if (answers.empty()) return CString();
        CString a = answers.front();
        answers.pop_front();
        return a;
    }
    // No recorders to link.
    DWORD SlotConnGen(int) const override { return 0; }
    bool LinkState(int, DWORD, int, EMapLinkState*) const override { return false; }
    bool SendLiveRequest(int, DWORD, int) override { return false; }
    bool SendLiveStop(int, DWORD) override { return false; }
    IVideoThreadHost* DecodeHost() override { return nullptr; }
    bool DrawYuv() const override { return true; }
    bool HasAudioOut() const override { return false; }
    std::atomic<int>* EMapLiveSeq() override { return nullptr; }
    void SetEMapLive(IEMapLive*) override {}
};

// The window made offscreen with a host; the icon dialog answers with `next`.
struct EMapWindowRig {
    // Member order matters: the window holds a pointer to the host, so the host is built before it
    // and destroyed after it, and the folder outlives both.
    TempDir dir;
    EMapWindowHost host;
    CEMapDlg dlg{&host, nullptr};
    // The channel counts from 0, so 2 is the camera that the tooltip shows as "03".
    EMapIconValues next{"127.0.0.1", 2000, 2};
    bool iconOk = true;

    EMapWindowRig() {
        host.root = dir.path().string().c_str();
        // Stands in for the modal dialog, so Add finishes without a nested event loop. The lambda
        // reads `next` and `iconOk` at each call, so a test can change them between clicks. It
        // captures the rig's address, so the rig must stay where it was built. Both returns are
        // cast because a lambda without a declared return type needs one common type.
        dlg.m_runIconDlg = [this](CEMapIconDlg& d) {
            if (!iconOk) return static_cast<INT_PTR>(IDCANCEL);
            d.m_strAddress = next.address;
            d.m_nPort = next.port;
            d.m_nChannel = next.channel;
            return static_cast<INT_PTR>(IDOK);
        };
    }
    bool Open() {
        if (!dlg.Create(IDD_EMAP, nullptr)) return false;
        ShowAndWait(&dlg);
        return true;
    }
    // The table follows the index order of m_btn, so a button added to or moved in the window must
    // be moved here too. An id that is not listed falls back to the first button, New.
    CStripButton& Button(UINT id) {
        static const UINT order[kEMapButtonCount] = {
            IDC_EMAP_NEW,      IDC_EMAP_LOAD,     IDC_EMAP_SAVE,     IDC_EMAP_ADD,      IDC_EMAP_DELETE,
            IDC_EMAP_VIEW,     IDC_EMAP_CLOSE,    IDC_EMAP_DIR1 + 0, IDC_EMAP_DIR1 + 1, IDC_EMAP_DIR1 + 2,
            IDC_EMAP_DIR1 + 3, IDC_EMAP_DIR1 + 4, IDC_EMAP_DIR1 + 5, IDC_EMAP_DIR1 + 6, IDC_EMAP_DIR1 + 7};
        for (int i = 0; i < kEMapButtonCount; ++i)
            if (order[i] == id) return dlg.m_btn[i];
        return dlg.m_btn[0];
    }
    // A click on the button, and the file dialogs answered by `answer` when given.
    void Click(UINT id, const std::filesystem::path& answer = {}) {
        if (!answer.empty()) host.answers.push_back(answer.string().c_str());
        const int before = host.asked;
        MouseClick(&Button(id), CPoint(10, 10));
        Pump();
        if (!answer.empty()) {
            EXPECT_TRUE(PumpUntil([&] { return host.asked > before; })) << id;
        }
    }
    std::filesystem::path Path(const char* name) const { return dir.path() / name; }
};

}  // namespace

TEST(EMapWindowTables, ButtonsCodesTipsAndPlaces) {
    struct Case {
        UINT id;
        int code;
        UINT tip;
    };
    // The ids are written as numbers, so renumbering a resource shows up here. Direction codes run
    // clockwise from East = 0 while the buttons start at North, so the code is (button index + 6)
    // % 8: North is 0 + 6 = 6, East is 2 + 6 = 8, which wraps to 0. Buttons that are no direction
    // give -1, and an id without a tip gives 0.
    const Case cases[] = {
        {21524, 6, IDS_NORTH}, {21525, 7, IDS_NORTHEAST}, {21526, 0, IDS_EAST}, {21527, 1, IDS_SOUTHEAST},
        {21528, 2, IDS_SOUTH}, {21529, 3, IDS_SOUTHWEST}, {21530, 4, IDS_WEST}, {21531, 5, IDS_NORTHWEST},
        {21520, -1, 5962},     {21521, -1, 5017},         {21522, -1, 5016},    {21523, -1, 5240},
        {21532, -1, 5242},     {21533, -1, 5963},         {21546, -1, 5008},    {21534, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EMapDirectionOfButton(c.id), c.code) << c.id;
        EXPECT_EQ(EMapButtonTipId(c.id), c.tip) << c.id;
    }
    // A new icon is 21 wide and 22 high. The saved bytes, the painted pixel and the drag further
    // down all start from this rectangle.
    EXPECT_EQ(EMapNewIconRect(), CRect(372, 221, 393, 243));
    // The extension is compared without regard to case, and a name shorter than an extension must
    // be refused too.
    EXPECT_TRUE(IsEMapPictureName("C:/a/B.JPG"));
    EXPECT_TRUE(IsEMapPictureName("plan.gif"));
    EXPECT_FALSE(IsEMapPictureName("plan.png"));
    EXPECT_FALSE(IsEMapPictureName("pg"));

    struct Place {
        RECT monitor, work;
        CRect want;
    };
    // The window is 651 x 450. Across it is centred: (1920 - 651) / 2 gives 634. Down, the
    // expected tops are those of a 768-line area centred on the monitor: (1080 - 768) / 2 = 156.
    // On 600 lines that would be -84, so the top is held at the work area's top. In the last case
    // the bottom, 480, runs past the work area, because keeping the top visible comes first.
    const Place places[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, CRect(634, 156, 1285, 606)},
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}, CRect(186, 0, 837, 450)},
        {{0, 0, 1024, 600}, {0, 0, 1024, 570}, CRect(186, 0, 837, 450)},    // under 768 lines: on screen
        {{0, 0, 1280, 400}, {0, 30, 1280, 400}, CRect(314, 30, 965, 480)},  // too low: top of the work area
    };
    for (const Place& p : places) EXPECT_EQ(ComputeEMapWindowRect(&p.monitor, &p.work), p.want);
    EXPECT_EQ(ComputeEMapWindowRect(nullptr, nullptr), CRect(0, 0, 651, 450));
}

TEST(EMapWindowTables, FindConnectionAndTipTexts) {
    const std::vector<EMapSite> sites = {
        {3, "localhost:2000", "Named"}, {7, "127.0.0.1:2000", "Lobby"}, {9, "127.0.0.1:2001", "Other"}};
    CString name;
    EXPECT_EQ(FindEMapConnection(sites, "127.0.0.1", 2000, &name), 7);
    EXPECT_STREQ(name, "Lobby");
    EXPECT_EQ(FindEMapConnection(sites, "127.0.0.1", 2002, &name), -1);
    EXPECT_EQ(FindEMapConnection({{3, "localhost:2000", "Named"}}, "127.0.0.1", 2000, nullptr), -1);
    EXPECT_EQ(FindEMapConnection(sites, "LOCALHOST", 2000, nullptr), -1);

    // In an icon m_nValue is the port and m_nIndex the channel from 0. The tip shows the channel
    // plus one with two digits, so 2 becomes "03".
    CGridItem icon;
    icon.m_strText = "127.0.0.1";
    icon.m_nValue = 2000;
    icon.m_nIndex = 2;
    EXPECT_STREQ(EMapTipText(icon, false, ""), "Status: Disconnected...\rIP: 127.0.0.1:2000\rCH: 03");
    EXPECT_STREQ(EMapTipText(icon, true, "Lobby"),
                 "Status: Connected...\rIP: 127.0.0.1:2000\rCH: 03\rDescription: Lobby");
}

TEST(EMapWindowTables, GridItemAndTrackerStartAsTheirOwnersExpect) {
    const CGridItem item;
    EXPECT_EQ(item.m_rect, CRect(0, 0, 50, 50));
    EXPECT_EQ(item.m_nIndex, -1);
    EXPECT_FALSE(item.m_bOn);
    const CGridTracker tracker;
    EXPECT_EQ(tracker.m_sizeMin, CSize(10, 10));
    EXPECT_EQ(tracker.m_nHandleSize, 8);
    EXPECT_EQ(tracker.m_nStyle, 0u);
}

TEST(EMapWindowTables, IconDialogValues) {
    struct Case {
        const char* address;
        const char* port;
        int index;
        BOOL ok;
        int channel;
    };
    const Case cases[] = {
        {"10.0.0.1", "2000", 15, TRUE, 15},  // "16" is channel 15
        {"", "2000", 0, FALSE, 0},           // no address
        {"10.0.0.1", "0", 0, FALSE, 0},      // port 0
        {"10.0.0.1", "20x", 0, FALSE, 0},    // not a number
        {"10.0.0.1", "", 0, FALSE, 0},
    };
    for (const Case& c : cases) {
        EMapIconValues v;
        EXPECT_EQ(ParseEMapIconValues(c.address, c.port, c.index, v), c.ok) << c.address << "/" << c.port;
        // The channel is compared only after a success; what a refused parse leaves in `v` is not
        // relied on.
        if (c.ok) {
            EXPECT_EQ(v.channel, c.channel);
        }
    }
    EMapIconValues v;
    // A long address is cut, not refused. 259 characters and the closing zero fill the 260 bytes
    // that a 292-byte record has left after offset 32.
    ASSERT_TRUE(ParseEMapIconValues(CString(std::string(300, 'h')), "1", 0, v));
    EXPECT_EQ(v.address.GetLength(), 259);
}

TEST(EMapIconDialog, TypedValuesOnOkEmptyAddressStaysOpenCancelClears) {
    CEMapIconDlg dlg;
    dlg.m_strAddress = "old";
    dlg.m_nPort = 80;
    dlg.m_nChannel = 4;
    bool checked = false;
    // DoModal() does not return until the dialog ends, so the clicks are scheduled beforehand and
    // run inside its event loop. The wait covers the time until the controls exist.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            PumpUntil([&] { return dlg.m_edAddress.GetSafeHwnd() != nullptr && dlg.IsWindowVisible(); }));
        CString text;
        dlg.m_edAddress.GetWindowText(text);
        EXPECT_STREQ(text, "old");
        EXPECT_EQ(dlg.m_cbCamera.GetCurSel(), 4);
        dlg.m_edAddress.SetWindowText("");
        MouseClick(&dlg.m_btnOk, CPoint(50, 12));
        Pump();
        EXPECT_TRUE(dlg.IsWindowVisible());  // OK refused without a message
        dlg.m_edAddress.SetFocus();
        TypeText(&dlg.m_edAddress, "192.168.1.9");
        // The port field still shows the 80 it was opened with, and typing would add to it.
        dlg.m_edPort.SetWindowText("");
        TypeText(&dlg.m_edPort, "9000");
        dlg.m_cbCamera.SetCurSel(15);
        // An ASSERT in the lambda leaves only the lambda, so this flag tells the test body that
        // all the steps were reached. It is set before the click that ends the dialog.
        checked = true;
        MouseClick(&dlg.m_btnOk, CPoint(50, 12));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_TRUE(checked);
    EXPECT_STREQ(dlg.m_strAddress, "192.168.1.9");
    EXPECT_EQ(dlg.m_nPort, 9000);
    EXPECT_EQ(dlg.m_nChannel, 15);

    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            PumpUntil([&] { return dlg.m_btnCancel.GetSafeHwnd() != nullptr && dlg.IsWindowVisible(); }));
        MouseClick(&dlg.m_btnCancel, CPoint(50, 12));
    });
    // The same object is opened again, still holding the values accepted before. Cancel must clear
    // them, or a caller could take the old address for a new one.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.m_strAddress.IsEmpty());
    EXPECT_EQ(dlg.m_nPort, 0);
    EXPECT_EQ(dlg.m_nChannel, 0);
}

TEST(EMapWindow, NewAddSaveWritesTheBytesHeldInMemoryThenABoundSaveRewritesTheBlock) {
    EMapWindowRig w;
    ASSERT_TRUE(w.Open());
    const EMapWindowBytes bmp = EMapWindowBmp();
    EMapWindowWrite(w.Path("plan.bmp"), bmp);

    w.Click(IDC_EMAP_ADD);  // no picture yet: refused
    EXPECT_TRUE(w.dlg.Icons().empty());
    w.Click(IDC_EMAP_NEW, w.Path("plan.bmp"));
    ASSERT_TRUE(w.dlg.PictureLoaded());
    EXPECT_FALSE(w.dlg.Bound());
    EXPECT_TRUE(std::filesystem::is_directory(w.dir.path() / "Image"));
    // Add through the real icon dialog: typed address and port, camera "03".
    w.dlg.m_runIconDlg = [](CEMapIconDlg& d) { return d.DoModal(); };
    // The dialog opens from within the Add click, so a repeating timer looks for it every 10 ms.
    // `filled` is set before the typing so that a later tick cannot fill the dialog a second time.
    QTimer fill;
    fill.setInterval(10);
    bool filled = false;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<CEMapIconDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (filled || !d || !d->IsWindowVisible()) return;
        filled = true;
        TypeText(&d->m_edAddress, "127.0.0.1");
        d->m_edPort.SetWindowText("");
        TypeText(&d->m_edPort, "2000");
        d->m_cbCamera.SetCurSel(2);
        MouseClick(&d->m_btnOk, CPoint(50, 12));
    });
    fill.start();
    w.Click(IDC_EMAP_ADD);
    fill.stop();
    ASSERT_TRUE(filled);
    ASSERT_EQ(w.dlg.Icons().size(), 1u);

    // The picture file goes away: Save still writes the picture the map holds.
    std::filesystem::remove(w.Path("plan.bmp"));
    w.Click(IDC_EMAP_SAVE, w.Path("one.cef"));
    // Click() has waited only for the file dialog. Being bound marks the end of the first save, so
    // the file is read after that.
    ASSERT_TRUE(PumpUntil([&] { return w.dlg.Bound(); }));
    EXPECT_TRUE(std::filesystem::is_directory(w.dir.path() / "SavedEMap"));
    // The block is 4 + 100 * 292 = 29204 bytes, and its first four bytes hold that number, low
    // byte first (0x7214). Record 0 starts at 4: used and selected flags, then at +4 the rectangle
    // 372, 221, 393, 243, at +20 the direction, at +24 the channel 2, at +28 the port 2000
    // (0x07D0) and at +32 the address. The picture follows the block unchanged.
    EMapWindowBytes expected = ztest::Fixture(
        29204, {{0, {0x14, 0x72, 0x00, 0x00}},
                {4, {0x01, 0x01, 0x00, 0x00, 0x74, 0x01, 0x00, 0x00, 0xDD, 0x00, 0x00, 0x00, 0x89, 0x01,
                     0x00, 0x00, 0xF3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                     0xD0, 0x07, 0x00, 0x00, '1',  '2',  '7',  '.',  '0',  '.',  '0',  '.',  '1',  0x00}}});
    expected.insert(expected.end(), bmp.begin(), bmp.end());
    EXPECT_EQ(EMapWindowRead(w.Path("one.cef")), expected);

    // "5" (South, code 2), then Save without a dialog: only the block changes.
    w.Click(IDC_EMAP_DIR1 + 4);
    EXPECT_EQ(w.dlg.Icons().front().m_nDirection, 2);
    const int asked = w.host.asked;
    w.Click(IDC_EMAP_SAVE);
    EXPECT_EQ(w.host.asked, asked);
    // Offset 20 in the first record is the direction, which goes from East (0) to South (2).
    expected[4 + 20] = 0x02;
    EXPECT_EQ(EMapWindowRead(w.Path("one.cef")), expected);

    // Save to a place that cannot be written: nothing is left there and the map stays as it was.
    EMapWindowRig u;
    ASSERT_TRUE(u.Open());
    EMapWindowWrite(u.Path("plan.bmp"), bmp);
    u.Click(IDC_EMAP_NEW, u.Path("plan.bmp"));
    // Save must not create the missing folder. The map has no icons here, and Save still gets as
    // far as asking for a name.
    u.Click(IDC_EMAP_SAVE, u.dir.path() / "missing" / "x.cef");
    EXPECT_FALSE(u.dlg.Bound());
    EXPECT_FALSE(std::filesystem::exists(u.dir.path() / "missing"));
}

TEST(EMapWindow, LoadReplacesTheMapOnlyFromAFileThatReads) {
    EMapWindowRig w;
    ASSERT_TRUE(w.Open());
    const EMapWindowBytes bmp = EMapWindowBmp();
    EMapWindowWrite(w.Path("plan.bmp"), bmp);
    w.Click(IDC_EMAP_NEW, w.Path("plan.bmp"));
    w.Click(IDC_EMAP_ADD);
    ASSERT_EQ(w.dlg.Icons().size(), 1u);

    // A file that does not open leaves everything.
    w.Click(IDC_EMAP_LOAD, w.Path("absent.cef"));
    EXPECT_EQ(w.dlg.Icons().size(), 1u);
    EXPECT_FALSE(w.dlg.Bound());
    EXPECT_TRUE(w.dlg.PictureLoaded());

    // Records A (used), B (used byte 2), C and D (used, selected), and a picture that does not decode.
    EMapWindowBytes file(29204, 0);
    // Writes one record at 4 + index * 292. Numbers are stored low byte first; top and bottom (100
    // and 122) fit in one byte, and the untouched bytes leave direction and channel 0. The address
    // is "h", ended by the zeros already there.
    const auto put = [&](int index, BYTE used, BYTE sel, int left, int port) {
        const std::size_t at = 4 + static_cast<std::size_t>(index) * 292;
        file[at] = used, file[at + 1] = sel;
        file[at + 4] = BYTE(left), file[at + 5] = BYTE(left >> 8);
        file[at + 8] = 100;
        file[at + 12] = BYTE(left + 21), file[at + 13] = BYTE((left + 21) >> 8);
        file[at + 16] = 122;
        file[at + 28] = BYTE(port), file[at + 29] = BYTE(port >> 8);
        file[at + 32] = 'h';
    };
    put(0, 1, 0, 200, 2000);
    put(1, 2, 0, 210, 2001);
    put(2, 1, 1, 220, 2002);
    put(3, 1, 1, 230, 2003);
    EMapWindowBytes bad = file;
    bad.insert(bad.end(), {0xFF, 0xD8, 0xFF, 0x00, 0x13});
    EMapWindowWrite(w.Path("bad.cef"), bad);
    w.Click(IDC_EMAP_LOAD, w.Path("bad.cef"));
    ASSERT_TRUE(PumpUntil([&] { return w.dlg.Bound(); }));
    std::vector<int> ports;
    // Port and selection are packed into one number: 2003 selected gives 20031, 2002 not selected
    // gives 20020. The list comes out in reverse file order, B is dropped because its used byte is
    // not 1, and of the two selected records only the later one, D, stays selected.
    for (const CGridItem& i : w.dlg.Icons()) ports.push_back(i.m_nValue * 10 + (i.m_bOn ? 1 : 0));
    EXPECT_EQ(ports, (std::vector<int>{20031, 20020, 20000}));                 // D (selected), C, A
    EXPECT_EQ(w.dlg.PictureBytes(), EMapWindowBytes(bmp.begin(), bmp.end()));  // old picture stays

    // Saved right after Load: into the bound file, that order.
    w.Click(IDC_EMAP_SAVE);
    // The records now stand in list order: D, C, A. The fourth, used before, has its used byte
    // cleared, or the old D would load twice.
    const EMapWindowBytes saved = EMapWindowRead(w.Path("bad.cef"));
    ASSERT_EQ(saved.size(), bad.size());
    EXPECT_EQ(saved[4 + 28], BYTE(2003 & 0xFF));
    EXPECT_EQ(saved[4 + 1], 1);
    EXPECT_EQ(saved[4 + 292 + 28], BYTE(2002 & 0xFF));
    EXPECT_EQ(saved[4 + 292 + 1], 0);
    EXPECT_EQ(saved[4 + 2 * 292 + 28], BYTE(2000 & 0xFF));
    EXPECT_EQ(saved[4 + 3 * 292], 0);
    // The window still holds the earlier BMP, yet the file keeps its own picture bytes. A save
    // into the bound file writes the block and leaves what follows it alone.
    EXPECT_TRUE(std::equal(saved.begin() + 29204, saved.end(), bad.begin() + 29204));

    // A good file brings its picture.
    EMapWindowBytes good = file;
    EMapWindowBytes other = bmp;
    // Byte 54 is the first pixel's blue value. The change makes this picture differ from the one
    // already held, so that the wait below can tell them apart.
    other[54] = 0x00;  // another colour
    good.insert(good.end(), other.begin(), other.end());
    EMapWindowWrite(w.Path("good.cef"), good);
    w.Click(IDC_EMAP_LOAD, w.Path("good.cef"));
    // Bound() has been true since the previous load and would end the wait at once, so the picture
    // itself is waited for.
    ASSERT_TRUE(PumpUntil([&] { return w.dlg.PictureBytes() == other; }));
    EXPECT_STREQ(w.dlg.Path(), w.Path("good.cef").string().c_str());
}

TEST(EMapWindow, HundredIconsDragClampTooltipAndPaint) {
    EMapWindowRig w;
    w.host.sites = {{4, "127.0.0.1:2000", "Lobby"}};
    ASSERT_TRUE(w.Open());
    EMapWindowWrite(w.Path("plan.bmp"), EMapWindowBmp());
    w.Click(IDC_EMAP_NEW, w.Path("plan.bmp"));
    w.Click(IDC_EMAP_ADD);
    ASSERT_EQ(w.dlg.Icons().size(), 1u);

    // The picture fills the map area; the selected icon is drawn from the selected strip.
    QImage shot = RenderWindow(&w.dlg);
    std::filesystem::create_directories(BinaryDir() / "screens");
    shot.save(QString::fromStdString((BinaryDir() / "screens" / "emap-window.png").string()));
    EXPECT_EQ(PixelAt(shot, 200, 100), RGB(0xC0, 0x80, 0x20));
    // Strip image 0 is direction 0, East, which a new icon has. The sampled point must not be
    // transparent, or the map would show through and the comparison would say nothing. Point (6,
    // 11) of the icon lies at (378, 232) in the window.
    CImageList sel;
    ASSERT_TRUE(sel.Create(IDB_EMAP_ICONS_SEL, 21, 0, RGB(0, 0, 0)));
    const QImage east = sel.GetImage(0);
    const QRgb centre = east.pixel(6, 11);
    ASSERT_NE(qAlpha(centre), 0);
    EXPECT_EQ(PixelAt(shot, 372 + 6, 221 + 11), RGB(qRed(centre), qGreen(centre), qBlue(centre)));

    // Tooltip: over the icon its recorder, found by its key; away from icons nothing.
    MouseMove(&w.dlg, CPoint(380, 230));
    ASSERT_TRUE(PumpUntil([&] { return !w.dlg.InfoTipText().IsEmpty(); }));
    EXPECT_STREQ(w.dlg.InfoTipText(), "Status: Connected...\rIP: 127.0.0.1:2000\rCH: 03\rDescription: Lobby");
    MouseMove(&w.dlg, CPoint(500, 400));
    ASSERT_TRUE(PumpUntil([&] { return w.dlg.InfoTipText().IsEmpty(); }));

    // Dragged 300 to the left: flush with the left edge, its size kept.
    QTimer::singleShot(0, [&] {
        MouseMove(&w.dlg, CPoint(200, 232));
        MouseMove(&w.dlg, CPoint(82, 232));
        MouseRelease(&w.dlg, CPoint(82, 232));
    });
    MousePress(&w.dlg, CPoint(382, 232));
    // The plain result would be 372 - 300 = 72, left of the map, so the icon stops at 124. Its
    // right edge is 124 + 21 = 145, and top and bottom do not change.
    ASSERT_TRUE(PumpUntil([&] { return w.dlg.Icons().front().m_rect.left == 124; }));
    EXPECT_EQ(w.dlg.Icons().front().m_rect, CRect(124, 221, 145, 243));

    // Up to 100 icons; the 101st Add does nothing. A press on an empty place leaves the selection.
    for (int i = 0; i < 110; ++i) w.dlg.OnAdd();
    EXPECT_EQ(w.dlg.Icons().size(), 100u);
    w.iconOk = false;
    // Deleting one makes room below the limit, so the Add that follows can fail only because the
    // icon dialog was cancelled.
    w.Click(IDC_EMAP_DELETE);
    EXPECT_EQ(w.dlg.Icons().size(), 99u);
    w.Click(IDC_EMAP_ADD);  // cancelled
    EXPECT_EQ(w.dlg.Icons().size(), 99u);
}

TEST(EMapWindow, NewTakesOnlyPicturesThatDecodeAndKeepsTheMapOtherwise) {
    EMapWindowRig w;
    ASSERT_TRUE(w.Open());
    QImage plan(40, 30, QImage::Format_RGB32);
    plan.fill(QColor(10, 200, 30));
    ASSERT_TRUE(plan.save(QString::fromStdString(w.Path("plan.jpg").string()), "JPG"));
    ASSERT_TRUE(plan.save(QString::fromStdString(w.Path("plan.png").string()), "PNG"));
    // The name and the signature are those of a GIF, but the data ends at once. This gets past the
    // check of the name and fails in the decoding.
    EMapWindowWrite(w.Path("broken.gif"), {'G', 'I', 'F', '8', '9', 'a', 0x10});

    w.Click(IDC_EMAP_NEW, w.Path("plan.png"));  // not a name New takes
    EXPECT_FALSE(w.dlg.PictureLoaded());
    w.Click(IDC_EMAP_NEW, w.Path("plan.jpg"));
    ASSERT_TRUE(w.dlg.PictureLoaded());
    w.Click(IDC_EMAP_ADD);
    ASSERT_EQ(w.dlg.Icons().size(), 1u);
    // Copied before the failing New, to show that the held bytes are unchanged afterwards.
    const std::vector<BYTE> jpeg = w.dlg.PictureBytes();

    // A picture that does not decode loses nothing of the map.
    w.Click(IDC_EMAP_NEW, w.Path("broken.gif"));
    EXPECT_EQ(w.dlg.Icons().size(), 1u);
    EXPECT_EQ(w.dlg.PictureBytes(), jpeg);
    // Until a map is saved or loaded, Path() names the picture it was made from.
    EXPECT_STREQ(w.dlg.Path(), w.Path("plan.jpg").string().c_str());
}

TEST(EMapWindow, ViewWithoutIconsOpensNothingAndAnUnconnectedIconLinksNothing) {
    EMapWindowRig w;
    ASSERT_TRUE(w.Open());
    w.Click(IDC_EMAP_VIEW);
    EXPECT_FALSE(w.dlg.ViewOn());
    EXPECT_EQ(w.dlg.LivePopup(), nullptr);
    EXPECT_EQ(w.Button(IDC_EMAP_VIEW).m_nState, 0);

    EMapWindowWrite(w.Path("plan.bmp"), EMapWindowBmp());
    w.Click(IDC_EMAP_NEW, w.Path("plan.bmp"));
    w.Click(IDC_EMAP_ADD);
    ASSERT_EQ(w.dlg.Icons().size(), 1u);
    // The popup opens with the window's own geometry; the icon's recorder is not connected: no link.
    w.Click(IDC_EMAP_VIEW);
    ASSERT_TRUE(w.dlg.ViewOn());
    CEMapLiveDlg* popup = w.dlg.LiveDlg();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(w.Button(IDC_EMAP_VIEW).m_nState, 1);
    // The host lists no sites, so the icon's address matches none and there is no slot to link.
    EXPECT_EQ(w.dlg.FoundSlot(), -1);
    EXPECT_EQ(w.dlg.LinkedSlot(), -1);
    EXPECT_FALSE(popup->DecodeThreadRunning());
    CRect main, pop;
    w.dlg.GetWindowRect(&main);
    popup->GetWindowRect(&pop);
    // The popup hangs directly below the window, 193 to the right of its left edge, and measures
    // 458 x 318. Its video area is 380 x 285, which is 4:3.
    EXPECT_EQ(pop, CRect(main.left + 193, main.bottom, main.left + 193 + 458, main.bottom + 318));
    EXPECT_EQ(popup->m_rcVideo, CRect(68, 24, 448, 309));
    // The popup's X closes it through the window, as View does.
    ztest::MouseClick(&popup->m_btnClose, CPoint(5, 5));
    EXPECT_TRUE(PumpUntil([&] { return !w.dlg.ViewOn(); }));
    EXPECT_EQ(w.Button(IDC_EMAP_VIEW).m_nState, 0);
    EXPECT_EQ(w.dlg.LivePopup(), nullptr);
    // Deleting the last icon, then View: nothing opens.
    w.Click(IDC_EMAP_DELETE);
    w.Click(IDC_EMAP_VIEW);
    EXPECT_FALSE(w.dlg.ViewOn());
}

TEST(EMapWindow, PictureBytesRefuseWhatDoesNotDecodeOrIsPastTheCap) {
    EMapWindowBytes huge = EMapWindowBmp();
    // Width and height are stored low byte first: 0x2328 is 9000. The size must be refused from
    // the header, as only 16 bytes of pixels follow it.
    huge[18] = 0x28, huge[19] = 0x23;  // width 9000
    huge[22] = 0x28, huge[23] = 0x23;  // height 9000, with four pixels behind the header
    EMapWindowBytes cut = EMapWindowBmp();
    // 40 bytes end inside the 54 bytes of headers.
    cut.resize(40);
    const EMapWindowBytes garbage(500, 0xA5);
    struct Case {
        const char* what;
        EMapWindowBytes bytes;
        BOOL ok;
    };
    const Case cases[] = {{"2 x 2 BMP", EMapWindowBmp(), TRUE},
                          {"9000 x 9000 header", huge, FALSE},
                          {"header cut short", cut, FALSE},
                          {"garbage", garbage, FALSE},
                          {"nothing", {}, FALSE}};
    for (const Case& c : cases) {
        // Each case gets a fresh bitmap, so a handle found afterwards can only come from this
        // load. A refusal must leave the bitmap without one. For the empty case the data pointer
        // may be null with size 0.
        CBitmap bmp;
        EXPECT_EQ(LoadPictureBytes(bmp, c.bytes.data(), c.bytes.size()), c.ok) << c.what;
        EXPECT_EQ(bmp.GetSafeHandle() != nullptr, c.ok == TRUE) << c.what;
    }
}
