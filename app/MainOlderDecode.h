// What the older-generation and P7000 decode loops and the tiles' sound icons read of the program:
// the MPEG-4 decoder, the ivnet lock, the connection behind a channel,
// the Multi screens' masks and the two local players. The dual-monitor window does not exist in the
// program yet: its query answers "none".
#pragma once

#include <atomic>

#include "media/DecodeLoopSources.h"

class CFilePlayer;
class CLocalPlay;
class CZelkomApp;
class IConnectionHost;

class CMainLoopSources : public IDecodeLoopSources {
public:
    // The Multi screens are the ones `host` hands the connections.
    CMainLoopSources(CZelkomApp& app, IConnectionHost& host) : m_app(app), m_host(host) {}

    IDecodeHost* Mpeg4Decoder() override;
    CCriticalSection* IvnetLock() override;
    bool LoopConnection(int slot, int channel, LoopConnectionState* out) const override;
    void SetChannelHidden(int slot, int channel, BYTE hidden) override;
    bool LocalPlay(LocalPlayState* out) const override;
    // The older generation's local player the loops read, null when none plays.
    void SetLocalPlay(const CLocalPlay* p) { m_pLocalPlay = p; }
    bool FilePlayer(FilePlayerState* out) const override;
    // The player of downloaded recordings the loops read, null when none plays.
    void SetFilePlayer(CFilePlayer* p) { m_pFilePlayer = p; }
    CFilePlayer* FilePlayerObject() const { return m_pFilePlayer.load(); }
    // No window creates one: it stays null, as the program's dual-monitor pointer does.
    IDualMonitor* DualMonitor() override { return nullptr; }
    void SetScreenChannelMask(int screen, DWORD mask) override;
    int ScreenFocusChannel(int screen) const override;
    // Multi screens draw a hidden channel's tile covert from the connection's hidden flag; the Single
    // screen is told.
    void DrawTileNoUpdate(int screen, int tile) override;
    void SetTilePaintHold(int tile, BOOL hold) override;

private:
    CZelkomApp& m_app;
    IConnectionHost& m_host;
    std::atomic<const CLocalPlay*> m_pLocalPlay{nullptr};
    std::atomic<CFilePlayer*> m_pFilePlayer{nullptr};
};
