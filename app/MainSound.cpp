// The main window's side of talk: the recorder's acceptance makes the connection's talk object, its
// refusal or end takes it away.

#include "app/CmsDlg.h"
#include "app/MainMessages.h"
#include "app/ZelkomApp.h"
#include "protocol/DvrConnection.h"

namespace {

// The slot's connection when it is still the one the message is about.
CDvrConnection* ListenTarget(CCmsDlg& dlg, WPARAM wParam, LPARAM lParam) {
    const auto slot = static_cast<std::intptr_t>(wParam);
    if (slot < 0 || slot >= kMaxConnections) return nullptr;
    CDvrConnection* c = dlg.App().SlotConnection(static_cast<int>(slot));
    if (!c || c->m_nConnGen != static_cast<DWORD>(lParam)) return nullptr;
    return c;
}

}  // namespace

LRESULT CCmsDlg::OnListenStarted(WPARAM wParam, LPARAM lParam) {
    if (CDvrConnection* c = ListenTarget(*this, wParam, lParam)) c->CreateTalkObject();
    return 0;
}

LRESULT CCmsDlg::OnListenStopped(WPARAM wParam, LPARAM lParam) {
    if (CDvrConnection* c = ListenTarget(*this, wParam, lParam)) c->DestroyTalkObject();
    return 0;
}

LRESULT CMainMessages::OnListenStarted(WPARAM w, LPARAM l) {
    return m_dlg.OnListenStarted(w, l);
}

LRESULT CMainMessages::OnListenStopped(WPARAM w, LPARAM l) {
    return m_dlg.OnListenStopped(w, l);
}
