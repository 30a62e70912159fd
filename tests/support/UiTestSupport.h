// Driving windows of the window layer in tests: synthetic mouse and keys, pumping the event loop,
// rendering a window into an image.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>

#include "platform/ui/Wnd.h"

namespace ztest {

// Processes pending events (posted messages, timers, paints) for about ms milliseconds.
void Pump(int ms = 0);
// Processes events until cond() holds; false after TimeLimit(timeoutMs).
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 3000);

// Shows a top-level window and waits until it is exposed.
void ShowAndWait(CWnd* w);

// Mouse input through the window system, in client coordinates of w (routing, capture, enter and
// leave happen as for real input).
void MousePress(CWnd* w, CPoint client, Qt::MouseButton b = Qt::LeftButton);
void MouseRelease(CWnd* w, CPoint client, Qt::MouseButton b = Qt::LeftButton);
void MouseMove(CWnd* w, CPoint client);
void MouseClick(CWnd* w, CPoint client, Qt::MouseButton b = Qt::LeftButton);
void MouseDoubleClick(CWnd* w, CPoint client);
// The same at a screen point: the input goes to the window that WindowFromPoint finds there.
CWnd* ScreenPress(CPoint screen, Qt::MouseButton b = Qt::LeftButton);
CWnd* ScreenRelease(CPoint screen, Qt::MouseButton b = Qt::LeftButton);
CWnd* ScreenMove(CPoint screen);

// Keys to the window's widget (or its focus widget).
void KeyClick(CWnd* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void TypeText(CWnd* w, const char* text);

// The window as it paints now (ARGB; see-through pixels of layered windows have alpha 0).
QImage RenderWindow(CWnd* w);
// The colour of a pixel as a COLORREF (alpha dropped).
COLORREF PixelAt(const QImage& img, int x, int y);
int AlphaAt(const QImage& img, int x, int y);
// Keeps a picture of the window for people to look at, as screens/<file> under BinaryDir(): on a real
// X server (Xvfb) what the screen shows once the window's rectangle is painted, elsewhere the render.
void KeepShot(CWnd* w, const std::string& file);

// Drives a modal window a call is about to run: once current() names a window that is the
// application's modal on top, act runs on it, once, inside that window's loop. A modal box standing
// above it before that is closed and its title and text kept, so that a box nobody expected shows in
// the failure instead of silently taking the clicks. A window still open TimeLimit(limitMs) after it
// first showed is sent closeMessage, so that a test fails instead of hanging in its loop. current()
// returns nullptr while there is no such window (and once it is gone). Lives in the test case's scope,
// so it never acts on a later case's window.
class ModalDriver {
public:
    ModalDriver(std::function<CWnd*()> current, std::function<void(CWnd&)> act, UINT closeMessage = WM_CLOSE,
                int limitMs = 15000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;
    bool Acted() const;
    // What a failed wait prints: whether act ran, the boxes closed on the way, a window closed late.
    std::string Report() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

}  // namespace ztest
