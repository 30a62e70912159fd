// What the application asks of the main window that only the window can do: the site tree's channel
// items and the play panels' controls. Connection threads reach it through the application; the window
// outlives every connection.
#pragma once

struct SiteTreeJob;
class IRemotePlayHost;

class IMainWindowHook {
public:
    virtual ~IMainWindowHook() = default;
    // Any thread: queues work on a slot's channel items, which the window runs on its loop when
    // WM_SITE_TREE_WORK arrives.
    virtual void QueueSiteTreeWork(SiteTreeJob&& job) = 0;
    // The window's play panels, clocks and buttons.
    virtual IRemotePlayHost& RemotePlay() = 0;
};
