// What the Local Log page reads of the running program: cms.log under the log's lock, the date format,
// the Log folder for a printout without a printer, and the main window's box for its notices.
#pragma once

#include "logs/LocalLogDlg.h"

class CCmsDlg;
class CLocalSearchDlg;

// boxParent outlives the page (the window that owns it).
LocalLogSource MainLocalLogSource(CCmsDlg& main, CWnd* boxParent);

// The local search window's Log page over the program's own log, shown; null when it could not be made.
CWnd* CreateMainLocalLogPage(CCmsDlg& main, CLocalSearchDlg& owner);
