#include "app/CmsDlg.h"

#include <sys/statvfs.h>

#include <climits>
#include <cstring>

#include "platform/base/DebugTrace.h"

CCmsDlg::CCmsDlg()
    : m_strTitle("Ambrel CMS"),
      m_strShortName("Zelkom"),
      m_strDateFormatText("YYYY-MM-DD"),
      m_strDrawModeText("YUV"),
      m_pSiteTable(std::make_unique<SiteTable>()),
      m_pSiteName(kMaxSiteNames + 1),
      m_pSiteNameEdit(kMaxSiteNames + 1),
      m_fnUtcNow([] { return std::time(nullptr); }) {
    std::memset(m_szLocalCamName, 0, sizeof m_szLocalCamName);
    std::memset(&m_LocalSetup, 0, sizeof m_LocalSetup);
}

CCmsDlg::~CCmsDlg() {
    CloseEventLog();
}

void CCmsDlg::InitAppState(const std::filesystem::path& programFolder) {
    InitUtcOffset();
    GetProgramVersion(nullptr, m_ProgramVersion);
    LoadBranding(programFolder);
    InitLocalSetup();
    if (m_strSaveRoot.IsEmpty()) m_strSaveRoot = DefaultSaveRoot().string().c_str();
    WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramStart, 0, nullptr, nullptr);
    OpenEventLog();
    LoadSiteTree();
}

void CCmsDlg::ShutdownAppState() {
    CloseEventLog();
    {
        std::lock_guard<std::recursive_mutex> g(m_csSiteNames);
        for (auto& e : m_pSiteName) e.reset();
        for (auto& e : m_pSiteNameEdit) e.reset();
    }
    WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramEnd, 0, nullptr, nullptr);
}

void CCmsDlg::InitUtcOffset() {
    // Local time minus UTC of the same moment, both read as standard time: the offset of
    // local standard time (the daylight-saving hour is added where it applies).
    const time_t now = m_fnUtcNow();
    struct tm local {
    }, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    utc.tm_isdst = 0;
    const long long d =
        static_cast<long long>(std::mktime(&local)) - static_cast<long long>(std::mktime(&utc));
    m_nUtcOffsetHour = static_cast<int>(d / 3600);
    m_nUtcOffsetMin = static_cast<int>((d - m_nUtcOffsetHour * 3600LL) / 60);
    m_nUtcOffsetSec = static_cast<int>(d - m_nUtcOffsetHour * 3600LL - m_nUtcOffsetMin * 60LL);
}

bool CCmsDlg::IsDaylightSaving(time_t utc) const {
    struct tm local {};
    return localtime_r(&utc, &local) && local.tm_isdst > 0;
}

time_t CCmsDlg::GetUsertimeToTime_t(const UserTime& u) const {
    // Local seconds count the wall-clock fields as if they were UTC. Going through the C
    // library (fields -> UTC instant, then + PC offset + daylight hour) gives the same value
    // except in the hours a daylight-saving change skips or repeats, where it breaks the
    // round trip; counting the fields directly keeps it exact.
    return UsertimeToSeconds(u);
}

time_t CCmsDlg::LocalSecondsNow() const {
    const time_t utc = m_fnUtcNow();
    return utc + m_nUtcOffsetHour * 3600 + m_nUtcOffsetMin * 60 + m_nUtcOffsetSec +
           (IsDaylightSaving(utc) ? 3600 : 0);
}

bool CCmsDlg::GetSaveDiskSpace(int& freeMB, int& totalMB) const {
    struct statvfs st {};
    if (m_strSaveRoot.IsEmpty() || ::statvfs(m_strSaveRoot.c_str(), &st) != 0) return false;
    if (st.f_flag & ST_RDONLY) return false;  // like a CD-ROM: nothing can be saved there
    const auto mb = [&](unsigned long long blocks) {
        const unsigned long long v = blocks * st.f_frsize / 1048576ull;
        return v > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(v);
    };
    freeMB = mb(st.f_bavail);
    totalMB = mb(st.f_blocks);
    return true;
}
