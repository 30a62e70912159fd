// PTZ: the pad with its preset and dome panels, the channel their commands address, and the move,
// stop and preset messages of both generations.
#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/DebugTrace.h"
#include "platform/sys/Clock.h"
#include "records/CommandCodes.h"
#include "protocol/DeviceWindows.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "records/OldDvrDB.h"

namespace {

// Move codes by key (Up, Down, Left, Right) and mode (pan, zoom).
constexpr int kOldMove[2][4] = {{66, 67, 64, 65}, {68, 69, 70, 71}};
constexpr int kOldStop = 72;
constexpr BYTE kNewMove[2][4] = {{2, 3, 1, 0}, {4, 5, 7, 6}};

}  // namespace

bool CDvrConnection::ChoosePtzChannel() {
    IDeviceWindows* w = m_host.DeviceWindows();
    const int screen = m_nScreenIdx;
    const int channels = m_nChannelNum > 0 ? std::min<int>(m_nChannelNum, kMaxChannels) : kMaxChannels;
    auto visible = [&](int c) { return w && w->PtzChannelVisible(m_nSlot, screen, c); };
    if (m_nGeneration == 0) {
        // Keep the channel while its tile shows, else the lowest shown one; none: it stays.
        const int kept = m_nPtzChannel;
        if (visible(kept)) return true;
        for (int c = 0; c < channels; ++c)
            if (visible(c)) {
                m_nPtzChannel = c;
                w->SetTilePtzState(m_nSlot, screen, c, 2);
                return true;
            }
        return false;
    }
    const WORD covert = m_wCovertMask;
    int start = -1;
    for (int c = 0; c < channels && start < 0; ++c)
        if (!(covert & (1u << c))) start = c;
    if (start < 0) return false;
    m_nPtzChannel = start;
    if (visible(start)) return true;
    for (int c = 0; c < channels; ++c)
        if (!(covert & (1u << c)) && visible(c)) {
            m_nPtzChannel = c;
            return true;
        }
    return false;
}

void CDvrConnection::OpenPtzControl() {
    IDeviceWindows* w = m_host.DeviceWindows();
    if (!w) return;
    {
        CCsGuard g(m_csPtz);
        if (m_pPtzWnd) {
            m_pPtzWnd->Focus();
            return;
        }
    }
    m_host.SetPtzPadMark(m_nSlot, true);
    m_nPtzChannel = 0;
    m_nPtzMode = 0;
    const MainGeometry geo = w->GetMainGeometry();
    IPtzPad* pad = w->CreatePtzPad(m_nSlot, Sock(), {geo.width - 165, geo.height - 217, 147, 171});
    if (!pad) {
        m_host.SetPtzPadMark(m_nSlot, false);
        return;
    }
    {
        CCsGuard g(m_csPtz);
        m_pPtzWnd = pad;
    }
    if (m_nGeneration == 0) {
        DWORD olderPtz;
        {
            CCsGuard g(m_csState);
            olderPtz = bo::ReadLE32(m_OldHello + 40);
        }
        if (olderPtz != 1) return;
        ChoosePtzChannel();
        // The settings come with the record; neither setup flag is set, so the answer is the pad's.
        ProtocolHeader h = ProtocolHeader::Make(cmd::DB_INFO_REQ);
        DebugTrace("Send...DB_INFO_REQ...\n");
        SendPacket(Sock(), h, nullptr, 0);
        return;
    }
    if (ChoosePtzChannel()) SendPtzChannel();
}

void CDvrConnection::SendPtzChannel() {
    int zoom = 0;
    {
        CCsGuard g(m_csPtz);
        if (m_pPtzWnd) zoom = m_pPtzWnd->ZoomMode();
    }
    const int channel = m_nPtzChannel;
    const BYTE p[4] = {static_cast<BYTE>(channel & 0xFF), static_cast<BYTE>(zoom), 0, 0};
    ProtocolHeader h = ProtocolHeader::Make(cmd::PTZ_CHANNEL_REQ, 4);
    DebugTrace("Send...PTZ_CHANNEL_REQ...channel : %d...\n", channel);
    SendPacket(Sock(), h, p, 4);
}

bool CDvrConnection::OnPtzChannelAck(ProtocolHeader& h, PayloadSource& in) {
    BYTE b[4] = {};
    const int n = h.PayloadSize();
    if (!ReadPayloadInto(in, h, b, sizeof b)) return false;
    const bool available = n >= 1 && b[0] == 1;
    // Read before the pad's state is set: whoever waits on that state may change the windows next.
    IDeviceWindows* w = m_host.DeviceWindows();
    {
        CCsGuard g(m_csPtz);
        if (!m_pPtzWnd) return true;
        m_pPtzWnd->EnableKeys(kPtzDirectionKeys | kPtzPresetKeys, available);
        m_nPtzMode = available ? 2 : 1;
        if (m_bPresetMode) m_pPtzWnd->SetPresetKeysState(4);
    }
    // Outside the PTZ lock: the screen takes its tile lock, under which a double click asks whether
    // the pad is open, so holding both here deadlocked the window with this thread.
    if (w) w->SetTilePtzState(m_nSlot, m_nScreenIdx, m_nPtzChannel, 0);
    return true;
}

// The answer to the pad's DB_INFO_REQ: the per-channel PTZ settings of the older record.
void CDvrConnection::OnOldPtzSettings(const BYTE* image, std::size_t length) {
    std::uint16_t ids[16] = {};
    const int count = ReadOldPtzIds(m_nSubType, image, length, ids);
    int first = -1;
    for (int c = 0; c < count && first < 0; ++c)
        if (ids[c] != 0) first = c;
    const int channel = m_nPtzChannel;
    IDeviceWindows* w = m_host.DeviceWindows();
    if (w && first >= 0) w->SetTilePtzState(m_nSlot, m_nScreenIdx, first, 2);
    CCsGuard g(m_csPtz);
    std::memcpy(m_wOldPtzSetting, ids, sizeof m_wOldPtzSetting);
    // The direction keys follow the setting of the channel the pad addresses.
    const bool enable = channel >= 0 && channel < count && ids[channel] != 0;
    if (m_pPtzWnd) m_pPtzWnd->EnableKeys(kPtzDirectionKeys, enable);
}

void CDvrConnection::SendPtzMove(WORD channelMask, int action, int key) {
    if (key < 0 || key > 3) return;
    int zoom = 0;
    {
        CCsGuard g(m_csPtz);
        if (m_pPtzWnd) zoom = m_pPtzWnd->ZoomMode() == 1 ? 1 : 0;
    }
    if (m_nGeneration == 0) {
        ProtocolHeader h = ProtocolHeader::Make(action != 0 ? kOldStop : kOldMove[zoom][key]);
        h.SetParameter(channelMask);
        SendPacket(Sock(), h, nullptr, 0);
        return;
    }
    if (action != 0) {
        ProtocolHeader h = ProtocolHeader::Make(cmd::PTZ_MOVE_STOP);
        DebugTrace("Send...PTZ_MOVE_STOP...\n");
        SendPacket(Sock(), h, nullptr, 0);
        return;
    }
    const BYTE p[4] = {kNewMove[zoom][key], 0, 0, 0};
    ProtocolHeader h = ProtocolHeader::Make(cmd::PTZ_MOVE_REQ, 4);
    DebugTrace("Send...PTZ_MOVE_REQ...%d\n", p[0]);
    SendPacket(Sock(), h, p, 4);
}

void CDvrConnection::OnPtzPresetButton(WORD, int action, int) {
    if (action == 0) OpenPtzPresetPanel(0);
}

void CDvrConnection::SendPtzPreset(int command, int preset) {
    if (m_bPresetMode) {
        CCsGuard g(m_csPtz);
        if (m_pPtzWnd) m_pPtzWnd->SetPresetKeysState(4);
    }
    const int channel = m_nPtzChannel;
    const BYTE p[4] = {static_cast<BYTE>(command + 8), static_cast<BYTE>(preset & 0xFF),
                       static_cast<BYTE>(channel & 0xFF), static_cast<BYTE>((preset >> 8) & 0xFF)};
    ProtocolHeader h = ProtocolHeader::Make(cmd::PTZ_MOVE_REQ, 4);
    DebugTrace("Send...PTZ_MOVE_REQ(Preset)...%d %d %d\n", command + 8, preset, channel);
    SendPacket(Sock(), h, p, 4);
}

bool CDvrConnection::SendPtzDomeKey(int subCommand) {
    if (subCommand < 13 || subCommand > 16) return false;
    const int channel = m_nPtzChannel;
    const BYTE p[4] = {static_cast<BYTE>(subCommand), 0, static_cast<BYTE>(channel & 0xFF), 0};
    ProtocolHeader h = ProtocolHeader::Make(cmd::PTZ_MOVE_REQ, 4);
    DebugTrace("Send...PTZ_MOVE_REQ(Dome)...%d %d\n", subCommand, channel);
    return SendPacket(Sock(), h, p, 4);
}

// A preset chosen in the panel that still waits ends as command 3; the pad's preset keys come back.
void CDvrConnection::SendPendingPreset() {
    SendPtzPreset(3, m_nPendingPreset);
    m_bPresetMode = 0;
    m_nPendingPreset = 0;
    Sleep(10);
    CCsGuard g(m_csPtz);
    if (m_pPtzWnd) m_pPtzWnd->SetPresetKeysState(0);
}

void CDvrConnection::OpenPtzPresetPanel(int panelMode) {
    IDeviceWindows* w = m_host.DeviceWindows();
    {
        CCsGuard g(m_csPtz);
        if (m_pPresetPanel) {
            m_pPresetPanel->SetModeFocusRepaint(panelMode);
            return;
        }
    }
    if (m_bPresetMode) {
        SendPendingPreset();
        return;
    }
    if (!w) return;
    const MainGeometry geo = w->GetMainGeometry();
    IPtzPresetPanel* p =
        w->CreatePresetPanel(m_nSlot, Sock(), panelMode, {geo.clientLeft, geo.clientBottom - 261, 320, 200});
    CCsGuard g(m_csPtz);
    m_pPresetPanel = p;
}

void CDvrConnection::ClosePtzPresetPanel() {
    if (m_bPresetMode) SendPendingPreset();
    CCsGuard g(m_csPtz);
    if (m_pPresetPanel) m_pPresetPanel->Close();
}

void CDvrConnection::OpenDomeMenuPanel() {
    IDeviceWindows* w = m_host.DeviceWindows();
    {
        CCsGuard g(m_csPtz);
        if (m_pDomeMenuPanel) {
            m_pDomeMenuPanel->FocusRepaint();
            return;
        }
    }
    if (!w) return;
    const MainGeometry geo = w->GetMainGeometry();
    IDomeMenuPanel* p =
        w->CreateDomeMenuPanel(m_nSlot, Sock(), {geo.clientRight - 201, geo.clientBottom - 200, 54, 171});
    CCsGuard g(m_csPtz);
    m_pDomeMenuPanel = p;
}

void CDvrConnection::CloseDomeMenuPanel() {
    CCsGuard g(m_csPtz);
    if (m_pDomeMenuPanel) m_pDomeMenuPanel->Close();
}

void CDvrConnection::OnPtzPadClosed(const IPtzPad* pad) {
    {
        CCsGuard g(m_csPtz);
        if (!pad || m_pPtzWnd != pad) return;
        m_pPtzWnd = nullptr;
    }
    m_host.SetPtzPadMark(m_nSlot, false);
}

void CDvrConnection::OnPresetPanelClosed(const IPtzPresetPanel* panel) {
    CCsGuard g(m_csPtz);
    if (panel && m_pPresetPanel == panel) m_pPresetPanel = nullptr;
}

void CDvrConnection::OnDomeMenuPanelClosed(const IDomeMenuPanel* panel) {
    CCsGuard g(m_csPtz);
    if (panel && m_pDomeMenuPanel == panel) m_pDomeMenuPanel = nullptr;
}

// The live view stops or the connection closes: the pad goes with its panels. The connection forgets
// them at once, so a window that reports its end later finds nothing of this connection to clear.
void CDvrConnection::ClosePtzWindow() {
    IPtzPad* pad;
    {
        CCsGuard g(m_csPtz);
        pad = m_pPtzWnd;
    }
    if (!pad) return;
    ClosePtzPresetPanel();
    CloseDomeMenuPanel();
    {
        CCsGuard g(m_csPtz);
        if (m_pPtzWnd) m_pPtzWnd->Close();
        m_pPtzWnd = nullptr;
        m_pPresetPanel = nullptr;
        m_pDomeMenuPanel = nullptr;
    }
    m_host.SetPtzPadMark(m_nSlot, false);
}
