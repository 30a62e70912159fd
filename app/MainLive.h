// The main window's live screens: the sixteen Multi screen windows and the Single screen window, which
// the connections feed through ILiveScreenHost and the decode objects ask through IVideoThreadHost; the
// screen mode, the heard screen and the play-screen fields the reassembly writes. It also starts live
// video on the recorders named on the command line once they have logged in.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "live/MultiScreenDlg.h"
#include "live/SingleScreenDlg.h"
#include "media/VideoThread.h"
#include "platform/base/CString.h"
#include "platform/sys/CriticalSection.h"
#include "protocol/LiveScreens.h"

class CConnectionTable;
class CDvrConnection;
class IConnectionHost;

class CMainLive : public ILiveScreenHost, public IVideoThreadHost {
public:
    static constexpr int kScreens = 16;

    CMainLive(IConnectionHost& host, CConnectionTable& conns, CCriticalSection& reconnectLock);
    CMainLive(const CMainLive&) = delete;
    CMainLive& operator=(const CMainLive&) = delete;

    // ILiveScreenHost and IVideoThreadHost (1 Single mode, 0 Multi mode).
    int ScreenMode() const override { return m_nScreenMode.load(); }
    IMultiScreen* MultiScreen(int screen) override;
    ISingleScreen* SingleScreen() override { return &m_single; }
    // The current view's selected panel: view x 4 + panel (1-4).
    int HeardScreen() const override { return m_nCurrentView.load() * 4 + m_nViewScreen.load(); }
    void SetScreenSplitButton(int screen, int button) override;
    WORD PlayVisibleMask() const override { return m_wPlayVisibleMask.load(); }
    void SetPlayVisibleMask(WORD mask) override { m_wPlayVisibleMask = mask; }
    void SetPlayClock(int screen, DWORD recordingTime) override;
    int CurrentView() const override { return m_nCurrentView.load(); }
    CCriticalSection* ReconnectLock() override { return &m_csReconnect; }
    void LoadScreenPosition(int slot, int which) override;
    bool SlotSource(int slot, int* generation, int* family) const override;
    int ScreenSource(int screen) const override;
    void LocalPlaySource(int* generation, int* family) const override;
    void SetScreenTileBuffer(int screen, int channel, BYTE* buffer) override;

    CMultiScreenDlg* Multi(int screen) const;
    CSingleScreenDlg& Single() { return m_single; }
    // The split button pressed in a screen's panel row (-1 none) and its play clock, as last set.
    int SplitButton(int screen) const;
    DWORD PlayClock(int screen) const;

    // Live video of the whole recorder in each slot once it has logged in, the n-th slot on screen n;
    // a slot whose login does not come within a minute is left alone. Ends at shut-down.
    void RequestLiveOnLogin(const std::vector<int>& watched);
    // A live request on the slot's connection whose decoders are made with no lock held. `look` runs
    // under the reconnect lock and the slot lock and gives the screen the request would go to, or -1
    // for none; the decoders are made for that, then `ask` makes the request there with them under the
    // locks again, if `look` still finds the same connection, screen and view. It runs on the
    // connection as it is then; a slot whose connection went away meanwhile gets nothing. Decoders the
    // request does not take are stopped and deleted with no lock held. `marks`: `ask` marks the Multi
    // screen live itself. False when nothing was asked.
    using LiveLook = std::function<int(CDvrConnection&)>;
    using LiveAsk = std::function<void(CDvrConnection&, int screen, CVideoThread** made)>;
    bool RequestLive(int slot, const LiveLook& look, const LiveAsk& ask, bool marks = false);
    // Called with a request's decoders (16 entries, null where none is made) once they are made, before
    // the locks are taken to place them; tests look at the locks there.
    std::function<void(int slot, CVideoThread* const* made)> m_onLiveDecodersMade;
    // The per-channel counts of what the slot's connection assembled and dropped; empty without one.
    CString LiveCounts(int slot) const;

    std::atomic<int> m_nScreenMode{1};
    std::atomic<int> m_nCurrentView{0};
    std::atomic<int> m_nViewScreen{1};

private:
    IConnectionHost& m_host;
    CConnectionTable& m_conns;
    CCriticalSection& m_csReconnect;
    std::array<std::unique_ptr<CMultiScreenDlg>, kScreens> m_multi;
    CSingleScreenDlg m_single;
    std::atomic<WORD> m_wPlayVisibleMask{0};
    std::array<std::atomic<int>, kScreens> m_nSplitButton;
    std::array<std::atomic<DWORD>, kScreens> m_dwPlayClock;
    std::atomic<DWORD> m_nWatchThreadID{0};
};
