#include "app/CmsDlg.h"

#include <climits>
#include <cstdint>

#include "platform/sys/SysPaths.h"
#include "media/Mpeg4Decoder.h"
#include "media/PesHeader.h"

static_assert(kCameraCount == kSiteCameraNames && kTitleSize == kSiteCameraNameSize,
              "the site list's camera titles are the ones the connections ask for");

CCmsDlg::CCmsDlg() = default;

CCmsDlg::~CCmsDlg() {
    // Before any member goes: the connections' threads call back into this window.
    m_conns.DisconnectAll();
}

void CCmsDlg::InitAppState(const std::filesystem::path& programFolder) {
    m_clock.InitUtcOffset();
    GetProgramVersion(nullptr, m_ProgramVersion);
    m_branding.LoadBranding(programFolder);
    m_prefs.InitLocalSetup();
    if (m_prefs.m_strSaveRoot.IsEmpty()) m_prefs.m_strSaveRoot = m_prefs.DefaultSaveRoot().string().c_str();
    m_logs.WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramStart, 0, nullptr, nullptr);
    m_logs.OpenEventLog();
    m_sites.LoadSiteTree();
}

void CCmsDlg::ShutdownAppState() {
    m_logs.CloseEventLog();
    m_sites.FreeSiteNameTable();
    m_logs.WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramEnd, 0, nullptr, nullptr);
}

bool CCmsDlg::GetSaveDiskSpace(int& freeMB, int& totalMB) const {
    const CString& root = m_prefs.m_strSaveRoot;
    std::uint64_t freeB = 0, totalB = 0;
    bool readOnly = false;
    if (root.IsEmpty() || !GetDiskSpace(root.c_str(), &freeB, &totalB, &readOnly)) return false;
    if (readOnly) return false;  // like a CD-ROM: nothing can be saved there
    const auto mb = [](std::uint64_t bytes) {
        const std::uint64_t v = bytes / 1048576u;
        return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
    };
    freeMB = mb(freeB);
    totalMB = mb(totalB);
    return true;
}

void CCmsDlg::OnConnClosed(WPARAM wParam, LPARAM lParam) {
    const int slot = static_cast<int>(static_cast<std::intptr_t>(wParam));
    if (slot < 0) return;
    m_conns.DisconnectSlot(slot, m_conns.GetSlotRecord(slot).siteItem, static_cast<DWORD>(lParam));
}

// ---- IConnectionHost ---------------------------------------------------------------------------------

void CCmsDlg::Post(ConnId who, PostTarget target, UINT msg, WPARAM w, LPARAM l) {
    if (!m_pPoster || !m_conns.IsCurrent(who)) return;
    m_pPoster->Post(target, msg, w, l);
}

ConnSlotRecord CCmsDlg::GetSlotRecord(int slot) const {
    return m_conns.GetSlotRecord(slot);
}

void CCmsDlg::SetSlotRecord(int slot, const ConnSlotRecord& r) {
    m_conns.SetSlotRecord(slot, r);
}

void CCmsDlg::SetSlotState(int slot, int state) {
    m_conns.SetSlotState(slot, state);
}

void CCmsDlg::ClearSlotRecord(int slot) {
    m_conns.ClearSlotRecord(slot);
}

CDvrConnection* CCmsDlg::SlotConnection(int slot) const {
    return m_conns.SlotConnection(slot);
}

bool CCmsDlg::PlaceConnection(int slot, CDvrConnection* c) {
    return m_conns.PlaceConnection(slot, c);
}

void CCmsDlg::ClearSlotIf(int slot, const CDvrConnection* c) {
    m_conns.ClearSlotIf(slot, c);
}

void CCmsDlg::DisconnectSlot(int slot, HTREEITEM item, DWORD connGen) {
    m_conns.DisconnectSlot(slot, item, connGen);
}

void CCmsDlg::StartAutoConnect(int slot) {
    m_conns.StartAutoConnect(slot);
}

void CCmsDlg::WriteProgramLog(int recordSize, int kind, int subKind, int reserved, const char* user,
                              const char* site) {
    m_logs.WriteProgramLog(recordSize, kind, subKind, reserved, user, site);
}

void CCmsDlg::WriteConnectionEvent(const char* site, const char* state, const char* detail, const char* extra,
                                   BOOL bBlink) {
    m_logs.WriteConnectionEvent(site, state, detail, extra, bBlink);
}

bool CCmsDlg::StartWorker(std::function<void()> body, std::atomic<DWORD>* idOut) {
    return m_conns.StartWorker(std::move(body), idOut);
}

bool CCmsDlg::FindSiteCameraNames(const char* host, const char* name,
                                  char titles[kCameraCount][kTitleSize]) const {
    return m_sites.FindSiteCameraNames(host, name, titles);
}

void CCmsDlg::FillSiteChannels(int slot, int channels, HTREEITEM item) {
    m_conns.FillSiteChannels(slot, channels, item);
}

// ---- IDecodeHost -------------------------------------------------------------------------------------

int CCmsDlg::Mpeg4DecodeLocked(int32_t handle, uint32_t option, void* p1, void* p2) {
    CCsGuard g(m_csMpeg4Decoder);
    return Mpeg4Decode(handle, option, p1, p2);
}

int CCmsDlg::ParsePesHeaderLocked(int kind, const uint8_t* packet, size_t length, uint32_t* pts, int* flags,
                                  int* width, int* height) {
    CCsGuard g(m_csMpeg4Decoder);
    return ParsePesHeader(kind, packet, length, pts, flags, width, height);
}
