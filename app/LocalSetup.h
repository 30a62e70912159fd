// The program's local preferences, kept below "Software\Pellorn\DUR_OZU\Local Setup\".
#pragma once

#include <filesystem>

#include "app/SiteRegistry.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CBranding;
class CProgramLogs;

constexpr const char kLocalSetupKey[] = "Software\\Pellorn\\DUR_OZU\\Local Setup";

// The copy of the preferences that the local setup window edits.
struct LocalSetupRecord {
    BYTE drawMode;    // 0 YUV, 1 RGB
    BYTE dateFormat;  // 0 year-month-day, 1 month-day-year, 2 day-month-year
    BYTE saveFormat;  // 0 JPEG, 1 BMP, 2 TIFF
    BYTE maxAlarm;
    char location[260];
    BYTE deinterlace;  // 0 = deinterlacing on
    BYTE hourSystem;   // 1 = 24-hour clock
    BYTE watermark;
    BYTE padding;
    char cameraName[kCameraCount][kTitleSize];
};

// The date format a user language asks for: 1 month first, 2 day first, 0 year first.
int DateFormatForLangId(WORD langId);

// The preferences in force and the record the local setup window edits. The defaults of the
// drawing mode, date format and save root come from the branding.
class CLocalSetup {
public:
    explicit CLocalSetup(const CBranding& branding);
    CLocalSetup(const CLocalSetup&) = delete;
    CLocalSetup& operator=(const CLocalSetup&) = delete;

    void LoadLocalSetup();
    void InitLocalSetup();
    void SaveLocalSetup();
    // The edited record into the preferences and the settings store, with the site-name edit copy;
    // the save root changes under the program log's lock, whose writers read it.
    void ApplyLocalSetup(CSiteRegistry& sites, CProgramLogs& logs);
    // The record and the site-name edit copy back to what is in force.
    void RevertLocalSetup(CSiteRegistry& sites);
    bool IsDeinterlaceOn() const { return m_nDeinterlace == 0; }
    std::filesystem::path DefaultSaveRoot() const;

    int m_nDrawMode = 0;
    int m_nDateFormat = 0;
    int m_nSaveFormat = 0;
    CString m_strSaveRoot;
    int m_nDeinterlace = 0;  // 0 = deinterlacing on, any other value off
    int m_nHourSystem = 1;
    int m_nWatermark = 0;
    int m_nMaxAlarm = 0;
    CString m_strLocalCamName[kCameraCount];
    char m_szLocalCamName[kCameraCount][kTitleSize];
    LocalSetupRecord m_LocalSetup;

private:
    void FillLocalSetupRecord();

    const CBranding& m_branding;
};
