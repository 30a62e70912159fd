/*
 * Exercises the window layer on live windows: mouse and button messages, painting, colour keys,
 * dragging, posting and sending across threads, modal dialogs, data exchange, reparenting and
 * monitors. Small window classes record what reaches their handlers, and the tests compare those
 * records. Input and repaints take effect through the GUI thread's event loop, so tests pump
 * events after acting and often clear a record first to drop what showing the window caused. Modal
 * tests cannot pump from outside, so their dialogs act from timers that run inside the modal loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "support/UiTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Monitors.h"

using namespace ztest;

namespace {

constexpr UINT WM_TEST_STATE = 0x0BD0;  // a button's press/release report, as the skinned buttons send

// A parent that writes down what reaches it.
class RecordingDlg : public CDialog {
public:
    std::vector<std::string> log;
    std::vector<std::pair<UINT, LPARAM>> msgs;

protected:
    // The high word of wParam holds the notification code and the low word the control's id, so
    // button 7 logs "clicked 7".
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        if (HIWORD(w) == BN_CLICKED) log.push_back("clicked " + std::to_string(LOWORD(w)));
        return CDialog::OnCommand(w, l);
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        // This message's number, 0x0BD0, lies between WM_USER and WM_APP, so it has to be tested
        // before the range check below, which would otherwise take it.
        if (m == WM_TEST_STATE) {
            log.push_back(l == 0 ? "down" : "up");
            return 0;
        }
        if (m >= WM_USER && m < WM_APP) {
            // Keeps wParam and lParam but not the message number; the posting test puts the
            // thread's index in the first and a running number in the second.
            msgs.emplace_back(static_cast<UINT>(w), l);
            return 0;
        }
        return CDialog::WindowProc(m, w, l);
    }
};

// A button that reports press and release to its parent before the default handling.
class ReportingButton : public CButton {
protected:
    void OnLButtonDown(UINT f, CPoint p) override {
        GetParent()->SendMessage(WM_TEST_STATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
        CButton::OnLButtonDown(f, p);
    }
    // The report goes out before the base handler, because the base handler is what produces the
    // click; that gives the parent "up" ahead of "clicked".
    void OnLButtonUp(UINT f, CPoint p) override {
        GetParent()->SendMessage(WM_TEST_STATE, reinterpret_cast<WPARAM>(m_hWnd), 1);
        CButton::OnLButtonUp(f, p);
    }
};

struct ModelessDlg {
    RecordingDlg dlg;
    ModelessDlg() {
        dlg.Create(100);
        dlg.MoveWindow(50, 50, 300, 200);
        ShowAndWait(&dlg);
    }
};

}  // namespace

TEST(Window, PressReleaseAndClickOrderAtParent) {
    struct Case {
        CPoint release;
        std::vector<std::string> want;
    } cases[] = {
        {CPoint(10, 10), {"down", "up", "clicked 7"}},
        {CPoint(150, 150), {"down", "up"}},  // released outside: no click
    };
    for (const Case& c : cases) {
        ModelessDlg m;
        ReportingButton b;
        ASSERT_TRUE(b.Create("Go", WS_VISIBLE | BS_OWNERDRAW, CRect(20, 20, 120, 47), &m.dlg, 7));
        Pump();
        MousePress(&b, CPoint(10, 10));
        // The points are relative to the 100 x 27 button, so (150, 150) is outside it while the
        // button still follows the press.
        MouseMove(&b, c.release);
        MouseRelease(&b, c.release);
        Pump();
        EXPECT_EQ(m.dlg.log, c.want);
    }
}

TEST(Window, EraseComesBeforePaintAndNoEraseKeepsBackground) {
    struct Painter : CWnd {
        std::vector<std::string> log;
        BOOL OnEraseBkgnd(CDC*) override {
            log.push_back("erase");
            return TRUE;
        }
        void OnPaint() override {
            CPaintDC dc(this);
            log.push_back("paint");
        }
    } w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "p", WS_POPUP, CRect(10, 10, 110, 110), nullptr, 0));
    ShowAndWait(&w);
    // Showing the window paints it too; that first round is waited for and cleared so the next
    // entries come from Invalidate alone.
    ASSERT_TRUE(PumpUntil([&] { return !w.log.empty(); }));
    w.log.clear();
    w.Invalidate(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return w.log.size() >= 2; }));
    EXPECT_EQ(w.log, (std::vector<std::string>{"erase", "paint"}));
    w.log.clear();
    w.Invalidate(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return !w.log.empty(); }));
    EXPECT_EQ(w.log, (std::vector<std::string>{"paint"}));
    // A worker thread asks for the repaint; the paint runs on the GUI thread.
    w.log.clear();
    // The join happens before any pumping, so Invalidate must return without waiting for the GUI
    // thread; otherwise the two would block each other.
    std::thread([&] { w.Invalidate(TRUE); }).join();
    ASSERT_TRUE(PumpUntil([&] { return w.log.size() >= 2; }));
    EXPECT_EQ(w.log, (std::vector<std::string>{"erase", "paint"}));
}

TEST(Window, PaintDcKnowsTheUpdateArea) {
    struct Painter : CWnd {
        std::vector<CRect> areas;
        std::vector<std::pair<bool, bool>> visible;  // a rect inside the area, one outside it
        void OnPaint() override {
            CPaintDC dc(this);
            areas.push_back(dc.m_ps.rcPaint);
            // The first rectangle lies inside the partial update (10, 10, 30, 20) and the second
            // well outside it; after a full invalidation both must be visible.
            const CRect in(12, 12, 14, 14), out(60, 60, 70, 70);
            visible.push_back({dc.RectVisible(&in) != FALSE, dc.RectVisible(&out) != FALSE});
        }
    } w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "p", WS_POPUP, CRect(10, 10, 110, 110), nullptr, 0));
    ShowAndWait(&w);
    ASSERT_TRUE(PumpUntil([&] { return !w.areas.empty(); }));
    // Lets late repaints from showing the window drain, so that areas[0] belongs to the
    // InvalidateRect below.
    Pump(50);
    w.areas.clear(), w.visible.clear();
    const CRect part(10, 10, 30, 20);
    w.InvalidateRect(&part, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return !w.areas.empty(); }));
    EXPECT_EQ(w.areas[0].TopLeft(), part.TopLeft());
    EXPECT_EQ(w.areas[0].BottomRight(), part.BottomRight());
    EXPECT_EQ(w.visible[0], std::make_pair(true, false));
    w.areas.clear(), w.visible.clear();
    w.Invalidate(FALSE);
    ASSERT_TRUE(PumpUntil([&] { return !w.areas.empty(); }));
    EXPECT_EQ(w.areas[0].BottomRight(), CPoint(100, 100));
    EXPECT_EQ(w.visible[0], std::make_pair(true, true));
}

namespace {
// Left half magenta (the colour key), right half blue.
class KeyedWnd : public CWnd {
public:
    int clicks = 0;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override {
        CRect rc;
        GetClientRect(&rc);
        dc->FillSolidRect(0, 0, rc.Width() / 2, rc.Height(), kColorKey);
        // The right part's width is what the left half leaves, so an odd client width has no
        // unpainted column.
        dc->FillSolidRect(rc.Width() / 2, 0, rc.Width() - rc.Width() / 2, rc.Height(), RGB(0, 0, 255));
        return TRUE;
    }
    void OnLButtonDown(UINT, CPoint) override { ++clicks; }
};
class ClickWnd : public CWnd {
public:
    int clicks = 0;

protected:
    void OnLButtonDown(UINT, CPoint) override { ++clicks; }
};
}  // namespace

TEST(Window, ColourKeyIsSeeThroughAndPassesClicksBelow) {
    ClickWnd below;
    ASSERT_TRUE(
        below.CreateEx(0, nullptr, "below", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 200), nullptr, 0));
    KeyedWnd top;
    ASSERT_TRUE(top.CreateEx(WS_EX_TOPMOST, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 200),
                             nullptr, 0));
    // The colour key makes matching pixels fully transparent and the alpha of 200 applies to the
    // rest, hence the two alpha values expected below.
    ASSERT_TRUE(SetLayeredWindowAttributes(top.m_hWnd, kColorKey, 200, LWA_COLORKEY | LWA_ALPHA));
    ShowAndWait(&below);
    ShowAndWait(&top);

    const QImage img = RenderWindow(&top);
    EXPECT_EQ(AlphaAt(img, 20, 50), 0);
    EXPECT_EQ(AlphaAt(img, 150, 50), 200);
    EXPECT_EQ(PixelAt(img, 150, 50), RGB(0, 0, 255));

    Pump(50);
    // Both windows cover the same rectangle from x 100 to 300. Screen x 120 is client x 20, in the
    // keyed half, so the lower window is found; x 250 is client x 150, in the blue half, so the
    // upper one is.
    EXPECT_EQ(WindowFromPoint(CPoint(120, 150)), &below);
    EXPECT_EQ(WindowFromPoint(CPoint(250, 150)), &top);
    ScreenPress(CPoint(120, 150));
    ScreenRelease(CPoint(120, 150));
    ScreenPress(CPoint(250, 150));
    ScreenRelease(CPoint(250, 150));
    Pump();
    EXPECT_EQ(below.clicks, 1);
    EXPECT_EQ(top.clicks, 1);
}

TEST(Window, NcHitTestCaptionDragsAndCornerResizes) {
    struct Dragger : CWnd {
        int exits = 0;
        LRESULT OnNcHitTest(CPoint p) override {
            const LRESULT hit = CWnd::OnNcHitTest(p);
            CRect rc;
            GetWindowRect(&rc);
            // The point and the window rectangle are both in screen coordinates. The corner is
            // tested before the caption answer, which would otherwise claim the whole client area.
            if (hit == HTCLIENT && p.x > rc.right - 14 && p.y > rc.bottom - 14) return HTBOTTOMRIGHT;
            return hit == HTCLIENT ? HTCAPTION : hit;
        }
        void OnExitSizeMove() override { ++exits; }
    } w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "d", WS_POPUP | WS_VISIBLE, CRect(100, 100, 300, 250), nullptr, 0));
    ShowAndWait(&w);
    // The press at (150, 120) ends at (190, 150), a shift of 40 and 30, which moves the window
    // from (100, 100) to (140, 130) with its size unchanged.
    ScreenPress(CPoint(150, 120));
    ScreenMove(CPoint(160, 125));
    ScreenMove(CPoint(190, 150));
    ScreenRelease(CPoint(190, 150));
    Pump();
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(140, 130, 340, 280));
    EXPECT_EQ(w.exits, 1);

    // (335, 275) is within 14 pixels of the corner at (340, 280), so this drag resizes: 30 more
    // each way puts the corner at (370, 310) and leaves the top left in place.
    ScreenPress(CPoint(335, 275));
    ScreenMove(CPoint(345, 285));
    ScreenMove(CPoint(365, 305));
    ScreenRelease(CPoint(365, 305));
    Pump();
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(140, 130, 370, 310));
}

TEST(Window, PostedMessagesFromEightThreadsKeepPerThreadOrder) {
    ModelessDlg m;
    constexpr int kThreads = 8, kEach = 500;
    const HWND h = m.dlg.m_hWnd;
    // Holds the threads back until all eight exist, so that their posts really overlap.
    std::atomic<bool> go{false};
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                if (PostMessage(h, WM_USER + 1, static_cast<WPARAM>(t), i)) ++posted;
        });
    go = true;
    for (auto& th : threads) th.join();
    ASSERT_EQ(posted, kThreads * kEach);
    // The GUI thread was blocked in the joins, so the 4000 messages may still be queued and are
    // delivered while pumping.
    ASSERT_TRUE(PumpUntil([&] { return m.dlg.msgs.size() == static_cast<size_t>(kThreads * kEach); }));
    // The next number expected from each thread. The order between threads is free; only the order
    // within one thread is checked.
    std::vector<LPARAM> next(kThreads, 0);
    for (const auto& [t, seq] : m.dlg.msgs) {
        ASSERT_LT(t, static_cast<UINT>(kThreads));
        EXPECT_EQ(seq, next[t]) << "thread " << t;
        // Continues from the number received, so one lost message gives one failure and not one
        // for every message after it.
        next[t] = seq + 1;
    }
}

TEST(Window, StaleHandleTakesNoMessages) {
    HWND stale;
    {
        ModelessDlg m;
        stale = m.dlg.m_hWnd;
        EXPECT_TRUE(PostMessage(stale, WM_USER + 2, 0, 0));
        m.dlg.DestroyWindow();
        Pump();  // the message posted before destruction finds no window
        EXPECT_TRUE(m.dlg.msgs.empty());
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessage(stale, WM_USER + 2, 0, 0));
    // A newer window never gets the old handle.
    ModelessDlg again;
    // Holders of an old handle rely on this: a reused value would send their messages to an
    // unrelated window.
    EXPECT_NE(again.dlg.m_hWnd, stale);
}

TEST(Window, SendMessageFromAnotherThreadWaitsForTheAnswer) {
    struct Echo : CWnd {
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            // Adds 1 only when running on the GUI thread, so 21 gives 43 there and 42 on another
            // thread.
            if (m == WM_USER + 5) return static_cast<LRESULT>(w * 2) + (WndOnGui() ? 1 : 0);
            return CWnd::WindowProc(m, w, l);
        }
        static bool WndOnGui() { return QThread::currentThread() == qApp->thread(); }
    } w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "e", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    LRESULT got = 0;
    std::thread t([&] { got = SendMessage(w.m_hWnd, WM_USER + 5, 21, 0); });
    // The sender is blocked until the GUI thread handles the message, so joining before pumping
    // would hang.
    ASSERT_TRUE(PumpUntil([&] { return got != 0; }));
    t.join();
    EXPECT_EQ(got, 43);  // handled on the GUI thread
}

namespace {
class TimedDlg : public CDialog {
public:
    int code = 0;
    int ticks = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        MoveWindow(0, 0, 200, 100);
        SetTimer(5, 20);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 5 && ++ticks == 3) {
            // The timer is stopped before the dialog ends, so no further tick raises the count
            // above 3.
            KillTimer(5);
            EndDialog(code);
        }
    }
};
}  // namespace

TEST(Dialog, DoModalReturnsEndDialogCode) {
    // 42 shows that any code given to EndDialog comes back, not just the standard button ids.
    for (int code : {static_cast<int>(IDOK), static_cast<int>(IDCANCEL), 42}) {
        TimedDlg d;
        d.code = code;
        EXPECT_EQ(d.DoModal(), code);
        EXPECT_EQ(d.ticks, 3);
        EXPECT_FALSE(d.IsWindow());
    }
}

namespace {
// Runs `onStart` once its loop runs.
class NestDlg : public CDialog {
public:
    std::function<void()> onStart;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        MoveWindow(0, 0, 200, 100);
        SetTimer(6, 10);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        if (id != 6) return;
        // The timer must be stopped before the callback, which may run another modal loop; a timer
        // still firing every 10 ms would start the callback again from inside it.
        KillTimer(6);
        if (onStart) onStart();
    }
};
}  // namespace

// A stop signal's end: a dialog and the message box over it end as cancelled, a dialog asked for
// afterwards does not open, and the kept main window's loop goes on until it ends itself.
TEST(Dialog, EndModalLoopsEndsEveryBoxButTheKeptWindow) {
    NestDlg outer, inner, later;
    int box = 0;
    INT_PTR innerResult = 0, laterResult = 0;
    bool outerStillUp = false;
    inner.onStart = [&] { box = MessageBox(nullptr, "unanswered", "box", MB_OKCANCEL); };
    later.onStart = [&] { ADD_FAILURE() << "a dialog opened after the end"; };
    // Runs inside outer's loop. inner.DoModal returns once the box and inner are cancelled,
    // later.DoModal must then return at once, and outer ends itself with 42.
    outer.onStart = [&] {
        innerResult = inner.DoModal();
        laterResult = later.DoModal();
        outerStillUp = outer.IsWindow();
        outer.EndDialog(42);
    };
    // Once the box is up over both dialogs.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Depth 3 means the loops of outer, inner and the message box are all running; ending them
        // earlier would miss the box.
        if (ModalLoopDepth() < 3) return;
        // Stopped first, so the loops are ended only once.
        poll.stop();
        EndModalLoops(&outer);
    });
    poll.start();
    const INT_PTR outerResult = outer.DoModal();
    // Lifts the ban on new modal loops. Without this call the dialog below, and those of later
    // tests in the same process, would be cancelled like `later`.
    AllowModalLoops();
    EXPECT_EQ(box, IDCANCEL);
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(laterResult, IDCANCEL);
    EXPECT_TRUE(outerStillUp);
    EXPECT_EQ(outerResult, 42);
    EXPECT_EQ(ModalLoopDepth(), 0);
    // Afterwards boxes run again.
    NestDlg again;
    again.onStart = [&] { again.EndDialog(7); };
    EXPECT_EQ(again.DoModal(), 7);
}

namespace {
// Enter and Escape close a standard dialog; a page that keeps the keys for its controls does not close.
class KeyDlg : public CDialog {
public:
    bool keepKeys = false;
    CEdit edit;
    Qt::Key key = Qt::Key_Return;

protected:
    BOOL OnInitDialog() override {
        MoveWindow(0, 0, 200, 100);
        // The control is created before the base class's OnInitDialog runs, so the dialog is
        // complete by then.
        edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 30), this, 383);
        CDialog::OnInitDialog();
        // Delayed so that the keys arrive once the modal loop is running.
        QTimer::singleShot(30, [this] {
            edit.SetFocus();
            KeyClick(&edit, key);
            // If the first key already closed the dialog, this must not change its result; if
            // keepKeys is set, Alt+F4 is swallowed and the dialog stays open.
            KeyClick(&edit, Qt::Key_F4, Qt::AltModifier);
            // The code 99 stands for "still open after both keys".
            if (IsWindow() && !m_bDone) EndDialog(99);
        });
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* m) override {
        if (keepKeys) {
            if (m->message == WM_SYSKEYDOWN && m->wParam == VK_F4) return TRUE;
            // FALSE lets the key go on to the edit control and skips the base class, which would
            // turn Enter into OnOK and Escape into OnCancel. Alt+F4 gets TRUE above, which ends
            // its handling there.
            if (m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE)) return FALSE;
        }
        return CDialog::PreTranslateMessage(m);
    }
    void OnOK() override {
        m_bDone = true;
        CDialog::OnOK();
    }
    void OnCancel() override {
        m_bDone = true;
        CDialog::OnCancel();
    }
    bool m_bDone = false;
};
}  // namespace

TEST(Dialog, EnterAndEscapeCloseOnlyWhereTheDialogLetsThem) {
    struct Case {
        Qt::Key key;
        bool keep;
        int want;
    } cases[] = {{Qt::Key_Return, false, IDOK},
                 {Qt::Key_Escape, false, IDCANCEL},
                 {Qt::Key_Return, true, 99},
                 {Qt::Key_Escape, true, 99}};
    for (const Case& c : cases) {
        KeyDlg d;
        d.key = c.key;
        d.keepKeys = c.keep;
        EXPECT_EQ(d.DoModal(), c.want) << c.key << " keep " << c.keep;
    }
}

TEST(Dialog, DataExchangeAndControlsById) {
    struct Dlg : CDialog {
        CEdit edit;
        CString text = "abc";
        void DoDataExchange(CDataExchange* dx) override {
            DDX_Text(dx, 383, text);
            DDV_MaxChars(dx, text, 8);
        }
        BOOL OnInitDialog() override {
            // The edit must exist before the base class's OnInitDialog, which runs the data
            // exchange that puts "abc" into control 383.
            edit.Create(WS_VISIBLE | ES_PASSWORD, CRect(10, 10, 100, 30), this, 383);
            return CDialog::OnInitDialog();
        }
    } d;
    ASSERT_TRUE(d.Create(112));
    EXPECT_EQ(d.GetDlgItem(383), &d.edit);
    CString shown;
    d.edit.GetWindowText(shown);
    EXPECT_EQ(shown, "abc");
    d.edit.SetFocus();
    TypeText(&d.edit, "defghijk");  // 11 typed, 8 kept
    // The member text changes only here, when the exchange copies the control's content back.
    ASSERT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(d.text, "abcdefgh");
}

TEST(Window, SelfDeletingPopupGoesAfterDestroy) {
    // Static because the local class below cannot use the function's automatic variables.
    static int deleted;
    deleted = 0;  // a static: a repeated run starts its count again
    struct Popup : CWnd {
        ~Popup() override { ++deleted; }
        void PostNcDestroy() override { delete this; }
    };
    // The window owns itself and is deleted in PostNcDestroy, so p must not be used once the close
    // message has been handled.
    auto* p = new Popup;
    ASSERT_TRUE(p->CreateEx(0, nullptr, "x", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    // Copied now because p will be dangling by the time the handle is checked.
    const HWND h = p->m_hWnd;
    ::PostMessage(h, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return deleted == 1; }));
    EXPECT_FALSE(IsWindow(h));
}

TEST(Window, ChildBecomesTopLevelAndReturns) {
    ModelessDlg m;
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE, CRect(5, 5, 55, 55), &m.dlg, 9));
    EXPECT_EQ(child.GetParent(), &m.dlg);
    child.SetParent(nullptr);
    EXPECT_TRUE(child.GetWidget()->isWindow());
    // Without its parent the window is no longer found by id 9; setting the parent again brings
    // that back.
    EXPECT_EQ(m.dlg.GetDlgItem(9), nullptr);
    child.SetParent(&m.dlg);
    EXPECT_EQ(m.dlg.GetDlgItem(9), &child);
    EXPECT_FALSE(child.GetWidget()->isWindow());
}

TEST(Window, MouseLeaveAfterTrackingAndCapture) {
    ModelessDlg m;
    struct Hover : CWnd {
        int leaves = 0, moves = 0;
        void OnMouseMove(UINT, CPoint) override {
            ++moves;
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            // A leave request serves one leave only, so it is renewed on each move.
            TRACKMOUSEEVENT t;
            t.dwFlags = TME_LEAVE;
            t.hwndTrack = m_hWnd;
            TrackMouseEvent(&t);
        }
        void OnMouseLeave() override { ++leaves; }
    } h;
    ASSERT_TRUE(h.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), &m.dlg, 3));
    Pump();
    // Starts outside the child, so the next move is a real entry and the one after it a real exit.
    MouseMove(&m.dlg, CPoint(100, 100));
    MouseMove(&h, CPoint(5, 5));
    MouseMove(&m.dlg, CPoint(150, 150));
    Pump();
    EXPECT_GE(h.moves, 1);
    EXPECT_EQ(h.leaves, 1);
    EXPECT_EQ(h.GetWidget()->cursor().shape(), Qt::PointingHandCursor);
    // The hand cursor set during the child's move must not spread to its parent.
    EXPECT_NE(m.dlg.GetWidget()->cursor().shape(), Qt::PointingHandCursor);

    // With the capture every move goes to the capturing window, wherever the mouse is.
    h.SetCapture();
    const int before = h.moves;
    MouseMove(&m.dlg, CPoint(200, 150));
    Pump();
    EXPECT_EQ(h.moves, before + 1);
    // Releases the capture so it does not redirect mouse input in later tests.
    ReleaseCapture();
}

TEST(Monitors, PrimaryFirstWithWorkArea) {
    struct Acc {
        std::vector<MONITORINFOEX> list;
    } acc;
    // A lambda without captures converts to the plain callback type, so the list has to travel
    // through the LPARAM.
    auto proc = [](HMONITOR h, HDC, RECT*, LPARAM l) -> BOOL {
        MONITORINFOEX mi;
        EXPECT_TRUE(GetMonitorInfo(h, &mi));
        reinterpret_cast<Acc*>(l)->list.push_back(mi);
        return TRUE;
    };
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, proc, reinterpret_cast<LPARAM>(&acc)));
    ASSERT_FALSE(acc.list.empty());
    EXPECT_TRUE(acc.list[0].dwFlags & MONITORINFOF_PRIMARY);
    const CRect mon(acc.list[0].rcMonitor), work(acc.list[0].rcWork);
    EXPECT_GT(mon.Width(), 0);
    EXPECT_TRUE(CRect().IntersectRect(mon, work));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), static_cast<int>(acc.list.size()));
    MONITORINFO bad;
    // The size field tells the call which structure it was given; 10 fits neither structure, so
    // the call must refuse to fill it.
    bad.cbSize = 10;
    EXPECT_FALSE(GetMonitorInfo(MonitorFromPoint(CPoint(0, 0), MONITOR_DEFAULTTOPRIMARY), &bad));
    EXPECT_EQ(MonitorFromPoint(CPoint(-100000, -100000), MONITOR_DEFAULTTONULL), nullptr);
}

TEST(Window, StaticsTakeTheMouseOnlyWithNotify) {
    struct Grabber : CDialog {
        int presses = 0;
        void OnLButtonDown(UINT, CPoint) override { ++presses; }
    } dlg;
    ASSERT_TRUE(dlg.Create(100));
    dlg.MoveWindow(50, 50, 300, 200);
    ShowAndWait(&dlg);
    struct Label : CStatic {
        int presses = 0;
        void OnLButtonDown(UINT, CPoint) override { ++presses; }
    } plain, notify;
    ASSERT_TRUE(plain.Create("plain", WS_VISIBLE, CRect(10, 10, 110, 30), &dlg, 790));
    ASSERT_TRUE(notify.Create("notify", WS_VISIBLE | SS_NOTIFY, CRect(10, 40, 110, 60), &dlg, 791));
    Pump();
    // (20, 20) lies over the plain label, whose press falls through to the dialog; (20, 50) lies
    // over the SS_NOTIFY label, which keeps it.
    MouseClick(&dlg, CPoint(20, 20));
    MouseClick(&dlg, CPoint(20, 50));
    Pump();
    EXPECT_EQ(dlg.presses, 1);
    EXPECT_EQ(plain.presses, 0);
    EXPECT_EQ(notify.presses, 1);
}

// A class sets its styles before its window is made, or refuses to be made.
TEST(Window, PreCreateWindowAdjustsStylesOrRefuses) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(100));
    struct Notifying : CStatic {
        bool refuse = false;
        // Runs before the window exists, so the changed style is part of its creation; returning
        // FALSE cancels the creation.
        BOOL PreCreateWindow(CREATESTRUCT& cs) override {
            cs.style |= SS_NOTIFY;
            return !refuse;
        }
    } made, refused;
    refused.refuse = true;
    ASSERT_TRUE(made.Create("made", WS_VISIBLE, CRect(10, 10, 110, 30), &dlg, 790));
    EXPECT_TRUE(made.GetStyle() & SS_NOTIFY);
    // A refused control must leave no trace: no window of its own and no entry under its id in the
    // parent.
    EXPECT_FALSE(refused.Create("refused", WS_VISIBLE, CRect(10, 40, 110, 60), &dlg, 791));
    EXPECT_FALSE(refused.IsWindow());
    EXPECT_EQ(dlg.GetDlgItem(791), nullptr);
}

TEST(Window, DesktopCloseRequestIsAltF4ForPreTranslate) {
    struct Page : CDialog {
        bool keep = true;
        BOOL PreTranslateMessage(MSG* m) override {
            if (keep && m->message == WM_SYSKEYDOWN && m->wParam == VK_F4) return TRUE;
            return CDialog::PreTranslateMessage(m);
        }
    } page;
    ASSERT_TRUE(page.Create(100));
    ShowAndWait(&page);
    // Closing the widget stands for the desktop's close request. While keep is set, the page
    // swallows the Alt+F4 it turns into and stays visible.
    page.GetWidget()->close();
    EXPECT_TRUE(page.IsWindowVisible());
    page.keep = false;
    page.GetWidget()->close();
    EXPECT_FALSE(page.IsWindowVisible());  // OnClose -> OnCancel hid the dialog
}
