// What the hosts of the remote panel, the setup window, the PTZ windows and the firmware dialog read of a
// connection: the main window's hosts and the client's read the same fields the same way. The caller holds
// its slot lock and has checked that the connection is the one its window was opened for.
#pragma once

#include "devices/firmware/FwScan.h"
#include "devices/ptz/PtzHost.h"
#include "playback/RemotePanelDlg.h"
#include "setup/SetupHost.h"

class CDvrConnection;

PanelConnInfo ReadPanelConnInfo(CDvrConnection& c);
// Empty (not present) while the connection is not logged in.
PanelSystemInfo ReadPanelSystemInfo(CDvrConnection& c);
// The typed text against the recorder's archive password, in constant time.
bool ArchivePasswordMatchesOf(CDvrConnection& c, const char* typed);
// The capacity notice's figures (MB) as the connection keeps them for the notice box.
void SetCapacityFiguresOf(CDvrConnection& c, int requiredMB, int limitedMB, int marginMB);
SetupFacts ReadSetupFacts(CDvrConnection& c);
// The connection as the PTZ pad and its panels see it.
PtzFacts ReadPtzFacts(CDvrConnection& c);
// The newer recorder's images as its login reported them (family, version, names, build times); the
// PC's UTC offset is the caller's.
void ReadNewFwRecorder(CDvrConnection& c, NewFwRecorder* out);
