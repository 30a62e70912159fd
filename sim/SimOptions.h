// The dvrsim command line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim/DvrSim.h"
#include "sim/SimConfig.h"
#include "sim/SimLive.h"
#include "sim/SimPlayback.h"
#include "sim/SimRecorder.h"
#include "sim/SimTalk.h"

struct SimOptions {
    SimConfig config;
    SimLoginConfig login;  // --product, --product-version, --hello-byte, --func1, --rights
    SimSetupConfig setup;  // --db-version, --old-subtype, --old-length
    int port = 0;
    int pushEverySec = 0;  // 0: no pushes; else the recording state flips every so many seconds
    int rebootSec = 5;     // how long an accepted reboot keeps the recorder away
    SimLiveConfig live;
    std::vector<std::string> faults;  // --fault NAME[:CHANNEL[:COUNT]], checked against the family at start
    SimTalkConfig talk;
    // The recording store: days recorded before the clock, the seed they follow from, answer fragments.
    int days = 3;
    unsigned seed = 1;
    int logEntries = 0;  // --log-records: log entries beyond the recordings' own
    // --refuse CODE:RESULT: a search, log or status request of that code refused with that result.
    std::vector<std::pair<int, int>> refusals;
    int fragment = 1000;
    SimPlaybackConfig playback;  // --play-refuse, --play-fail, --play-stop-refuse
    long long now = -1;          // --now: the recorder's clock at start (seconds); -1 the PC's
    long long clock = -1;        // --clock: the recorder's wall clock at start (as if UTC); -1 the PC's local
    bool printStore = false;     // --print-store: the store as text, then exit
    int dbInitNack = 0;          // --db-init-nack: DB_INIT_REQ refused with this result
    bool extendedLog = false;    // --extended-log: family 6's 608-byte log, announced at login
    bool statusShort = false;    // --status-short: 16-byte status answers

    // --fw-image: the inventory (empty: the default names); --fw-refuse, --fw-drop-after.
    std::vector<SimFirmwareImage> firmware;
    SimFwFaults fwFaults;
};

// False with an error text for a bad command line, false with an empty text for --help. envPassword
// (DVRSIM_PASSWORD) is the password when the command line gives none.
bool ParseSimOptions(int argc, char** argv, SimOptions* out, std::string* error,
                     const char* envPassword = nullptr);
const char* SimUsage();
// Family number 1-10 for a number or a model name ("P6000", "VX3020N" ...); 0 when unknown.
int ParseFamily(const std::string& text);
