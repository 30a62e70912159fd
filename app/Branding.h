// The program's branding: title, short name, date-format and drawing-mode texts, built in or read
// from the optional file "CMS.bin" beside the program.
#pragma once

#include <filesystem>

#include "platform/base/CString.h"

class CBranding {
public:
    CBranding();

    // The optional file "CMS.bin" in `folder`: up to four CR-ended lines over the four defaults.
    void LoadBranding(const std::filesystem::path& folder);

    CString m_strTitle;
    CString m_strShortName;
    CString m_strDateFormatText;
    CString m_strDrawModeText;
};
