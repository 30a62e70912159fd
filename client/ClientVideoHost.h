// What the client's decode threads ask of the main window: the video window and its view mode, the
// decoder library, the connection's covert channels and camera names, the play clock, the local
// preferences and the audio marks. Called from the decode threads.
#pragma once

#include "client/ClientVideoThread.h"

class CClientDlg;

class CClientVideoHost : public IClientVideoHost {
public:
    explicit CClientVideoHost(CClientDlg& dlg) : m_dlg(dlg) {}

    IMultiTiles* VideoTiles() override;
    int ViewMode() const override;
    void* DecoderProc(const char* name) const override;
    bool IsCovertChannel(int channel) const override;
    DWORD PlayClockTime(int viewMode) const override;
    void ShowFrameTime(int channel, DWORD time) override;
    int DeinterlaceSetting(int channel) const override;
    bool StackedFields() const override;
    void LocalCameraName(int channel, char* out, std::size_t size) const override;
    void RecorderCameraName(int channel, char* out, std::size_t size) const override;
    void LoadResString(UINT id, char* out, std::size_t size) const override;
    int AudioShown(int viewMode, bool mix) const override;
    int GetAudioMark(int viewMode, int channel, bool mix) const override;
    void PostDecoderInitError() override;

private:
    CClientDlg& m_dlg;
};
