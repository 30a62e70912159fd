// What the main window asks of the player of a downloaded recording while it plays: its mode and speed
// for the play buttons and the slow-play bar, a mode change, the position slider's seek, and its end.
#pragma once

class CCriticalSection;

class IClientLocalPlayer {
public:
    virtual ~IClientLocalPlayer() = default;
    // The play mode (ClientPlayMode) and speed in force.
    virtual int PlayMode() const = 0;
    virtual int PlaySpeed() const = 0;
    virtual void SetPlayMode(int mode) = 0;
    // Ends its threads and gives the video window back; the window deletes it afterwards.
    virtual void StopPlay() = 0;
    // The speed the video window's on-screen display shows.
    virtual int GetPlaySpeedIndicator() const { return 0; }
    // The position slider: pressed, dragged, let go `pos` seconds into the recording.
    virtual void OnSliderDown() {}
    virtual void OnSliderMove() {}
    virtual void OnSliderUp(int pos) { (void)pos; }
    // The reading thread still runs.
    virtual bool IsPlaying() const { return false; }
    // Held while a frame goes into a decode queue (the picture grab takes it); null without one.
    virtual CCriticalSection* QueueLock() { return nullptr; }
};
