// The optional branding file CMS.bin: up to four CR-ended lines over the built-in title,
// short name, date-format and drawing-mode texts.
#include "app/Branding.h"

#include <string>

#include "platform/sys/File.h"

CBranding::CBranding()
    : m_strTitle("Ambrel CMS"),
      m_strShortName("Zelkom"),
      m_strDateFormatText("YYYY-MM-DD"),
      m_strDrawModeText("YUV") {}

void CBranding::LoadBranding(const std::filesystem::path& folder) {
    *this = CBranding();

    const FileHandle fd = FileOpen(folder / "CMS.bin", FileMode::Read);
    if (fd == kNoFile) return;
    CString* const lines[4] = {&m_strTitle, &m_strShortName, &m_strDateFormatText, &m_strDrawModeText};
    char buf[4096];
    long long have = 0, pos = 0;
    bool eof = false;
    const auto next = [&](char& c) {
        if (pos == have && !eof) {
            have = FileRead(fd, buf, sizeof buf);
            pos = 0;
            if (have <= 0) {
                have = 0;
                eof = true;
            }
        }
        if (pos == have) return false;
        c = buf[pos++];
        return true;
    };
    for (CString* line : lines) {
        std::string text;
        char c = 0;
        // A line ends at CR; LF is dropped wherever it stands; past 259 bytes the rest of the
        // line is dropped too.
        while (next(c) && c != '\r') {
            if (c == '\n' || c == '\0') continue;
            if (text.size() < 259) text += c;
        }
        if (!text.empty()) *line = CString(text);
    }
    FileClose(fd);
}
