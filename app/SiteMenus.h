// The site tree's context menu: which popup and entries a recorder's state gives, and what each
// command does for it. Both are plain functions of the state, so the window only gathers the state
// and carries out the answer.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

inline constexpr UINT IDM_SITE_FIRST = 22020;
inline constexpr UINT IDM_SITE_LAST = 22049;

// What the menu and the commands read of one site and its connection.
struct SiteMenuState {
    bool connected = false;    // the site's slot holds a connected connection
    bool hasChannels = false;  // the site item has channel items
    int generation = 1;        // 0 older, 1 newer
    int family = 0;
    int productMajor = 0, productMinor = 0;
    int account = 0;        // newer: hello byte 7, 0 administrator
    bool oldAdmin = false;  // older: logged in as administrator
    BYTE helloByte14 = 0;
    BYTE rights[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // the logged-in user's rights
    bool liveOn = false, liveFrozen = false, remotePlay = false, recording = false;
    bool transferHere = false, transferElsewhere = false;
    bool talkHere = false, talkElsewhere = false, audioOn = false;
    bool singleMode = true, ptzOpen = false, firmwareOpen = false, remoteSetupOpen = false;
    bool webSetupRunning = false;
    BYTE relay[4] = {};  // families 8 and 10: 1 on, 2 off, else normal
    BYTE relay4 = 0;     // family 4's one relay, the same values
};

struct SiteMenuEntry {
    UINT id;
    CString text;
    bool enabled;
};

struct SiteMenu {
    int popup = 0;
    std::vector<SiteMenuEntry> entries;
};

// The popup and its entries for the selected item: `siteWithSlot` is false for the root, a group, or
// a site (or channel) without a connected slot.
SiteMenu BuildSiteMenu(bool siteWithSlot, const SiteMenuState& s);

enum class SiteAction {
    None,
    NoAuthority,  // "No authority to access!" (notice kind 15)
    Connect,
    Disconnect,
    LiveStop,
    LiveStart,
    RemotePlayStop,
    RemotePlayStart,
    RemoteSearch,
    TransferStop,
    TransferInfo,
    RequestDbInfo,
    PasswordThenDbInfo,
    OldRemoteSetup,
    RecordOn,
    RecordOff,
    PasswordThenRecordOff,
    PtzControl,
    FirmwareUpgrade,
    AudioToggle,
    TalkToggle,
    LogList,
    FreezeToggle,
    Reboot,
    SaveScreenPosition,
    LoadScreenPosition,
    RelayFamily4,
    RelayItem,
};

struct SiteCommand {
    SiteAction action = SiteAction::None;
    int relayItem = -1;  // RelayItem: 0-3
};

// What `command` (22020-22049) does for one site. `selected` says the site item is the selected one;
// only then is its connection's state known, and otherwise only Connect acts.
SiteCommand DecideSiteCommand(UINT command, bool selected, const SiteMenuState& s);
