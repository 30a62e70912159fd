// Inside the window layer: the object that turns Qt events into messages and delivers posted
// messages and timers on the GUI thread.
#pragma once

#include <QObject>
#include <map>
#include <utility>

#include "platform/ui/WinDefs.h"

class QDialog;
// A QDialog::exec of the platform's own (a message box, a file picker) while it runs, so that
// EndModalLoops (Wnd.h) can end it.
struct ModalLoopScope {
    explicit ModalLoopScope(QDialog* d);
    ~ModalLoopScope();
    QDialog* dialog;
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};
// True once EndModalLoops ran: a modal asked for now returns as cancelled without showing.
bool ModalLoopsEnded();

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
