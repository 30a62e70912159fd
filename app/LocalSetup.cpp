/*
 * Moves the local preferences between three places: the registry, the fields in force and a packed
 * record that can be edited. Start-up reads registry text into the fields, using branding or fixed
 * defaults for what is absent, and then fills the record from them. Applying goes the other way,
 * from record to fields to registry, then has the site registry take over its own edit and logs
 * the operation. Reverting refills the record from the fields. Numbers are stored as decimal text,
 * and each camera title has its own subkey.
 */
#include "app/LocalSetup.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/Branding.h"
#include "app/Helpers.h"
#include "app/ProgramLog.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

namespace fs = std::filesystem;

// Looks the exact language id up in two lists, so an unlisted regional variant gets 0 even if its
// language appears under another id. For example 0x0409 gives 1, 0x0809 gives 2 and 0x0411 gives
// 0.
int DateFormatForLangId(WORD langId) {
    static const WORD monthFirst[] = {0x0409, 0x180A, 0x2409, 0x3009, 0x3409};
    static const WORD dayFirst[] = {0x0407, 0x040C, 0x0410, 0x0416, 0x0419, 0x041B, 0x0807, 0x0809, 0x080A,
                                    0x080C, 0x0810, 0x0816, 0x0C04, 0x0C07, 0x0C09, 0x0C0A, 0x1004, 0x1007,
                                    0x1009, 0x100A, 0x100C, 0x1404, 0x1407, 0x1409, 0x140A, 0x140C, 0x1809,
                                    0x180C, 0x1C0A, 0x2009, 0x200A, 0x240A, 0x2809, 0x280A, 0x2C09, 0x2C0A,
                                    0x300A, 0x340A, 0x380A, 0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A};
    if (std::find(std::begin(monthFirst), std::end(monthFirst), langId) != std::end(monthFirst)) return 1;
    if (std::find(std::begin(dayFirst), std::end(dayFirst), langId) != std::end(dayFirst)) return 2;
    return 0;
}

namespace {

const char* const kCamSubKeyFormat = "CameraName\\%02d";

// The text of a REG_SZ value of at most 259 characters (the 260-byte buffers of the
// program); false when it is missing or longer.
bool ReadText(HKEY key, const char* name, CString& out) {
    BYTE buf[260] = {};
    DWORD type = 0, size = sizeof buf;
    // A null key counts as a missing value, which lets the loader run all its reads when the
    // settings key could not be opened. On failure `out` keeps its old text.
    if (!key || RegQueryValueEx(key, name, nullptr, &type, buf, &size) != ERROR_SUCCESS) return false;
    // WriteText stores no terminating zero, so the search for one must stop at the size the query
    // returned. A stored "7" comes back as one byte with length 1.
    const size_t len = strnlen(reinterpret_cast<const char*>(buf), size);
    if (len > 259) return false;
    out = CString(reinterpret_cast<const char*>(buf), static_cast<int>(len));
    return true;
}

// atoi without its undefined overflow: leading blanks, a sign, digits.
int ToInt(const char* s) {
    errno = 0;
    const long v = std::strtol(s, nullptr, 10);
    // strtol stops at the limits of long and the clamp narrows that to int: "3000000000" becomes
    // 2147483647. Text without digits gives 0.
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void WriteText(HKEY key, const char* name, const char* text) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text)));
}

void WriteNumber(HKEY key, const char* name, int v) {
    CString s;
    s.Format("%d", v);
    WriteText(key, name, s);
}

// A folder name from the branding text: one path component, never "." or "..".
CString FolderName(const CString& shortName) {
    CString s = shortName;
    // A slash would split the name into several components, and a leading one would make the path
    // operator drop the home folder. "A/B" becomes "A_B".
    s.Replace("/", "_");
    if (s.IsEmpty() || s == "." || s == "..") s = "Zelkom";
    return s;
}

}  // namespace

CLocalSetup::CLocalSetup(const CBranding& branding) : m_branding(branding) {
    std::memset(m_szLocalCamName, 0, sizeof m_szLocalCamName);
    std::memset(&m_LocalSetup, 0, sizeof m_LocalSetup);
}

fs::path CLocalSetup::DefaultSaveRoot() const {
    // An unset and an empty HOME both fall back to /tmp. With HOME=/home/u and the short name
    // "Viewer" the result is /home/u/Viewer.
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / FolderName(m_branding.m_strShortName).c_str();
}

void CLocalSetup::LoadLocalSetup() {
    CRegBatch batch;  // creating the camera subkeys saves once
    CRegKey key;
    const bool open = key.Open(HKEY_CURRENT_USER, kLocalSetupKey) == ERROR_SUCCESS;
    // The raw handle belongs to `key`, which must stay in scope until the last ReadText on it.
    HKEY k = open ? static_cast<HKEY>(key) : nullptr;
    CString text;

    if (ReadText(k, "DrawMode", text)) {
        m_nDrawMode = ToInt(text);
    } else {
        // Upper-casing a copy makes the match ignore case and leaves the branding text as it was.
        CString mode = m_branding.m_strDrawModeText;
        mode.MakeUpper();
        m_nDrawMode = mode == "RGB" ? 1 : 0;
        // Screens that failed to set up their YUV path would force RGB here; none exist yet
        // when the preferences are first read.
    }
    if (ReadText(k, "DateFormat", text)) {
        m_nDateFormat = ToInt(text);
    } else {
        CString fmt = m_branding.m_strDateFormatText;
        fmt.MakeUpper();
        // Any other branding text gives 0, the value for which InitLocalSetup asks the user's
        // language.
        m_nDateFormat = fmt == "MM-DD-YYYY" ? 1 : fmt == "DD-MM-YYYY" ? 2 : 0;
    }
    m_nSaveFormat = ReadText(k, "SaveFormat", text) ? ToInt(text) : 0;
    m_strSaveRoot = ReadText(k, "Location", text) ? text : CString(DefaultSaveRoot().string());
    m_nDeinterlace = ReadText(k, "Deinterlace", text) ? ToInt(text) : 0;
    m_nHourSystem = ReadText(k, "HourSystem", text) ? ToInt(text) : 1;
    m_nWatermark = ReadText(k, "Watermark", text) ? ToInt(text) : 0;
    m_nMaxAlarm = ReadText(k, "MaxAlarm", text) ? ToInt(text) : 0;

    CRegKey base;  // the key and its camera subkeys exist from the first start on
    base.Create(HKEY_CURRENT_USER, kLocalSetupKey);
    for (int i = 1; i <= kCameraCount; ++i) {
        CString sub, name;
        // Camera numbers start at 1 in the registry and at 0 in the arrays: camera 1 is value "01"
        // in CameraName\01 and lands in element 0.
        sub.Format(kCamSubKeyFormat, i);
        name.Format("%02d", i);
        CRegKey cam;
        CString title;
        if (!base.IsOpen() || cam.Create(base, sub) != ERROR_SUCCESS || !ReadText(cam, name, title))
            title.Empty();
        m_strLocalCamName[i - 1] = title;
        // The fixed-size copy is cut to kTitleSize - 1 characters, while the CString keeps the
        // whole title that was read.
        CopyField(m_szLocalCamName[i - 1], kTitleSize, title);
    }
}

void CLocalSetup::InitLocalSetup() {
    LoadLocalSetup();
    FillLocalSetupRecord();
    // Only a 0 is replaced here; a 1 or 2 from the registry or the branding stands.
    if (m_nDateFormat == 0) m_nDateFormat = DateFormatForLangId(GetUserDefaultLangID());
}

void CLocalSetup::SaveLocalSetup() {
    CRegBatch batch;
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kLocalSetupKey) != ERROR_SUCCESS) return;
    WriteNumber(key, "DrawMode", m_nDrawMode);
    WriteNumber(key, "DateFormat", m_nDateFormat);
    WriteNumber(key, "SaveFormat", m_nSaveFormat);
    WriteText(key, "Location", m_strSaveRoot);
    WriteNumber(key, "Deinterlace", m_nDeinterlace);
    WriteNumber(key, "HourSystem", m_nHourSystem);
    WriteNumber(key, "Watermark", m_nWatermark);
    WriteNumber(key, "MaxAlarm", m_nMaxAlarm);
    for (int i = 1; i <= kCameraCount; ++i) {
        CString sub, name;
        sub.Format(kCamSubKeyFormat, i);
        name.Format("%02d", i);
        CRegKey cam;
        // A camera whose subkey cannot be created is skipped and the remaining ones are still
        // written.
        if (cam.Create(key, sub) == ERROR_SUCCESS) WriteText(cam, name, m_strLocalCamName[i - 1]);
    }
}

void CLocalSetup::FillLocalSetupRecord() {
    LocalSetupRecord& r = m_LocalSetup;
    // Clearing the whole record first also zeroes its padding byte.
    std::memset(&r, 0, sizeof r);
    // The casts keep the low eight bits, so a number survives the trip through the record only
    // within 0 to 255.
    r.drawMode = static_cast<BYTE>(m_nDrawMode);
    r.dateFormat = static_cast<BYTE>(m_nDateFormat);
    r.saveFormat = static_cast<BYTE>(m_nSaveFormat);
    r.maxAlarm = static_cast<BYTE>(m_nMaxAlarm);
    CopyField(r.location, sizeof r.location, m_strSaveRoot);
    r.deinterlace = static_cast<BYTE>(m_nDeinterlace);
    r.hourSystem = static_cast<BYTE>(m_nHourSystem);
    r.watermark = static_cast<BYTE>(m_nWatermark);
    for (int i = 0; i < kCameraCount; ++i) CopyField(r.cameraName[i], kTitleSize, m_strLocalCamName[i]);
}

void CLocalSetup::RevertLocalSetup(CSiteRegistry& sites) {
    // Rebuilding the record from the fields in force overwrites whatever was edited in it.
    FillLocalSetupRecord();
    sites.RevertSiteNameEdit();
}

void CLocalSetup::ApplyLocalSetup(CSiteRegistry& sites, CProgramLogs& logs) {
    const LocalSetupRecord& r = m_LocalSetup;
    // The screens take the drawing mode when they exist.
    m_nDrawMode = r.drawMode;
    // The clock's thread reads these two while a setup is applied.
    std::atomic_ref<int>(m_nDateFormat).store(r.dateFormat);
    m_nSaveFormat = r.saveFormat;
    m_nMaxAlarm = r.maxAlarm;
    {
        CCsGuard g(logs.m_csProgramLog);  // the log writers read the save root
        // The length search stops one byte short of the field, so at most 259 characters are taken
        // even if the record's text has no terminating zero. The enclosing block releases the lock
        // before the registry is written and the log entry made.
        m_strSaveRoot = CString(r.location, static_cast<int>(strnlen(r.location, sizeof r.location - 1)));
    }
    m_nDeinterlace = r.deinterlace;  // threads read the main window's copy of it, not this
    std::atomic_ref<int>(m_nHourSystem).store(r.hourSystem);
    m_nWatermark = r.watermark;
    for (int i = 0; i < kCameraCount; ++i) {
        m_strLocalCamName[i] =
            CString(r.cameraName[i], static_cast<int>(strnlen(r.cameraName[i], kTitleSize - 1)));
        CopyField(m_szLocalCamName[i], kTitleSize, m_strLocalCamName[i]);
    }
    // Saving reads the fields, not the record, so it has to come after all of them have been taken
    // over.
    SaveLocalSetup();
    sites.ApplySiteNameEdit();
    sites.SaveSiteCameraNames();
    logs.WriteProgramLog(kProgramLogRecordSize, kLogKindLocalOperation, kLogLocalSetup, 0, nullptr, nullptr);
}
