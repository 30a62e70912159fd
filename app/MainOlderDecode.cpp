/*
 * Answers the decode loops' questions by looking up the connection, screen or player at the moment
 * of the call. Connection state is copied into plain structs, and the two players are reached
 * through atomic pointers that their setters change. A missing connection, screen or player yields
 * false, -1 or no action.
 */
#include "app/MainOlderDecode.h"

#include "app/MainDecode.h"
#include "app/ZelkomApp.h"
#include "backup/FilePlayer.h"
#include "backup/LocalPlay.h"
#include "live/SingleScreenDlg.h"
#include "protocol/ConnectionHost.h"
#include "media/IvnetDecoder.h"
#include "protocol/DvrConnection.h"
#include "protocol/LiveScreens.h"

IDecodeHost* CMainLoopSources::Mpeg4Decoder() {
    return &m_app;
}

CCriticalSection* CMainLoopSources::IvnetLock() {
    return &m_app.IvnetLock();
}

bool CMainLoopSources::LoopConnection(int slot, int channel, LoopConnectionState* out) const {
    CDvrConnection* c = m_app.Connections().SlotConnection(slot);
    if (!c || channel < 0 || channel >= 16) return false;
    *out = LoopConnectionState{};
    // Generation 0 reports family 0 whatever m_nModelFamily holds.
    out->family = c->m_nGeneration == 0 ? 0 : c->m_nModelFamily.load();
    out->receivedMask = c->m_wChannelMask;
    out->liveOn = c->m_bLiveOn != 0;
    // Picks the channel's own bit: mask 0x0008 and channel 3 give 1.
    out->covertMarked = (c->m_wCovertMask >> channel) & 1;
    out->audioMask = c->m_nAudioMask;
    return true;
}

void CMainLoopSources::SetChannelHidden(int slot, int channel, BYTE hidden) {
    if (CDvrConnection* c = m_app.Connections().SlotConnection(slot)) c->SetChannelHidden(channel, hidden);
}

void CMainLoopSources::SetScreenChannelMask(int screen, DWORD mask) {
    ILiveScreenHost* s = m_host.LiveScreens();
    if (IMultiScreen* m = s ? s->MultiScreen(screen) : nullptr) m->SetChannelMask(mask, false);
}

int CMainLoopSources::ScreenFocusChannel(int screen) const {
    ILiveScreenHost* s = m_host.LiveScreens();
    IMultiScreen* m = s ? s->MultiScreen(screen) : nullptr;
    return m ? m->FocusChannel() : -1;
}

void CMainLoopSources::DrawTileNoUpdate(int screen, int tile) {
    if (screen == 0) m_app.Live().Single().DrawTileNoUpdate(tile);
}

void CMainLoopSources::SetTilePaintHold(int tile, BOOL hold) {
    m_app.Live().Single().SetTilePaintHold(tile, hold);
}

IDecodeLoopSources* CMainDecode::LoopSources() {
    // Null tells the caller that these loops are switched off.
    return m_bOlderLoopsOff ? nullptr : &m_loopSources;
}

bool CMainLoopSources::FilePlayer(FilePlayerState* out) const {
    // Loaded once, so the test and the use see the same pointer even if SetFilePlayer changes it
    // in between. This does not keep the player alive; its owner must see to that.
    const CFilePlayer* p = m_pFilePlayer.load();
    if (!p) return false;
    *out = p->State();
    return true;
}

bool CMainLoopSources::LocalPlay(LocalPlayState* out) const {
    const CLocalPlay* p = m_pLocalPlay.load();
    if (!p) return false;
    *out = p->State();
    return true;
}
