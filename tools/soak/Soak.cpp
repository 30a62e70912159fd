/*
 * Runs the program's main window against a set of simulated recorders, disturbs most of them on a
 * schedule, and checks that lost slots come back while the undisturbed ones keep their timing.
 * RunSoak starts the simulators through RecorderProcs, gives CCmsDlg one start site for each, then
 * alternates turns of the Qt event loop with steps of the fault schedule. Watcher's threads poll
 * the connection table meanwhile, and RunSoak decides from copies of their SlotWatch records when
 * a slot has recovered. The order is fixed: baseline figures after the logins settle, then the
 * faults, the end figures, the watcher's stop, and last the window's destruction. What went wrong
 * is gathered as sentences in the report, which SoakReport::Text prints.
 */
#include "tools/soak/Soak.h"

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "app/CmsDlg.h"
#include "app/ConnectionTable.h"
#include "app/ProgramLog.h"
#include "app/StartSites.h"
#include "app/ZelkomApp.h"
#include "protocol/AutoConnect.h"
#include "protocol/DvrConnection.h"
#include "protocol/Transport.h"
#include "platform/resources/ResourceStrings.h"
#include "platform/sys/Heap.h"
#include "records/ModelFamily.h"
#include "resources/ResourceIds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so setting the machine's time during a long run does not disturb
// the result.
double SecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Nearest-rank percentile on a sorted copy, which is why `v` comes by value. With 150 samples and
// p = 0.99, ceil(148.5) - 1 = 148 picks the 149th smallest. No samples give 0, so an empty
// measurement reads as "not late". `p` has to be above 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(k, v.size() - 1)];
}

// ---- this process's figures ---------------------------------------------------------------------

int CountEntries(const char* dir) {
    // Gives -1 when the directory can't be opened, which keeps that apart from an empty one (0).
    // Names starting with a dot are skipped, and with them the "." and ".." entries.
    DIR* d = opendir(dir);
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

SoakFigures TakeFigures() {
    SoakFigures f;
    f.threads = CountEntries("/proc/self/task");
    f.descriptors = CountEntries("/proc/self/fd") - 1;  // the listing's own
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel's line looks like "VmRSS:   51234 kB": atol starts behind the six characters of
    // the label, skips the blanks and stops before the unit, giving 51234.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) f.residentKb = std::atol(line.c_str() + 6);
    // What the program holds of the heap, against what the allocator keeps: a leak grows the first.
    const struct mallinfo2 mi = mallinfo2();
    // uordblks covers the blocks in use inside the allocator's arenas, hblkhd the large ones
    // mapped on their own; only the sum is all that the program holds.
    f.heapInUseKb = static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
    f.heapFreeKb = static_cast<long>(mi.fordblks / 1024);
    return f;
}

// ---- the recorders ------------------------------------------------------------------------------

enum class FaultKind { Stop, Kill, Damage, Flood, Refuse, Count };
// The wording ends up in the report and in the failure messages. A kind added before Count joins
// the schedule's rotation by itself, but it also needs a case here and in the two switches of
// RunSoak.
const char* KindName(FaultKind k) {
    switch (k) {
        case FaultKind::Stop:
            return "stopped and resumed";
        case FaultKind::Kill:
            return "killed and restarted";
        case FaultKind::Damage:
            return "restarted with damaged streams";
        case FaultKind::Flood:
            return "stopped while flooded (slow reader)";
        case FaultKind::Refuse:
            return "refusing logins, then restarted";
        default:
            return "?";
    }
}
// dvrsim's stream damage, in turn.
// (Only those that apply to every family and generation: dvrsim refuses to start with the others.)
constexpr const char* kDamages[] = {"truncated",     "past-buffer", "corrupt",
                                    "lost-fragment", "lost-unit",   "burst"};

// One simulator process together with what is needed to start it again. `pid` is the running
// process and `dying` the killed one; a new start waits until `dying` is back at -1, so the two
// are not set at once. `port` is 0 until the first start has reported the port it took, and stays
// the same over restarts.
struct Recorder {
    int index = 0;
    int family = 0;
    int generation = 0;
    bool healthy = false;  // never faulted: its connection is the one measured
    int port = 0;
    pid_t pid = -1;
    pid_t dying = -1;         // killed, not yet reaped: its port may still be taken
    bool expectExit = false;  // killed by the schedule
    std::string log;
    // A start the schedule asked for, made once the killed process has gone.
    bool startPending = false;
    // These two mean something only while startPending is set. A second request before the start
    // was made overwrites them, so the latest one counts.
    std::string pendingPassword;
    std::vector<std::string> pendingExtra;
};

// Owns the simulator processes: starts, signals, kills and reaps them. It has no lock, so its
// calls belong on one thread, the one that runs RunSoak.
class RecorderProcs {
public:
    RecorderProcs(std::string program, std::filesystem::path dir)
        : m_program(std::move(program)), m_dir(std::move(dir)) {}
    // Kill moves a running process to `dying`, and the blocking waitpid then collects it, so an
    // early return from RunSoak leaves neither a running simulator nor a zombie behind.
    ~RecorderProcs() {
        for (Recorder& r : m_recs) {
            Kill(r);
            if (r.dying > 0) waitpid(r.dying, nullptr, 0);
        }
    }
    // RunSoak fills the list before the first Start and does not resize it afterwards, so
    // references into it stay valid. A recorder's index is its position here and is also used as
    // its slot number.
    std::vector<Recorder>& All() { return m_recs; }

    // Starts the recorder on its port (0: any, read back); `password` is what it accepts.
    bool Start(Recorder& r, const std::string& password, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {m_program,
                                         "--family",
                                         std::to_string(r.family),
                                         "--port",
                                         std::to_string(r.port),
                                         "--channels",
                                         "4",
                                         "--size",
                                         "176x112",
                                         "--fps",
                                         "2"};
        args.push_back("--generation");
        args.push_back(std::to_string(r.generation));
        args.insert(args.end(), extra.begin(), extra.end());
        // argv and envp point into the strings of `args` and `env`, so each vector must be
        // complete before the addresses are taken. All of it is built before the fork, because an
        // allocation in the child of a threaded process could wait for a lock that no thread there
        // will release.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // An inherited DVRSIM_PASSWORD is left out before the new one is appended; with two
        // entries of that name, a lookup that stops at the first would find the inherited one.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DVRSIM_PASSWORD=", 16) != 0) env.emplace_back(*e);
        env.push_back("DVRSIM_PASSWORD=" + password);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        r.log = (m_dir / ("dvrsim-" + std::to_string(r.index) + ".log")).string();
        // O_TRUNC empties the log at each start, so ReadPort can't pick up an earlier run's port,
        // and the file holds the output of the last start only. O_CLOEXEC does not carry over to
        // the copies that dup2 puts on 1 and 2, so the child's output stays open.
        const int out = open(r.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0) return false;
        const pid_t pid = fork();
        if (pid == 0) {
            // Only what is safe after fork: none of this process's sockets may live on in the child,
            // or a closed connection would stay open on the recorder's side.
            dup2(out, 1);
            dup2(out, 2);
            // One call closes everything from 3 upwards while the copies on 1 and 2 remain. On a
            // kernel that doesn't know close_range the call fails, and the loop closes the
            // descriptors one by one.
            if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
                for (int fd = 3; fd < 65536; ++fd) close(fd);
            execve(argv[0], argv.data(), envp.data());
            // Reached only when execve failed. _exit leaves out the exit handlers and stream
            // buffers copied from the parent. The parent sees the failure later as exit status
            // 127, in ReadPort or in Reap.
            _exit(127);
        }
        // Closed before the fork's result is looked at, so a failed fork doesn't keep the
        // descriptor either. A copy left open at each restart would show up as growth in the
        // descriptor count that the soak checks.
        close(out);
        if (pid < 0) return false;
        r.pid = pid;
        r.expectExit = false;
        return true;
    }
    // The port a recorder started on port 0 took, from its first line.
    bool ReadPort(Recorder& r) {
        // Opens the log afresh every 25 ms, up to 1200 times, which is about 30 s, and looks for
        // the word "port" followed by a number. As long as that isn't there `port` stays 0 and the
        // next round tries again.
        for (int i = 0; i < 1200 && r.pid > 0; ++i) {
            std::ifstream in(r.log);
            std::string word;
            int port = 0;
            while (in >> word)
                if (word == "port" && in >> port) break;
            if (port > 0) {
                r.port = port;
                return true;
            }
            int status = 0;
            // A simulator that gave up at once ends the wait at once. waitpid has reaped it here,
            // so its pid may go to another process and must not be kept.
            if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
                r.pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // The guard matters: kill with a pid of -1 would signal every process this user may signal,
    // and with 0 the whole process group.
    void Signal(Recorder& r, int sig) {
        if (r.pid > 0) kill(r.pid, sig);
    }
    // Kills without waiting: on a loaded machine a dying process can take a while to go, and the
    // schedule's loop must keep its times.
    void Kill(Recorder& r) {
        if (r.pid <= 0) return;
        r.expectExit = true;
        kill(r.pid, SIGKILL);
        kill(r.pid, SIGCONT);
        // Moving the pid to `dying` takes the process out of reach of Signal and Reap, so a
        // scheduled death isn't reported as a recorder that ended by itself. StartPending or the
        // destructor collects it.
        r.dying = r.pid;
        r.pid = -1;
    }
    // Asks for a start once the killed process has gone.
    void StartLater(Recorder& r, std::string password, std::vector<std::string> extra) {
        // Does nothing when the recorder was killed earlier, as after a Kill fault; then only the
        // request is noted. A recorder that still runs, such as one refusing logins, is killed
        // first.
        Kill(r);
        r.startPending = true;
        r.pendingPassword = std::move(password);
        r.pendingExtra = std::move(extra);
    }
    // Makes the pending starts whose old process has gone; a start that failed is reported.
    std::vector<std::string> StartPending() {
        // To be called on each turn of the loop: it does what has become possible by now and
        // doesn't wait for a process to end.
        std::vector<std::string> out;
        for (Recorder& r : m_recs) {
            // With WNOHANG waitpid returns 0 while the process is still on its way out, so `dying`
            // stays set and the port isn't asked for too early. Killed recorders without a pending
            // start are reaped here too and stay down.
            if (r.dying > 0 && waitpid(r.dying, nullptr, WNOHANG) == r.dying) r.dying = -1;
            if (!r.startPending || r.dying > 0) continue;
            // Cleared before the attempt, so a start that fails is reported once and not tried
            // again on every turn.
            r.startPending = false;
            if (!Start(r, r.pendingPassword, r.pendingExtra))
                out.push_back("recorder " + std::to_string(r.index) + " did not restart");
        }
        return out;
    }
    // A recorder that ended without being told to: its index and how it ended.
    std::vector<std::string> Reap() {
        // waitpid is called without WUNTRACED, so a recorder that SIGSTOP merely halted isn't
        // taken for one that ended. Clearing the pid makes each end reported once; nothing here
        // starts the recorder again.
        std::vector<std::string> out;
        for (Recorder& r : m_recs) {
            int status = 0;
            if (r.pid > 0 && waitpid(r.pid, &status, WNOHANG) == r.pid) {
                r.pid = -1;
                std::ostringstream s;
                s << "recorder " << r.index << " (port " << r.port << ") ended by itself: "
                  << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "exit " + std::to_string(WEXITSTATUS(status)))
                  << "; its output: " << r.log;
                out.push_back(s.str());
            }
        }
        return out;
    }

private:
    std::string m_program;
    std::filesystem::path m_dir;
    std::vector<Recorder> m_recs;
};

// ---- the schedule -------------------------------------------------------------------------------

struct Fault {
    int rec = 0;
    FaultKind kind = FaultKind::Stop;
    // `back` begins as the planned end of the fault. For a restart it is moved along while the
    // start is pending, so the recovery is timed from when the recorder runs again.
    double at = 0, back = 0;  // seconds from the schedule's start
    std::string damage;
    // Only moves forward. A fifth value, 4, marks a fault whose slot did not recover within the
    // limit. Below 3 the fault keeps the schedule's loop running.
    int stage = 0;  // 0 waiting, 1 applied, 2 recorder back, 3 recovered
    double recoveredAt = 0;
    // The slot's generation just before the fault was applied; a different one afterwards shows
    // that the slot is on another connection.
    std::uint64_t genAtApply = 0;
    bool lossSeen = false;
};

// ---- what the watcher thread sees of each slot -------------------------------------------------

struct SlotWatch {
    // Compared with the table's counter in each round. A change is taken as another use of the
    // slot and clears the keep-alive marks below.
    std::uint64_t gen = 0;
    bool loggedIn = false;
    // Counted from the watcher's start, so RunSoak subtracts a copy taken before the schedule to
    // get the soak's own numbers.
    int logins = 0, losses = 0;
    DWORD keepAlives = 0;
    std::int64_t lastKeepAliveNs = 0;  // when the connection's last keep-alive was out; 0 none yet
    double lastSeen = -1;              // when the watcher saw it, seconds from the start
    SOCKET sock = INVALID_SOCKET;
};

void Say(const SoakOptions& o, const std::string& line);

// Three threads watch the program from inside its process: Run polls the slots, Reference times a
// bare wait, and LookAtLock looks for long holds of the slot lock. m_mutex guards the slot records
// that RunSoak copies during the run. The sample vectors are each filled by one thread and have no
// such guard; the joins in Stop make them readable.
class Watcher {
public:
    Watcher(CConnectionTable& conns, const std::vector<Recorder>& recs, Clock::time_point t0,
            const SoakOptions& o)
        : m_conns(conns), m_t0(t0), m_opts(o), m_slots(recs.size()) {
        // The flags are copied, so the threads don't reach into the recorder list, which RunSoak
        // changes as it kills and restarts. m_slots keeps its size from here on.
        for (const Recorder& r : recs) m_healthy.push_back(r.healthy);
    }
    ~Watcher() { Stop(); }
    // The threads start here and not in the constructor, so the mutexes and the condition variable
    // they use already exist.
    void Start() {
        m_thread = std::thread([this] { Run(); });
        m_reference = std::thread([this] { Reference(); });
        m_lockLook = std::thread([this] { LookAtLock(); });
    }
    void Stop() {
        {
            // The flag is set under the mutex of the waiting thread. Otherwise Reference could
            // test it, miss the notification before it sleeps, and hold up the join for up to 10
            // s.
            std::lock_guard<std::mutex> g(m_refMutex);
            m_stop = true;
        }
        m_refWake.notify_all();
        // A joined thread is no longer joinable, so a second call, such as the destructor's after
        // RunSoak's own, passes through.
        if (m_thread.joinable()) m_thread.join();
        if (m_reference.joinable()) m_reference.join();
        if (m_lockLook.joinable()) m_lockLook.join();
    }
    // Hands out a copy, as of the watcher's last round, so it can lag behind the connection by 100
    // ms or more. It still works after Stop and then gives the final counts.
    SlotWatch Slot(int i) {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_slots[static_cast<std::size_t>(i)];
    }
    // Measures only from now on (the start's logins and first keep-alives are not the soak's).
    void StartMeasuring() { m_measure = true; }
    // Read once Stop has returned.
    double worstLate = 0, worstSend = 0;
    double worstWakeLate = 0, worstKeepAliveSend = 0;   // the two parts, as the connections saw them
    double worstRound = 0;                              // this watcher's own longest round
    std::vector<double> lateSamples, referenceSamples;  // each keep-alive's and wake-up's lateness
    std::vector<double> seenSamples;                    // each keep-alive's, as this watcher saw it
    // The reference: a thread of this process that only waits 10 s at a time, as the keep-alive
    // thread does, and how late its wake-ups came. What the machine's load costs every thread.
    std::atomic<double> referenceLate{0};
    std::atomic<long> keepAlives{0}, sends{0};

    // Holds of the slot lock past the watch's limit while they lasted, as a thread that does not take
    // it saw them: a hold that never ends is named too.
    std::vector<std::string> longHoldsSeen;

private:
    void LookAtLock() {
        // `last` is the site already reported: one long hold looked at every 250 ms gives one
        // message, not four a second. It is cleared as soon as no hold is past the limit, so a
        // later long hold by the same site is reported again.
        std::string last;
        while (!m_stop) {
            CWatchedSection::Site site;
            double held = 0;
            if (m_conns.m_csSlots.CurrentHold(&site, &held) && held > LockWatch::LimitS()) {
                const std::string where = LockWatch::SiteText(site);
                if (where != last) {
                    char buf[64];
                    // This time counts from the watcher's t0, which is earlier than the schedule's
                    // start that the progress notes in RunSoak count from.
                    std::snprintf(buf, sizeof buf, "the slot lock held %.1f s at %.1f s by ", held,
                                  SecondsSince(m_t0));
                    Say(m_opts, buf + where);
                    std::lock_guard<std::mutex> g(m_mutex);
                    longHoldsSeen.push_back(buf + where);
                }
                last = where;
            } else {
                last.clear();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    void Reference() {
        std::unique_lock<std::mutex> lock(m_refMutex);
        while (!m_stop) {
            const auto t = Clock::now();
            m_refWake.wait_for(lock, std::chrono::seconds(10), [this] { return m_stop.load(); });
            if (m_stop) break;
            if (!m_measure) continue;
            // A wait that came back after 10.03 s is 0.03 s late.
            const double late = SecondsSince(t) - 10.0;
            // Load, compare and store are separate steps, which is enough because only this thread
            // writes the value.
            referenceLate = std::max(referenceLate.load(), late);
            referenceSamples.push_back(late);
        }
    }
    void Run() {
        // Seconds since m_t0. At 0 the first round after StartMeasuring sends at once; later ones
        // follow about a second apart.
        double nextSend = 0;
        while (!m_stop) {
            const auto roundStart = Clock::now();
            const double now = SecondsSince(m_t0);
            std::vector<std::pair<int, SOCKET>> toSend;
            // Every slot under one hold of the slot lock, so the watching adds little to what the
            // program's own threads contend for.
            struct Seen {
                std::uint64_t gen = 0;
                bool in = false;
                DWORD ka = 0;
                std::int64_t kaNs = 0, wakeLateNs = 0, sendNs = 0;
                SOCKET s = INVALID_SOCKET;
            };
            // Allocated before the slot lock is taken, so the lock isn't held during an
            // allocation.
            std::vector<Seen> seen(m_slots.size());
            {
                // The connection pointers are used only inside this block. What leaves it are
                // copied numbers, so a connection may go away while the rest of the round works on
                // them.
                CCsGuard g(m_conns.m_csSlots);
                for (std::size_t i = 0; i < m_slots.size(); ++i) {
                    seen[i].gen = m_conns.m_slotGen[i].load();
                    if (CDvrConnection* c = m_conns.m_pConn[i]) {
                        seen[i].in = c->m_bLoggedIn != 0;
                        seen[i].ka = c->m_nKeepAlivesSent.load();
                        seen[i].kaNs = c->m_nKeepAliveAtNs.load();
                        seen[i].wakeLateNs = c->m_nKeepAliveWakeLateNs.load();
                        seen[i].sendNs = c->m_nKeepAliveSendNs.load();
                        seen[i].s = c->m_hSocket.load();
                    }
                }
            }
            // Read after the copies were made, so time spent waiting for the slot lock counts in
            // the age of a keep-alive that hasn't come.
            const std::int64_t nowNs = CClock::NowNs();
            for (std::size_t i = 0; i < m_slots.size(); ++i) {
                const std::uint64_t gen = seen[i].gen;
                const bool in = seen[i].in;
                const DWORD ka = seen[i].ka;
                const SOCKET s = seen[i].s;
                // Taken for one slot at a time and after the slot lock was released, so a caller
                // of Slot doesn't end up waiting behind the program's slot lock.
                std::lock_guard<std::mutex> g(m_mutex);
                SlotWatch& w = m_slots[i];
                // A connection can be replaced between two rounds without ever being seen logged
                // out. If the slot was logged in under generation 4 and is already logged in under
                // 5, this counts the loss, and the test below, with loggedIn cleared, counts the
                // login.
                if (gen != w.gen) {
                    if (w.loggedIn) ++w.losses;
                    w.gen = gen;
                    w.loggedIn = false;
                    w.keepAlives = 0;
                    w.lastKeepAliveNs = 0;
                    w.lastSeen = -1;
                }
                if (in && !w.loggedIn) ++w.logins;
                // The login flag can also fall while the generation stays the same. loggedIn is
                // then false when the generation changes later, so that loss isn't counted twice.
                if (!in && w.loggedIn) ++w.losses;
                w.loggedIn = in;
                w.sock = s;
                if (!in) continue;
                // Timed by when the connection's own thread had it out, not by when this round saw it.
                const bool measured = m_healthy[i] && m_measure && w.lastKeepAliveNs != 0;
                // The first keep-alive seen on a connection has no earlier one to be measured
                // from; it only sets the marks at the end of this branch.
                if (ka != w.keepAlives) {
                    if (measured) {
                        // More than one since the last round: the gap is shared among them.
                        const double gaps = static_cast<double>(ka - w.keepAlives);
                        // Two new keep-alives whose stamps span 20.6 s give 20.6 / 2 - 10 = 0.3 s.
                        // One that came early gives a negative value, which goes into the samples
                        // but can't lower worstLate.
                        const double late =
                            static_cast<double>(seen[i].kaNs - w.lastKeepAliveNs) / 1e9 / gaps - 10.0;
                        if (late > worstLate) worstLate = late;
                        lateSamples.push_back(late);
                        ++keepAlives;
                    }
                    // As a watcher that needs the slot lock sees them: what holding that lock delays.
                    if (measured && w.lastSeen >= 0)
                        seenSamples.push_back((now - w.lastSeen) / static_cast<double>(ka - w.keepAlives) -
                                              10.0);
                    w.keepAlives = ka;
                    w.lastKeepAliveNs = seen[i].kaNs;
                    w.lastSeen = now;
                } else if (measured) {
                    // A keep-alive that never comes counts as late too.
                    const double late = static_cast<double>(nowNs - w.lastKeepAliveNs) / 1e9 - 10.0;
                    // Goes into the worst figure only. As a sample the same missing keep-alive
                    // would be added again in each round until it came.
                    if (late > worstLate) worstLate = late;
                }
                if (m_healthy[i] && m_measure) {
                    worstWakeLate = std::max(worstWakeLate, static_cast<double>(seen[i].wakeLateNs) / 1e9);
                    worstKeepAliveSend =
                        std::max(worstKeepAliveSend, static_cast<double>(seen[i].sendNs) / 1e9);
                }
                if (m_healthy[i] && m_measure && now >= nextSend) toSend.emplace_back(static_cast<int>(i), s);
            }
            if (!toSend.empty()) nextSend = now + 1.0;
            // A keep-alive of our own on each healthy connection, timed: one stalled recorder must not
            // hold up another's sends.
            for (const auto& [slot, s] : toSend) {
                // Sent with no lock held here, on the socket copied earlier. The sends go one
                // after another and each is timed alone, so a slow one lengthens the round but not
                // the next send's own figure.
                ProtocolHeader h;
                h.SetCodeWord(0xFF80);
                const auto t = Clock::now();
                SendPacket(s, h, nullptr, 0);
                const double took = SecondsSince(t);
                if (took > worstSend) worstSend = took;
                ++sends;
            }
            // The round runs from before the wait for the slot lock to after the last send,
            // without the pause that follows.
            if (m_measure) worstRound = std::max(worstRound, SecondsSince(roundStart));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // The table and the options are held by reference and must outlive the threads, so Stop has to
    // come before the window is destroyed.
    CConnectionTable& m_conns;
    Clock::time_point m_t0;
    const SoakOptions& m_opts;
    std::vector<bool> m_healthy;
    // Guards m_slots and longHoldsSeen. m_refMutex below serves the interruptible wait of
    // Reference.
    std::mutex m_mutex;
    std::vector<SlotWatch> m_slots;
    std::atomic<bool> m_stop{false}, m_measure{false};
    std::thread m_thread, m_reference, m_lockLook;
    std::mutex m_refMutex;
    std::condition_variable m_refWake;
};

// Fills a stopped recorder's socket from the program's side until a send waits for room, and stays in
// that send until the recorder reads again: the slow reader. Keep-alives with a payload are what the
// recorder reads and drops. Counts in `filled` when the socket's buffers were full.
void Flood(SOCKET s, std::atomic<bool>* stop, std::atomic<int>* filled) {
    // Sends 64 KB at a time, at most 1000 times, so about 62 MB if nothing ever waits. `stop` is
    // looked at between sends only; a send that is already waiting ends when the recorder reads
    // again or the socket fails.
    std::vector<std::uint8_t> payload(65536, 0);
    for (int i = 0; i < 1000 && !*stop; ++i) {
        ProtocolHeader h;
        h.SetCodeWord(0xFF80);
        const auto t = Clock::now();
        if (!SendPacket(s, h, payload.data(), static_cast<int>(payload.size()))) return;
        // More than 0.3 s for one packet is taken as the sign that the buffers were full and the
        // send had to wait. The count therefore goes up after the recorder resumed, not while it
        // is stopped.
        if (SecondsSince(t) > 0.3) {
            ++*filled;
            return;
        }
    }
}

// Called from RunSoak's thread and from the watcher's lock thread, so the progress function has to
// cope with calls from both. Without one the line is dropped.
void Say(const SoakOptions& o, const std::string& line) {
    if (o.progress) o.progress(line);
}

// One turn of the user-interface thread's loop: its events for `ms`.
void Turn(int ms) {
    // Returns later than `ms` when an event handler runs long, since the timer's quit is handled
    // by the same loop. RunSoak measures that excess.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// Lines of figures are formatted in `buf`, which snprintf cuts at its size; texts without a fixed
// length, such as the lock sites and the failures, go straight to the stream.
std::string SoakReport::Text() const {
    std::ostringstream s;
    char buf[256];
    s << "soak: " << recorders << " recorders, " << faults << " faults applied\n";
    for (const auto& [kind, n] : faultsByKind) s << "  " << n << " " << kind << "\n";
    s << "  " << floodsFilled << " floods filled the socket until the program's send waited\n";
    std::snprintf(buf, sizeof buf,
                  "  slots lost %d times, logged in again %d times; the slowest recovery %.1f s after its "
                  "recorder was back\n",
                  losses, reconnects, worstRecoverS);
    s << buf;
    std::snprintf(buf, sizeof buf,
                  "  healthy connections: %ld keep-alives, late after their 10 s by %.3f s at the 99th "
                  "percentile and %.2f s at worst; %ld sends, the slowest %.3f s\n",
                  keepAlivesSeen, p99KeepAliveLateS, worstKeepAliveLateS, sendsTimed, worstSendS);
    s << buf;
    std::snprintf(buf, sizeof buf,
                  "  their keep-alive threads: the 10 s wait woke %.3f s late at worst, one send took %.3f s "
                  "at worst\n",
                  worstKeepAliveWakeS, worstKeepAliveSendS);
    s << buf;
    std::snprintf(buf, sizeof buf,
                  "  the reference (a thread that only waits 10 s at a time) woke %.3f s late at the 99th "
                  "percentile and %.2f s at worst\n",
                  referenceP99S, referenceLateS);
    s << buf;
    std::snprintf(buf, sizeof buf,
                  "  the watcher (under the slot lock): its longest look at every slot %.2f s; keep-alives "
                  "seen %.3f s late at the 99th percentile\n",
                  worstWatchRoundS, p99SeenLateS);
    s << buf;
    std::snprintf(buf, sizeof buf, "  the user-interface thread's longest turn: %.2f s\n", worstUiGapS);
    s << buf;
    std::snprintf(buf, sizeof buf,
                  "  the slot lock: its longest hold %.2f s, its longest wait %.2f s; past %.1f s:%s\n",
                  longestLockHoldS, longestLockWaitS, lockLimitS, lockEntries.empty() ? " none" : "");
    s << buf;
    // Prints at most twelve entries, in the order they were handed over; the rest are left out
    // without a note.
    for (std::size_t i = 0; i < lockEntries.size() && i < 12; ++i) {
        const LockWatch::Entry& e = lockEntries[i];
        std::snprintf(buf, sizeof buf,
                      "    %s %d times, the worst %.2f s, %.1f s in all: ", e.wait ? "waited" : "held",
                      e.count, e.worstS, e.totalS);
        s << buf << e.where;
        if (e.wait) s << " (held by " << (e.holder.empty() ? "?" : e.holder) << ")";
        s << "\n";
    }
    std::snprintf(buf, sizeof buf,
                  "  threads %d -> %d, descriptors %d -> %d, resident memory %ld -> %ld KB\n", start.threads,
                  end.threads, start.descriptors, end.descriptors, start.residentKb, end.residentKb);
    s << buf;
    std::snprintf(buf, sizeof buf,
                  "  the heap: in use %ld -> %ld KB, kept free by the allocator %ld -> %ld KB\n",
                  start.heapInUseKb, end.heapInUseKb, start.heapFreeKb, end.heapFreeKb);
    s << buf;
    s << "  event.log: " << eventLines << " lines\n";
    if (failures.empty()) s << "soak: every check held\n";
    for (const std::string& f : failures) s << "FAILED: " << f << "\n";
    return s.str();
}

// False means the run could not be set up: no simulator, a recorder that did not start, or no
// window. True means only that it reached its end; whether the checks held is told by `failures`,
// so a caller has to look at both.
bool RunSoak(const SoakOptions& o, SoakReport* rep) {
    *rep = SoakReport{};
    KeepLargeBlocksOffTheHeap();  // as the program's main does
    auto fail = [&](std::string what) { rep->failures.push_back(std::move(what)); };
    std::string program = o.dvrsim;
    if (program.empty()) {
        std::error_code ec;
        // If the link can't be read the path is empty and this becomes plain "dvrsim" in the
        // current directory, which the access test then judges.
        program = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "dvrsim").string();
    }
    if (access(program.c_str(), X_OK) != 0) {
        fail("no simulator at " + program);
        return false;
    }
    // An array and not a literal, because mkdtemp writes the chosen name over the X characters.
    // Each run gets a directory of its own, so two runs at once don't mix their logs.
    char tmpl[] = "/tmp/zsoak-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    const std::filesystem::path dir = tmpl;
    // Writing to a socket whose recorder was killed would otherwise end this process; now the
    // write fails with an error instead. The setting survives fork and execve, so the simulators
    // start with it too.
    signal(SIGPIPE, SIG_IGN);

    // The families a login is accepted from, in turn.
    std::vector<int> families;
    for (const FamilyTraits& t : AllFamilyTraits())
        if (t.acceptedAtLogin) families.push_back(t.id);
    RecorderProcs procs(program, dir);
    // Anything below 1 becomes 1, anything above the table's size becomes kMaxConnections, so each
    // recorder has a slot.
    const int n = std::clamp(o.recorders, 1, kMaxConnections);
    rep->recorders = n;
    for (int i = 0; i < n; ++i) {
        Recorder r;
        r.index = i;
        // Relies on at least one family being accepted at login; the modulo needs a divisor above
        // 0.
        r.family = families[static_cast<std::size_t>(i) % families.size()];
        // Every third speaks the older protocol.
        r.generation = i % 3 == 1 ? 0 : TraitsOf(r.family).generation;
        // Every fourth is left alone and measured; the first slots, which show live video, take faults.
        r.healthy = i % 4 == 3 || n == 1;
        // With 8 recorders, 1, 4 and 7 speak generation 0, and 3 and 7 are healthy. A lone
        // recorder is healthy, so such a run has no faults. With two or three none is, and the
        // keep-alive figures stay at 0.
        procs.All().push_back(r);
    }
    // All start at once; then each one's port.
    for (Recorder& r : procs.All())
        if (!procs.Start(r, "pw", {})) {
            fail("recorder " + std::to_string(r.index) + " did not start");
            return false;
        }
    // The ports read here are kept for later restarts, so the addresses given to the program as
    // start sites stay right. On a failure the destructor of `procs` ends the recorders already
    // running.
    for (Recorder& r : procs.All())
        if (!procs.ReadPort(r)) {
            fail("recorder " + std::to_string(r.index) + " did not start (its output: " + r.log + ")");
            return false;
        }
    {
        int gens[2] = {};
        for (const Recorder& r : procs.All()) ++gens[r.generation ? 1 : 0];
        Say(o, std::to_string(n) + " recorders up (" + std::to_string(gens[0]) + " older, " +
                   std::to_string(gens[1]) + " newer), in " + dir.string());
    }

    // When false, the settling wait and the schedule are skipped, but the shutdown and the checks
    // after it still run.
    bool ok = true;
    {
        auto dlg = std::make_unique<CCmsDlg>();
        // The sites go in by recorder order, and all that follows takes slot i to be recorder i.
        for (const Recorder& r : procs.All()) {
            StartSite s;
            s.hostPort = "127.0.0.1:" + std::to_string(r.port);
            s.login = SiteLogin::Of(s.hostPort.c_str(), r.port, "admin", "pw", s.hostPort.c_str());
            dlg->m_startSites.push_back(std::move(s));
        }
        if (!dlg->Create(103)) {
            fail("the main window did not open");
            return false;
        }
        dlg->ShowWindow(SW_SHOW);
        dlg->MoveWindow(0, 0, 1280, 1024);
        CConnectionTable& conns = dlg->App().Connections();
        const auto t0 = Clock::now();
        Watcher watch(conns, procs.All(), t0, o);
        watch.Start();

        auto allIn = [&] {
            for (int i = 0; i < n; ++i)
                if (!watch.Slot(i).loggedIn) return false;
            return true;
        };
        // A minute plus half a second for each recorder: 16 recorders get 68 s.
        const double loginLimit = 60 + n * 0.5;
        while (!allIn() && SecondsSince(t0) < loginLimit) Turn(50);
        if (!allIn()) {
            for (int i = 0; i < n; ++i)
                if (!watch.Slot(i).loggedIn) fail("slot " + std::to_string(i) + " never logged in at start");
            ok = false;
        }
        // Live video has started and each connection has sent a keep-alive: the figures to come back to.
        const auto settleUntil = Clock::now() + std::chrono::seconds(12);
        while (ok && Clock::now() < settleUntil) Turn(50);
        // The watcher's three threads are running now and again when the end figures are taken, so
        // they cancel out in the comparison.
        rep->start = TakeFigures();
        Say(o, "all logged in after " + std::to_string(static_cast<int>(SecondsSince(t0))) + " s; threads " +
                   std::to_string(rep->start.threads) + ", descriptors " +
                   std::to_string(rep->start.descriptors) + ", resident " +
                   std::to_string(rep->start.residentKb) + " KB");
        // Wall-clock time, since the lines of event.log are compared with it later. The settling
        // wait puts the start's logins well before it.
        const std::int32_t logFrom = static_cast<std::int32_t>(std::time(nullptr));
        std::vector<SlotWatch> atStart;
        for (int i = 0; i < n; ++i) atStart.push_back(watch.Slot(i));

        // The schedule: each faulted recorder in turn stalls, dies or refuses for 6-14 s, then has time
        // to come back before its next fault; the last returns a settling time before the end.
        std::mt19937 rng(o.seed);
        // 30 % of the run, but between 30 and 90 s: a run of 60 s keeps 30, one of 200 s keeps 60,
        // one of 600 s keeps 90. A fault starts at 2 s at the earliest and its drawn length is at
        // least 6 s, so a run shorter than 38 s gets none.
        const double settle = std::clamp(o.seconds * 0.3, 30.0, 90.0);
        // The whole schedule is drawn here, recorder by recorder, before anything is disturbed.
        // The same seed, run length and number of recorders therefore give the same faults,
        // whatever the machine's load does later.
        std::vector<Fault> faults;
        int ordinal = 0, damage = 0;
        for (const Recorder& r : procs.All()) {
            if (r.healthy) continue;
            // The first faults are spread over seconds 2 to 12, so the recorders don't all fail
            // together.
            double t = 2 + std::uniform_real_distribution<double>(0, 10)(rng);
            for (int round = 0;; ++round) {
                const double length = std::uniform_real_distribution<double>(6, 14)(rng);
                if (t + length > o.seconds - settle) break;
                Fault f;
                f.rec = r.index;
                // The recorder with ordinal 1 gets Kill, Damage, Flood, Refuse, Stop and then Kill
                // again, while the one with ordinal 2 begins with Damage. `ordinal` counts the
                // faulted recorders only, so the healthy ones leave no gap in the rotation.
                f.kind = static_cast<FaultKind>((ordinal + round) % static_cast<int>(FaultKind::Count));
                f.at = t;
                // For Damage the short outage isn't the point but the streams after it, so the
                // recorder is restarted after 1 s. `length` still decides whether the fault fits
                // into the run.
                f.back = f.kind == FaultKind::Damage ? t + 1 : t + length;
                // `damage` runs on over all recorders, so successive Damage faults take successive
                // entries of kDamages and begin again after the sixth.
                if (f.kind == FaultKind::Damage)
                    f.damage = std::string(kDamages[damage++ % std::size(kDamages)]) + ":0:3";
                faults.push_back(f);
                // A lost slot tries again 10 s after the loss and then every 5 s.
                t = f.back + 20 + std::uniform_real_distribution<double>(0, 8)(rng);
            }
            ++ordinal;
        }
        std::sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) { return a.at < b.at; });
        // By recorder: the thread of its latest flood and the flag that stops it. A thread must be
        // joined before its entry is replaced or the map goes away, since destroying a joinable
        // std::thread ends the program.
        std::map<int, std::pair<std::unique_ptr<std::thread>, std::unique_ptr<std::atomic<bool>>>> floods;
        std::atomic<int> floodsFilled{0};
        watch.StartMeasuring();
        LockWatch::Reset();
        // Zero for the times in `faults`, for o.seconds and for the progress notes.
        const auto s0 = Clock::now();
        auto since = [&] { return SecondsSince(s0); };
        double nextNote = 30;
        bool done = !ok;
        while (!done) {
            const auto turnStart = Clock::now();
            Turn(20);
            // A turn should take 20 ms; the excess is how long the events kept the thread. A turn
            // of 0.35 s counts as 0.33 s.
            rep->worstUiGapS = std::max(rep->worstUiGapS, SecondsSince(turnStart) - 0.02);
            const double now = since();
            // Both come before the faults are looked at, so the stage tests below see whether a
            // restart was made in this turn. A failure is noted and the run goes on.
            for (std::string& e : procs.StartPending()) fail(std::move(e));
            for (std::string& e : procs.Reap()) fail(std::move(e));
            bool pending = false;
            for (Fault& f : faults) {
                Recorder& r = procs.All()[static_cast<std::size_t>(f.rec)];
                // The stages are tested one after another and not as alternatives, so after a very
                // long turn a fault can be applied and ended in the same pass.
                if (f.stage == 0 && now >= f.at) {
                    f.stage = 1;
                    ++rep->faults;
                    // Read before the recorder is touched, so it belongs to the connection that
                    // the fault is about to hit.
                    f.genAtApply = watch.Slot(f.rec).gen;
                    switch (f.kind) {
                        case FaultKind::Stop:
                            procs.Signal(r, SIGSTOP);
                            break;
                        case FaultKind::Flood: {
                            procs.Signal(r, SIGSTOP);
                            if (auto old = floods.find(f.rec); old != floods.end()) {
                                *old->second.second = true;
                                old->second.first->join();
                            }
                            const SOCKET s = watch.Slot(f.rec).sock;
                            auto stop = std::make_unique<std::atomic<bool>>(false);
                            // The flag lives on the heap: its owner moves into the map while the
                            // thread keeps using this address.
                            std::atomic<bool>* p = stop.get();
                            std::atomic<int>* filled = &floodsFilled;
                            floods[f.rec] = {
                                std::make_unique<std::thread>([s, p, filled] { Flood(s, p, filled); }),
                                std::move(stop)};
                            break;
                        }
                        case FaultKind::Kill:
                        case FaultKind::Damage:
                            procs.Kill(r);
                            break;
                        case FaultKind::Refuse:
                            // The recorder comes back on its port but accepts another password
                            // than the one the program uses, so connecting works and logging in
                            // doesn't.
                            procs.StartLater(r, "not-the-password", {});
                            break;
                        default:
                            break;
                    }
                }
                if (f.stage == 1 && now >= f.back) {
                    f.stage = 2;
                    switch (f.kind) {
                        case FaultKind::Stop:
                        case FaultKind::Flood:
                            // After a flood this also releases the send that was waiting for the
                            // recorder to read.
                            procs.Signal(r, SIGCONT);
                            break;
                        case FaultKind::Kill:
                        case FaultKind::Damage:
                        case FaultKind::Refuse: {
                            std::vector<std::string> extra;
                            if (!f.damage.empty()) extra = {"--fault", f.damage};
                            // Only Damage has a damage text, so the others restart plain. A
                            // recorder started with damaged streams keeps them until a later fault
                            // restarts it.
                            procs.StartLater(r, "pw", std::move(extra));
                            break;
                        }
                        default:
                            break;
                    }
                }
                if (f.stage == 2 && r.startPending) f.back = now;  // back once it runs again
                if (f.stage == 2 && !r.startPending) {
                    const SlotWatch w = watch.Slot(f.rec);
                    // A dead recorder's slot comes back on a new connection.
                    const bool died = f.kind != FaultKind::Stop && f.kind != FaultKind::Flood;
                    // After a death the watcher can still show the old connection as logged in, so
                    // the generation must have changed as well. A recorder that was only stopped
                    // may keep its connection, and there being logged in is enough.
                    if (w.loggedIn && (!died || w.gen != f.genAtApply)) {
                        f.stage = 3;
                        f.recoveredAt = now;
                        rep->worstRecoverS = std::max(rep->worstRecoverS, now - f.back);
                    } else if (now - f.back > o.recoverLimitS) {
                        // Stage 4 takes the fault out of `pending`, so a slot that doesn't return
                        // costs one failure and not an endless run.
                        f.stage = 4;
                        char buf[200];
                        std::snprintf(
                            buf, sizeof buf,
                            "slot %d (%s at %.0f s) not logged in %.0f s after its recorder was back", f.rec,
                            KindName(f.kind), f.at, o.recoverLimitS);
                        fail(buf);
                    }
                }
                // Any fault not yet recovered or given up keeps the loop going, even past
                // o.seconds.
                if (f.stage < 3) pending = true;
            }
            if (now >= nextNote) {
                int applied = 0, open = 0;
                for (const Fault& f : faults) applied += f.stage > 0, open += f.stage == 1 || f.stage == 2;
                char buf[160];
                std::snprintf(buf, sizeof buf,
                              "%.0f s: %d faults applied, %d open; keep-alive late at most %.2f s", now,
                              applied, open, watch.worstLate);
                Say(o, buf);
                // Stepped from the last mark and not from `now`, so the notes keep to multiples of
                // 30 s however late a turn was.
                nextNote += 30;
            }
            done = now >= o.seconds && !pending;
        }
        // The loop ended with no fault below stage 3, so each flooded recorder was told to
        // continue and a waiting send can finish; that is what lets these joins return.
        for (auto& [rec, fl] : floods) {
            *fl.second = true;
            fl.first->join();
        }
        rep->floodsFilled = floodsFilled;

        // Every slot logged in, then the figures once the threads of the closed connections have gone.
        const auto endBy = Clock::now() + std::chrono::seconds(static_cast<int>(o.recoverLimitS));
        while (!allIn() && Clock::now() < endBy) Turn(50);
        for (int i = 0; i < n; ++i)
            if (!watch.Slot(i).loggedIn) fail("slot " + std::to_string(i) + " not logged in at the end");
        // Looks every 100 ms until threads and descriptors are at or below the start's figures,
        // for about 30 s at most. Memory isn't waited for. If the time runs out, the last figures
        // stand and the checks below judge them.
        const auto figuresBy = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            Turn(100);
            rep->end = TakeFigures();
            if ((rep->end.threads <= rep->start.threads && rep->end.descriptors <= rep->start.descriptors) ||
                Clock::now() > figuresBy)
                break;
        }
        // Comes after the end figures, so the watcher's threads are counted at both ends, and
        // before its samples are read.
        watch.Stop();

        for (int i = 0; i < n; ++i) {
            const SlotWatch w = watch.Slot(i);
            rep->losses += w.losses - atStart[static_cast<std::size_t>(i)].losses;
            rep->reconnects += w.logins - atStart[static_cast<std::size_t>(i)].logins;
            // A healthy recorder was left alone, so a single loss here means that trouble on other
            // connections reached this one.
            if (procs.All()[static_cast<std::size_t>(i)].healthy &&
                w.losses != atStart[static_cast<std::size_t>(i)].losses)
                fail("healthy slot " + std::to_string(i) + " was lost");
        }
        rep->worstKeepAliveLateS = watch.worstLate;
        rep->p99KeepAliveLateS = Percentile(watch.lateSamples, 0.99);
        rep->worstKeepAliveWakeS = watch.worstWakeLate;
        rep->worstKeepAliveSendS = watch.worstKeepAliveSend;
        rep->worstWatchRoundS = watch.worstRound;
        rep->lockEntries = LockWatch::Entries();
        rep->longestLockHoldS = LockWatch::LongestHoldS();
        rep->longestLockWaitS = LockWatch::LongestWaitS();
        rep->lockLimitS = LockWatch::LimitS();
        rep->p99SeenLateS = Percentile(watch.seenSamples, 0.99);
        rep->referenceLateS = watch.referenceLate;
        rep->referenceP99S = Percentile(watch.referenceSamples, 0.99);
        rep->worstSendS = watch.worstSend;
        rep->keepAlivesSeen = watch.keepAlives;
        rep->sendsTimed = watch.sends;
        for (int k = 0; k < static_cast<int>(FaultKind::Count); ++k) {
            int c = 0;
            double worst = 0;
            for (const Fault& f : faults)
                if (f.stage > 0 && static_cast<int>(f.kind) == k) {
                    ++c;
                    // Only recovered faults count in the worst time; those given up are in the
                    // count and have a failure of their own. A kind that did not occur is listed
                    // with 0.
                    if (f.stage == 3) worst = std::max(worst, f.recoveredAt - f.back);
                }
            char name[120];
            std::snprintf(name, sizeof name, "%s (back in at most %.1f s)",
                          KindName(static_cast<FaultKind>(k)), worst);
            rep->faultsByKind.emplace_back(name, c);
        }

        // event.log: a line for each loss and each login again, of that slot's site.
        std::vector<ConnEventRecord> events;
        dlg->App().Logs().ReadConnectionEvents(events);
        rep->eventLines = static_cast<int>(events.size());
        std::map<std::string, std::pair<int, int>> bySite;  // connected, other lines since the soak began
        // The state texts in the log are compared with the program's own resource string, so the
        // two have to come from the same string table.
        const CString connected = LoadResString(IDS_CONNECTED);
        for (const ConnEventRecord& e : events) {
            if (e.time < logFrom - 1) continue;
            auto& c = bySite[e.site];
            (std::strcmp(e.state, connected) == 0 ? c.first : c.second)++;
        }
        for (int i = 0; i < n; ++i) {
            // Has to be the same text as the start site's hostPort, since the log's lines are
            // grouped by it.
            const std::string site =
                "127.0.0.1:" + std::to_string(procs.All()[static_cast<std::size_t>(i)].port);
            const SlotWatch w = watch.Slot(i);
            const int logins = w.logins - atStart[static_cast<std::size_t>(i)].logins;
            const int losses = w.losses - atStart[static_cast<std::size_t>(i)].losses;
            const auto c = bySite[site];
            // There must be exactly one connected line for each login, other lines only if there
            // were losses, and at least one for each loss. With 2 losses and 2 logins, 2 connected
            // and 5 other lines pass, 1 other line fails. A site without lines gets 0 and 0, which
            // is right for a slot that was never lost.
            if (c.first != logins || (losses > 0) != (c.second > 0) || c.second < losses)
                fail("event.log for " + site + ": " + std::to_string(c.first) + " connected and " +
                     std::to_string(c.second) + " other lines for " + std::to_string(logins) +
                     " logins and " + std::to_string(losses) + " losses");
        }

        // The window goes before the instance counts are read below, as those must be 0 once its
        // connections have ended.
        dlg->DestroyWindow();
        dlg.reset();
    }
    if (CDvrConnection::LiveInstances() != 0)
        fail(std::to_string(CDvrConnection::LiveInstances()) + " connections left after the window closed");
    if (CAutoConnectThread::LiveInstances() != 0)
        fail(std::to_string(CAutoConnectThread::LiveInstances()) +
             " reconnect objects left after the window closed");

    // Some growth is allowed: two threads, four descriptors, and for resident memory a quarter
    // plus 65536 KB, so from 200000 KB up to 315536 KB.
    const SoakFigures& a = rep->start;
    const SoakFigures& b = rep->end;
    if (b.threads > a.threads + 2)
        fail("threads did not come back: " + std::to_string(a.threads) + " -> " + std::to_string(b.threads));
    if (b.descriptors > a.descriptors + 4)
        fail("descriptors did not come back: " + std::to_string(a.descriptors) + " -> " +
             std::to_string(b.descriptors));
    // The allocator keeps some of what the reconnects used; a leak grows with every one of them.
    if (b.residentKb > a.residentKb + a.residentKb / 4 + 65536)
        fail("resident memory did not come back: " + std::to_string(a.residentKb) + " -> " +
             std::to_string(b.residentKb) + " KB");
    // The bounds count from what the machine's load did to a thread that only waits.
    if (rep->worstKeepAliveLateS > o.keepAliveLateLimitS + rep->referenceLateS) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "a healthy connection's keep-alive came %.2f s late",
                      rep->worstKeepAliveLateS);
        fail(buf);
    }
    // Like is set against like: here both figures are 99th percentiles, above both are the worst.
    // With a limit of 0.5 s and a reference of 0.2 s, lateness up to 0.7 s passes.
    if (rep->p99KeepAliveLateS > o.keepAliveP99LimitS + rep->referenceP99S) {
        char buf[120];
        std::snprintf(buf, sizeof buf,
                      "healthy connections' keep-alives came %.2f s late at the 99th percentile",
                      rep->p99KeepAliveLateS);
        fail(buf);
    }
    // Every window and connection thread takes the slot lock: held for seconds, the program stands.
    if (rep->worstWatchRoundS > o.sendLimitS + rep->referenceLateS) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "the slot lock kept the watcher %.2f s", rep->worstWatchRoundS);
        fail(buf);
    }
    if (rep->worstSendS > o.sendLimitS + rep->referenceLateS) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "a send on a healthy connection took %.2f s", rep->worstSendS);
        fail(buf);
    }
    // After a failure the directory stays, because the messages name the recorders' logs in it.
    if (rep->failures.empty()) std::filesystem::remove_all(dir);
    return true;
}
