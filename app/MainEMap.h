// The E-Map command's window: the e-map run modally over the main window.
#pragma once

class CCmsDlg;

// Runs the e-map window with the main window as parent and host until it closes.
void RunEMapWindow(CCmsDlg& main);
