// Inside the window layer: the object that turns Qt events into messages and delivers posted
// messages and timers on the GUI thread.
#pragma once

#include <QObject>
#include <map>
#include <utility>

#include "platform/ui/WinDefs.h"

class WndBridge : public QObject {
public:
    static WndBridge& Instance();
    static bool IsGuiThread();
    void Post(HWND h, UINT msg, WPARAM w, LPARAM l);
    int StartTimer(HWND h, UINT_PTR id, UINT ms);
    void StopTimer(int qtId);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::map<int, std::pair<HWND, UINT_PTR>> m_timers;
};

Qt::CursorShape CursorShapeOf(HCURSOR c);
