/*
 * Turns a snapshot of one recorder's state into its context menu, and a chosen command id back
 * into an action. BuildSiteMenu fills the entries through Builder; DecideSiteCommand works from
 * the state again and never sees the menu or its enabled flags. One id means different things for
 * different recorders (22027 is a log, the microphone or audio), so the branches of the two
 * functions have to stay in step. Nothing is kept between calls.
 */
#include "app/SiteMenus.h"

#include "platform/resources/ResourceStrings.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

// Families 1 and 4 before their first product version: the account level decides, not the rights.
bool EarlyK7000(const SiteMenuState& s) {
    return s.generation == 1 && (s.family == MF_K7000 || s.family == MF_M7000) && s.productMajor == 0;
}

// The families whose menu has Audio, Live Freeze and the screen positions in place of Mike Audio.
bool AudioFamily(int f) {
    return f == MF_P7000 || f == MF_P6000 || f == MF_S7000 || f == MF_N2150 || f == MF_VX3020 ||
           f == MF_VX3020N || f == MF_TW7000;
}

// Both families are also in AudioFamily, and BuildSiteMenu relies on it: the relay entries are
// added inside its audio branch, so a family listed only here would get popup 8 without them.
bool RelayFamily(int f) {
    return f == MF_VX3020N || f == MF_TW7000;
}

// Entries appear in the order they are added. The state is held by reference, so it has to outlive
// the builder.
class Builder {
public:
    explicit Builder(const SiteMenuState& s) : m_s(s) {}
    void Add(UINT id, UINT text, bool enabled = true) { Add(id, LoadResString(text), enabled); }
    void Add(UINT id, const CString& text, bool enabled) { m_menu.entries.push_back({id, text, enabled}); }
    void ConnectItem() { Add(22020, m_s.hasChannels ? IDS_DISCONNECT : IDS_CONNECT); }
    // Remote play is tested first: while it runs, the entry reads Live On and is disabled even if
    // liveOn is set. Live Off needs no channels, only starting does.
    void LiveItem(UINT id = 22021) {
        if (m_s.remotePlay)
            Add(id, IDS_LIVE_ON, false);
        else if (m_s.liveOn)
            Add(id, IDS_LIVE_OFF);
        else
            Add(id, IDS_LIVE_ON, m_s.hasChannels);
    }
    void RecordingItem(UINT id) { Add(id, m_s.recording ? IDS_RECORDING_OFF : IDS_RECORDING_ON); }
    void PtzItem(UINT id) { Add(id, IDS_PTZ_CONTROL, m_s.liveOn && !m_s.ptzOpen); }
    void MikeItem(UINT id) {
        if (m_s.talkHere)
            Add(id, IDS_MIKE_AUDIO_STOP);
        else
            Add(id, IDS_MIKE_AUDIO_START, !m_s.talkElsewhere && m_s.hasChannels);
    }
    void AudioItem(UINT id) {
        if (m_s.audioOn)
            Add(id, IDS_AUDIO_OFF);
        else
            Add(id, IDS_AUDIO_ON, m_s.hasChannels);
    }
    void FreezeItem(UINT id) {
        Add(id, m_s.liveFrozen ? IDS_LIVE_FREEZE_OFF : IDS_LIVE_FREEZE_ON, m_s.liveOn);
    }
    // Takes two ids in a row, Save and then Load: 22030 and 22031 for the audio families, 22032
    // and 22033 for MF_M7000. DecideSiteCommand matches these numbers.
    void PositionItems(UINT save) {
        const bool on = !m_s.singleMode && m_s.liveOn;
        Add(save, IDS_SAVE_SCREEN_POSITION, on);
        Add(save + 1, IDS_LOAD_SCREEN_POSITION, on);
    }
    void RelayItem(UINT id, const CString& name, BYTE state) {
        const char* tail = state == 1 ? " On" : state == 2 ? " Off" : " (Normal)";
        Add(id, name + tail, state == 1 || state == 2);
    }
    // 22020-22026 of the newer recorders' full popups.
    void NewCommon() {
        ConnectItem();
        LiveItem();
        Add(22022, IDS_REMOTE_SEARCH);
        Add(22023, IDS_REMOTE_SETUP);
        RecordingItem(22024);
        PtzItem(22025);
        Add(22026, IDS_FIRMWARE_UPGRADE);
    }
    SiteMenu m_menu;

private:
    const SiteMenuState& m_s;
};

}  // namespace

SiteMenu BuildSiteMenu(bool siteWithSlot, const SiteMenuState& s) {
    Builder b(s);
    SiteMenu& m = b.m_menu;
    if (!siteWithSlot) {
        m.popup = 0;
        b.Add(22020, IDS_CONNECT);
        return m;
    }
    if (s.generation == 0) {
        b.ConnectItem();
        b.LiveItem();
        if (!s.oldAdmin) {
            m.popup = 2;
            return m;
        }
        m.popup = 1;
        if (s.remotePlay)
            b.Add(22022, IDS_REMOTE_PLAY_OFF);
        else
            b.Add(22022, IDS_REMOTE_PLAY_ON, !s.singleMode && s.hasChannels);
        if (s.transferHere)
            b.Add(22023, IDS_DOWNLOAD_STOP);
        else
            b.Add(22023, IDS_DOWNLOAD_START, !s.transferElsewhere && s.hasChannels);
        // From here the older popup gives the ids other meanings than NewCommon: setup is 22025
        // instead of 22023, and PTZ 22026 instead of 22025.
        b.RecordingItem(22024);
        b.Add(22025, IDS_REMOTE_SETUP);
        b.PtzItem(22026);
        b.Add(22027, IDS_LOG_INFO);
        b.Add(22028, IDS_FIRMWARE_UPGRADE);
        return m;
    }
    if (EarlyK7000(s)) {
        if (s.account != 0) {
            // Account 2 gets three entries; any other non-zero account gets popup 6 with the first
            // two.
            m.popup = s.account == 2 ? 5 : 6;
            b.ConnectItem();
            b.LiveItem();
            if (s.account == 2) b.Add(22022, IDS_REMOTE_SEARCH);
            return m;
        }
        // An MF_M7000 of major version 0 also gets popup 3, without freeze, reboot, relay or
        // position entries; from major version 1 on it gets popup 4 with them.
        m.popup = 3;
        b.NewCommon();
        b.MikeItem(22027);
        b.AudioItem(22028);
        return m;
    }
    const int f = s.family;
    // RelayFamily has to be asked before AudioFamily, which contains the same two families:
    // MF_TW7000 would otherwise get 7 instead of 8.
    m.popup = f == MF_K7000 ? 3 : RelayFamily(f) ? 8 : AudioFamily(f) ? 7 : 4;
    b.NewCommon();
    if (AudioFamily(f)) {
        // Without a microphone entry, audio, freeze and reboot each sit one id lower than in the
        // branch below; DecideSiteCommand allows for this through audioFamily.
        b.AudioItem(22027);
        b.FreezeItem(22028);
        b.Add(22029, IDS_REBOOT_SYSTEM);
        b.PositionItems(22030);
        if (RelayFamily(f)) {
            const CString relay = LoadResString(IDS_RELAY_CONTROL);
            for (int i = 0; i < 4; ++i) {
                CString name;
                name.Format("%s_%02d", relay.c_str(), i + 1);
                b.RelayItem(22032 + static_cast<UINT>(i), name, s.relay[i]);
            }
        }
        return m;
    }
    b.MikeItem(22027);
    b.AudioItem(22028);
    b.FreezeItem(22029);
    b.Add(22030, IDS_REBOOT_SYSTEM);
    if (f == MF_M7000) {
        b.RelayItem(22031, LoadResString(IDS_RELAY_CONTROL), s.relay4);
        b.PositionItems(22032);
    }
    return m;
}

SiteCommand DecideSiteCommand(UINT command, bool selected, const SiteMenuState& s) {
    using A = SiteAction;
    SiteCommand c;
    auto act = [&](A a) {
        c.action = a;
        return c;
    };
    // Connect is decided before the test for a selected, connected site, because a site that is
    // not connected is the one it serves. Once channel items exist, the same id means disconnect
    // and needs both flags.
    if (command == 22020) {
        if (!s.hasChannels) return act(A::Connect);
        return act(selected && s.connected ? A::Disconnect : A::None);
    }
    if (!selected || !s.connected) return c;
    const bool old = s.generation == 0;
    const bool early = EarlyK7000(s);
    const int f = s.family;
    const bool audioFamily = !old && AudioFamily(f);
    switch (command) {
        case 22021:
            return act(s.liveOn ? A::LiveStop : A::LiveStart);
        case 22022:
            if (old) {
                if (s.remotePlay) return act(A::RemotePlayStop);
                return act(s.remoteSetupOpen ? A::None : A::RemotePlayStart);
            }
            if (early) return act(s.account != 0 && s.account != 2 ? A::NoAuthority : A::RemoteSearch);
            // Right 2 or right 3 opens the search, but right 3 alone does not while a transfer
            // runs, here or elsewhere; that case returns None, not NoAuthority.
            if (!s.rights[2] && !s.rights[3]) return act(A::NoAuthority);
            if (!s.rights[2] && (s.transferHere || s.transferElsewhere)) return c;
            return act(A::RemoteSearch);
        case 22023:
            if (old) return act(s.transferHere ? A::TransferStop : A::TransferInfo);
            if ((f == MF_S7000 || f == MF_N2150 || f == MF_VX3020) && s.webSetupRunning) return c;
            if (early) return act(s.account == 0 ? A::RequestDbInfo : A::NoAuthority);
            if (!s.rights[1]) return act(A::NoAuthority);
            // An MF_K7000 above version 1.0, such as 1.1 or 2.0, asks for the password first; 1.0
            // itself goes straight to RequestDbInfo, and major version 0 was settled by `early`.
            if ((f == MF_K7000 && (s.productMajor > 1 || (s.productMajor == 1 && s.productMinor != 0))) ||
                (f == MF_P6000 && (s.helloByte14 == 5 || s.helloByte14 == 6)))
                return act(A::PasswordThenDbInfo);
            return act(A::RequestDbInfo);
        case 22024: {
            if (!old) {
                if (early ? s.account != 0 : !s.rights[0]) return act(A::NoAuthority);
            }
            if (!s.recording) return act(A::RecordOn);
            // Only stopping can ask for a password. An MF_M7000 asks at major version 0, through
            // `early`, but not at later versions.
            const bool ask = old || early || f == MF_K7000 || f == MF_P7000 || f == MF_P6000 || f == MF_S5030;
            return act(ask ? A::PasswordThenRecordOff : A::RecordOff);
        }
        case 22025:
            if (old) return act(A::OldRemoteSetup);
            if (s.ptzOpen) return c;
            if (!early && !s.rights[4]) return act(A::NoAuthority);
            return act(A::PtzControl);
        case 22026:
            if (old) return act(s.ptzOpen ? A::None : A::PtzControl);
            return act(s.firmwareOpen ? A::None : A::FirmwareUpgrade);
        case 22027:
            if (old) return act(A::LogList);
            if (audioFamily) return act(A::AudioToggle);
            // Talk is for families 1 and 4 with an administrator login only.
            return act((f == MF_K7000 || f == MF_M7000) && s.account == 0 ? A::TalkToggle : A::None);
        case 22028:
            if (old) return act(A::FirmwareUpgrade);
            return act(audioFamily ? A::FreezeToggle : A::AudioToggle);
        case 22029:
            if (old) return c;
            return act(audioFamily ? A::Reboot : A::FreezeToggle);
        case 22030:
            if (old) return c;
            // The menu shows "Reboot System" here for every family outside the audio ones.
            return act(audioFamily ? A::SaveScreenPosition : A::Reboot);
        case 22031:
            if (old) return c;
            if (f == MF_M7000) return act(A::RelayFamily4);
            return act(audioFamily ? A::LoadScreenPosition : A::None);
        case 22032:
        case 22033:
        case 22034:
        case 22035:
            if (old) return c;
            if (f == MF_M7000 && command == 22032) return act(A::SaveScreenPosition);
            if (f == MF_M7000 && command == 22033) return act(A::LoadScreenPosition);
            if (RelayFamily(f)) {
                // Set before act, which returns a copy of c. Command 22034 gives item 2, the entry
                // BuildSiteMenu made from relay[2].
                c.relayItem = static_cast<int>(command - 22032);
                return act(A::RelayItem);
            }
            return c;
        default:
            return c;
    }
}
