/*
 * Checks how the branding texts are loaded from the lines of CMS.bin in a given folder. Each case
 * writes its bytes to a fresh temporary folder, or writes no file, then loads from there and
 * compares title, short name, date text and draw text together. Lines are matched to texts by
 * position, so an empty line keeps its default yet still uses up its place.
 */
#include <gtest/gtest.h>
#include "AppTestUtil.h"
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"

TEST(Branding, LineRules) {
    // Longer than the 259 characters a title keeps; the "S" after it must still land in the short
    // name, not the cut remainder.
    const std::string long400(400, 'x');
    struct {
        const char* what;
        bool file;
        std::string bytes;
        std::vector<std::string> want;  // title, short name, date text, draw text
    } const cases[] = {
        {"no file", false, "", {"Ambrel CMS", "Zelkom", "YYYY-MM-DD", "YUV"}},
        {"title only", true, "Vigil Center\r\n", {"Vigil Center", "Zelkom", "YYYY-MM-DD", "YUV"}},
        {"all four and more",
         true,
         "T\r\nShort\r\ndd-mm-yyyy\r\nRGB\r\nignored\r\n",
         {"T", "Short", "dd-mm-yyyy", "RGB"}},
        {"empty lines keep defaults",
         true,
         "\r\n\r\nMM-DD-YYYY\r\n",
         {"Ambrel CMS", "Zelkom", "MM-DD-YYYY", "YUV"}},
        {"LF only is one line", true, "One\nTwo\nThree\n", {"OneTwoThree", "Zelkom", "YYYY-MM-DD", "YUV"}},
        {"long line cut, rest dropped",
         true,
         long400 + "\r\nS\r\n",
         {std::string(259, 'x'), "S", "YYYY-MM-DD", "YUV"}},
        {"no final CR", true, "A\r\nB", {"A", "B", "YYYY-MM-DD", "YUV"}},
    };
    for (const auto& c : cases) {
        ztest::TempDir dir;
        if (c.file) apptest::WriteFile(dir.path() / "CMS.bin", c.bytes);
        CCmsDlg dlg;
        // A leftover title shows that loading restores the default even when the file is missing
        // or its first line is empty.
        dlg.App().Branding().m_strTitle = "stale";
        dlg.App().Branding().LoadBranding(dir.path());
        EXPECT_EQ(std::vector<std::string>({dlg.App().Branding().m_strTitle.str(),
                                            dlg.App().Branding().m_strShortName.str(),
                                            dlg.App().Branding().m_strDateFormatText.str(),
                                            dlg.App().Branding().m_strDrawModeText.str()}),
                  c.want)
            << c.what;
    }
}
