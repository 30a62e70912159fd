/*
 * Fills in what a log page works with: the date format and folder are read once, while loading and
 * notices are callbacks into the main window, which must outlive them.
 */
#include "app/MainLocalLog.h"

#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"

LocalLogSource MainLocalLogSource(CCmsDlg& main, CWnd* boxParent) {
    LocalLogSource s;
    s.load = [&main] { return main.App().Logs().LoadProgramLog(kLocalLogFileLimit); };
    s.dateFormat = main.App().Prefs().m_nDateFormat;
    s.pdfFolder = CString(main.App().Logs().LogFolder().string().c_str());
    s.notify = [&main, boxParent](const CString& text) {
        if (main.m_showBox) {
            main.m_showBox(text);  // a test's capture
            return;
        }
        main.RunMainBox(1, &text, 1, 255, boxParent);
    };
    return s;
}
