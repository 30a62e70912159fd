// Driving windows of the window layer in tests: synthetic mouse and keys, pumping the event loop,
// rendering a window into an image.
#pragma once

#include <functional>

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

}  // namespace ztest
