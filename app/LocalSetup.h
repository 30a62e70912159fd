// The program's local preferences, kept below "Software\Pellorn\DUR_OZU\Local Setup\".
#pragma once

#include "platform/base/Types.h"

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
    char cameraName[16][260];
};

// The date format a user language asks for: 1 month first, 2 day first, 0 year first.
int DateFormatForLangId(WORD langId);
