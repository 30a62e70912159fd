// What the main window asks of the player of a downloaded recording while it plays: its mode and speed
// for the play buttons and the slow-play bar, a mode change, and its end.
#pragma once

class IClientLocalPlayer {
public:
    virtual ~IClientLocalPlayer() = default;
    // The play mode (ClientPlayMode) and speed in force.
    virtual int PlayMode() const = 0;
    virtual int PlaySpeed() const = 0;
    virtual void SetPlayMode(int mode) = 0;
    // Ends its threads and gives the video window back; the window deletes it afterwards.
    virtual void StopPlay() = 0;
};
