// The Single screen window in the main window: the controls' view of it and what it asks of the main
// window and the connections.
#pragma once

#include "app/MainWindowParts.h"
#include "live/SingleScreenDlg.h"

class CCmsDlg;

// Works in both directions: the ISingleScreenWindow calls go on to m_screen, the
// ISingleScreenOwner questions are answered through m_main. CCmsDlg makes one object, keeps it,
// and hands it out as the window only while the screen mode is 1.
class CSingleScreenParts : public ISingleScreenWindow, public ISingleScreenOwner {
public:
    CSingleScreenParts(CCmsDlg& main, CSingleScreenDlg& screen) : m_main(main), m_screen(screen) {}

    // ISingleScreenWindow
    void SetSplitMode(int mode) override { m_screen.SetSplitMode(mode); }
    void ClearOneTileToggle() override { m_screen.ClearOneTileToggle(); }
    void UpdatePictureMask() override { m_screen.UpdatePictureMask(); }
    void SetGroupPageHold(bool bHold) override { m_screen.SetGroupPageHold(bHold ? TRUE : FALSE); }
    int GetFocusTile() const override { return m_screen.FocusTile(); }
    void SetFocusTile(int tile) override { m_screen.SetFocusTile(tile); }
    bool IsFocusVisible(int tile) const override { return m_screen.IsFocusVisibleAt(tile); }
    int GetCurrentGroup() const override { return m_screen.CurrentGroup(); }
    void SetCurrentGroup(int group) override { m_screen.SetCurrentGroup(group); }
    int GetGroupSplitMode(int group) const override { return m_screen.Groups().ModeOf(group); }
    void SetScreenArea(const RECT& rc, COLORREF crBackground) override;

    // ISingleScreenOwner
    int PtzFollowSlot() const override;
    // Gives -1 when the slot has no connection.
    int PtzChannel(int slot) const override;
    // Stores the channel first. Returns true without sending when the slot's source is of
    // generation 0; otherwise sends the channel and returns false, as it does with no connection.
    bool MovePtzChannel(int slot, int channel, bool clearPadMode) override;
    bool LiveFrozen(int slot) const override;
    // Fills out only when it returns true, which needs a logged-in connection.
    bool PtzState(int slot, SinglePtzState* out) const override;
    bool HasAudioOut() const override;
    void ShowSplitButtons(int mode) override;
    void ShowGroupButtons(int group) override;
    void SetSingleSplit(int mode) override;
    int DateFormat() const override;
    bool StartSnapshot(SingleSnapshot&& shot, const char* prefix) override;
    // May block the caller: a busy picture is tried up to 500 times with a 1 ms sleep between,
    // then it returns false.
    bool CopyLivePicture(int slot, int channel, std::size_t bytes, std::vector<BYTE>* out) override;

private:
    // Both are references, so the main window and the screen must outlive this object.
    CCmsDlg& m_main;
    CSingleScreenDlg& m_screen;
};
