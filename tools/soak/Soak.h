// The soak: N dvrsim recorders of several families and both generations, the main window's real
// connection table over them, and a schedule of faults (stopped, killed, damaged, flooded and refusing
// recorders) with the checks of what must hold while and after they happen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sys/CriticalSection.h"

struct SoakOptions {
    double seconds = 600;  // the fault schedule and the settling after it
    int recorders = 100;
    std::string dvrsim;  // the simulator program; empty: beside this program
    unsigned seed = 1;
    // Bounds of the checks; generous, as a loaded two-core machine must pass them.
    double keepAliveLateLimitS = 4.0;                  // a healthy connection's keep-alive after its 10 s
    double keepAliveP99LimitS = 1.0;                   // the same at the 99th percentile
    double sendLimitS = 2.0;                           // one send on a healthy connection
    double recoverLimitS = 60.0;                       // a returned recorder's slot logged in again
    std::function<void(const std::string&)> progress;  // a line now and then; may be empty
};

struct SoakFigures {
    int threads = 0;
    int descriptors = 0;
    long residentKb = 0;
    long heapInUseKb = 0, heapFreeKb = 0;  // the allocator's figures, every arena
};

struct SoakReport {
    int recorders = 0;
    int faults = 0;  // applied
    std::vector<std::pair<std::string, int>> faultsByKind;
    int floodsFilled = 0;  // slow readers whose socket filled until the send waited
    int losses = 0;        // slots seen lost
    int reconnects = 0;    // logins after the first of each slot
    double worstRecoverS = 0;
    double worstKeepAliveLateS = 0;  // beyond the 10 s period, healthy connections
    double p99KeepAliveLateS = 0;    // the same at the 99th percentile
    // Its parts as the connections' keep-alive threads saw them: the 10 s wait waking late, one send.
    double worstKeepAliveWakeS = 0, worstKeepAliveSendS = 0;
    double referenceP99S = 0;     // the reference's wake-ups at the 99th percentile
    double worstWatchRoundS = 0;  // the soak's watcher: its longest look at every slot
    double p99SeenLateS = 0;      // keep-alives as the watcher saw them, under the slot lock
    double worstSendS = 0;        // one send, healthy connections
    double referenceLateS = 0;    // a thread that only waits 10 s at a time: the machine's share
    double worstUiGapS = 0;       // the user-interface thread's longest time between two turns
    // The slot lock's watch: its longest hold and wait, and the holders and waiters past its limit.
    double longestLockHoldS = 0, longestLockWaitS = 0, lockLimitS = 0;
    std::vector<LockWatch::Entry> lockEntries;
    long keepAlivesSeen = 0, sendsTimed = 0;
    SoakFigures start, end;
    int eventLines = 0;
    std::vector<std::string> failures;  // empty when every check held
    bool Ok() const { return failures.empty(); }
    std::string Text() const;
};

// Runs the soak on the calling thread, which must be the one that made the QApplication; the report
// says what held. False when it could not start (no simulator, no window).
bool RunSoak(const SoakOptions& options, SoakReport* report);
