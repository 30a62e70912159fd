// Sites for tests of the main window: registered in the settings store and connected through the site
// menu, as an operator would.
#pragma once

class CCmsDlg;

namespace ztest {

// A registered site of the group at 127.0.0.1:port that logs in as admin with password "pw", written
// before the main window is made, as the site editor would.
bool RegisterLocalSite(const char* group, int port);
// Connects that site by the site menu and leaves it selected: its slot once it is logged in, -1 when it
// is not found or not logged in within TimeLimit(ms).
int ConnectLocalSite(CCmsDlg& dlg, const char* group, int port, int ms = 15000);

}  // namespace ztest
