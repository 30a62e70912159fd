/*
 * Drives CWnd windows through Qt. Client points are mapped into the top-level window and sent to
 * its QWindow, so Qt picks the widget that receives them. The Screen calls first find their
 * window, then reuse the client-point calls, and share the pressed window between press and
 * release. Keys go straight to a widget instead. ModalDriver works from a timer, because the call
 * that opens a modal window holds the test until that window closes.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <filesystem>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include "TestSupport.h"

namespace ztest {

// The time is checked after the body, so Pump(0) still makes one full pass.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    } while (t.elapsed() < ms);
}

// A condition that already holds returns true without processing any event. After the last batch
// of events it is tested once more before a timeout is reported.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    const qint64 limit = TimeLimit(timeoutMs);
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void ShowAndWait(CWnd* w) {
    if (!w || !w->GetWidget()) return;
    if (!w->IsWindowVisible()) w->ShowWindow(SW_SHOW);
    QWidget* top = w->GetWidget()->window();
    (void)QTest::qWaitForWindowExposed(top, 2000);
    Pump();
}

// w and its widget must exist. For a control at (10, 20) in its top-level window, client (3, 4)
// gives pos (13, 24).
static QWindow* WindowOf(CWnd* w, QPoint* pos, CPoint client) {
    QWidget* top = w->GetWidget()->window();
    // A window that was never shown has no QWindow yet; asking for its id creates one.
    if (!top->windowHandle()) top->winId();
    *pos = w->GetWidget()->mapTo(top, QPoint(client.x, client.y));
    return top->windowHandle();
}

void MousePress(CWnd* w, CPoint c, Qt::MouseButton b) {
    QPoint p;
    QWindow* win = WindowOf(w, &p, c);
    QTest::mousePress(win, b, Qt::NoModifier, p);
}

void MouseRelease(CWnd* w, CPoint c, Qt::MouseButton b) {
    QPoint p;
    QWindow* win = WindowOf(w, &p, c);
    QTest::mouseRelease(win, b, Qt::NoModifier, p);
}

void MouseMove(CWnd* w, CPoint c) {
    QPoint p;
    QWindow* win = WindowOf(w, &p, c);
    QTest::mouseMove(win, p);
}

// The release maps the point again, so it follows w if the press handler moved it inside its
// window.
void MouseClick(CWnd* w, CPoint c, Qt::MouseButton b) {
    MousePress(w, c, b);
    MouseRelease(w, c, b);
}

void MouseDoubleClick(CWnd* w, CPoint c) {
    QPoint p;
    QWindow* win = WindowOf(w, &p, c);
    QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, p);
}

// While a button is down the window that took the press keeps the mouse, as on a real desktop.
static HWND g_pressed = nullptr;

// Capture wins over the pressed window, and that over the window under the point, so a drag that
// leaves its window still reaches it. *client is written only when a window is found.
static CWnd* AtScreen(CPoint s, CPoint* client) {
    CWnd* w = CWnd::GetCapture();
    if (!w) w = CWnd::FromHandle(g_pressed);
    if (!w) w = WindowFromPoint(s);
    if (!w) return nullptr;
    POINT p = s;
    w->ScreenToClient(&p);
    *client = p;
    return w;
}

CWnd* ScreenPress(CPoint s, Qt::MouseButton b) {
    CPoint c;
    CWnd* w = AtScreen(s, &c);
    if (w) MousePress(w, c, b);
    g_pressed = w ? w->m_hWnd : nullptr;
    return w;
}

CWnd* ScreenRelease(CPoint s, Qt::MouseButton b) {
    CPoint c;
    CWnd* w = AtScreen(s, &c);
    if (w) MouseRelease(w, c, b);
    // Cleared even when no window took the release, so later moves are not tied to the old one.
    g_pressed = nullptr;
    return w;
}

CWnd* ScreenMove(CPoint s) {
    CPoint c;
    CWnd* w = AtScreen(s, &c);
    if (w) MouseMove(w, c);
    return w;
}

static QWidget* KeyTarget(CWnd* w) {
    QWidget* qw = w->GetWidget();
    if (QWidget* f = qw->focusProxy()) return f;
    return qw;
}

void KeyClick(CWnd* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(KeyTarget(w), key, mods);
}

// The target is looked up for each character, so a focus proxy that changes while typing gets the
// rest. Null text types nothing.
void TypeText(CWnd* w, const char* text) {
    for (const char* p = text; p && *p; ++p) QTest::keyClick(KeyTarget(w), *p);
}

QImage RenderWindow(CWnd* w) {
    Pump();
    QWidget* qw = w->GetWidget();
    QImage img(qw->size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so pixels the window leaves unpainted need this
    // fill to read as alpha 0.
    img.fill(Qt::transparent);
    // Rendered without the window's shape: the see-through pixels show as alpha 0 by themselves.
    const QRegion shape = qw->mask();
    if (!shape.isEmpty()) qw->clearMask();
    qw->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (!shape.isEmpty()) qw->setMask(shape);
    return img;
}

void KeepShot(CWnd* w, const std::string& file) {
    QImage img;
    if (QGuiApplication::platformName() == "xcb") {
        CRect rc;
        w->GetWindowRect(&rc);
        // Grabbed until the window's rectangle holds more than Xvfb's empty screen.
        PumpUntil(
            [&] {
                const QImage all = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                img = all.copy(QRect(rc.left, rc.top, rc.Width(), rc.Height()));
                QSet<QRgb> colours;
                // Every third pixel is enough: a 300 by 200 window gives 100 x 67 = 6700 samples.
                // If 12 colours never appear, the last grab is saved all the same.
                for (int y = 0; y < img.height(); y += 3)
                    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y) & 0xFFFFFF);
                return colours.size() >= 12;
            },
            10000);
    } else {
        img = RenderWindow(w);
    }
    const std::filesystem::path path = BinaryDir() / "screens" / file;
    std::filesystem::create_directories(path.parent_path());
    img.save(QString::fromStdString(path.string()), "PNG");
}

COLORREF PixelAt(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

int AlphaAt(const QImage& img, int x, int y) {
    return qAlpha(img.pixel(x, y));
}

struct ModalDriver::Impl {
    std::function<CWnd*()> current;
    std::function<void(CWnd&)> act;
    UINT closeMessage = WM_CLOSE;
    qint64 limit = 0;
    QTimer timer;
    QElapsedTimer shown;
    bool acted = false, closed = false;
    std::string strays;

    void Tick() {
        CWnd* w = current();
        if (!w || !w->GetWidget()) return;
        QWidget* top = w->GetWidget()->window();
        if (!top->isVisible()) return;
        // The limit counts from the first tick that sees the window visible, so slow work before
        // it opens costs nothing.
        if (!shown.isValid()) shown.start();
        if (shown.elapsed() > limit) {
            // Posted once. Later ticks also end in this branch, so act cannot start after the
            // limit.
            if (!closed) w->PostMessage(closeMessage, 0, 0);
            closed = true;
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (acted || !modal) return;
        if (modal != top) {
            std::string what = modal->windowTitle().toStdString();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) what += ": " + box->text().toStdString();
            strays += (strays.empty() ? "" : "; ") + ("\"" + what + "\"");
            // One box is closed per tick; the next tick looks again, so stacked boxes go one after
            // another before act runs.
            modal->close();
            return;
        }
        // Set before the call, so Acted() is already true while act runs and no later tick starts
        // it again.
        acted = true;
        act(*w);
    }
};

ModalDriver::ModalDriver(std::function<CWnd*()> current, std::function<void(CWnd&)> act, UINT closeMessage,
                         int limitMs)
    : m_p(std::make_unique<Impl>()) {
    m_p->current = std::move(current);
    m_p->act = std::move(act);
    m_p->closeMessage = closeMessage;
    m_p->limit = TimeLimit(limitMs);
    // The raw pointer is sound because the timer is a member of the Impl it points to and stops
    // with it.
    QObject::connect(&m_p->timer, &QTimer::timeout, [impl = m_p.get()] { impl->Tick(); });
    m_p->timer.start(10);
}

ModalDriver::~ModalDriver() = default;

bool ModalDriver::Acted() const {
    return m_p->acted;
}

std::string ModalDriver::Report() const {
    std::string out = m_p->acted ? "the window was driven" : "the window never stood on top";
    if (!m_p->strays.empty()) out += "; boxes closed above it: " + m_p->strays;
    if (m_p->closed) out += "; it was still open at the time limit and was closed";
    return out;
}

}  // namespace ztest
