/*
 * Reads the simulator's command line into a SimOptions and supplies the usage text.
 * ParseSimOptions walks the arguments once: options without a value come first, the rest take the
 * following argument and check it, mostly through ParseInt and ParseMask. Values collect in a
 * local copy that reaches the caller only after everything passed, so a failed parse leaves the
 * caller's options as they were. Checks that involve two options, and the choice of the password's
 * source, wait until after the loop, which makes the order of the arguments irrelevant to them.
 */
#include "sim/SimOptions.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "records/DvrDB.h"
#include "records/ModelFamily.h"

namespace {

// The whole text has to be a number within lo to hi, both included; otherwise *out keeps its
// value. Callers rely on the refusal of empty text, for instance for the missing half of "5=".
bool ParseInt(const std::string& text, int lo, int hi, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 10 is fixed: "010" is 10, and "0x10" stops at the x and is refused by the test of *end.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// A 16-bit channel mask, decimal or 0x hex.
bool ParseMask(const std::string& text, std::uint16_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0xFF" is 255 and "255" the same. ParseSimOptions also uses
    // this for bytes such as --func1, with a tighter limit of its own.
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFF) return false;
    *out = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

// The text is put together at the first call and kept in a static string, so the returned pointer
// stays valid and callers must not free it.
const char* SimUsage() {
    static const std::string kUsage = [] {
        std::string u =
            "usage: dvrsim [--family N|NAME] [--generation 0|1] [--port N] [--channels 4|8|16]\n"
            "              [--user ID] [--password TEXT] [--log FILE] [--push-every SECONDS]\n"
            "              [--reboot-seconds SECONDS]\n"
            "  --port 0 picks a free port; the port in use is printed as \"port N\".\n"
            "  --password: without it, the environment variable DVRSIM_PASSWORD gives the password\n"
            "  (it keeps the password out of the process list); with neither, the password is empty.\n"
            "  --push-every S: every S seconds the recording state of all channels flips and is pushed\n"
            "  to every logged-in client.\n"
            "  --reboot-seconds S: an accepted reboot closes every connection and refuses new ones for\n"
            "  S seconds (default 5), then the recorder takes logins again.\n"
            "  recordings: [--days N] [--seed N] [--fragment BYTES] (answers in fragments of that size)\n"
            "  [--print-store] (print the spans and events, one a line, and exit)\n"
            "  [--log-records N] (N more entries in the recorder's log, kinds in turn)\n"
            "  [--refuse CODE:RESULT] (a search, log or status request of CODE refused with RESULT)\n"
            "  live: [--size WxH] [--fps N] [--covert MASK] [--no-video MASK] [--audio-flag]\n"
            "  [--fault NAME[:CHANNEL[:COUNT]]] ... (masks decimal or 0x hex; faults hit the first units\n"
            "  streamed: truncated size20 size-word n video-size past-buffer lost-fragment lost-unit\n"
            "  stall burst corrupt no-marker)\n"
            "  talk: [--talk-nack CODE] [--talk-file FILE] [--test-mail-nack CODE] (the talk audio that\n"
            "  arrives is decoded and appended to FILE as 16-bit 8 kHz samples)\n"
            "  play: [--play-refuse CODE] [--play-fail CODE] (after 50 frames) [--play-stop-refuse CODE]\n"
            "  clock and login: [--now SECONDS] (the recordings' clock at start)\n"
            "  [--clock SECONDS] (the recorder's wall clock at start, as if UTC, running on from there;\n"
            "  default the PC's local time; DVR_TIME_ACK tells it)\n"
            "  [--func1 BYTE] [--rights MASK] (bit r grants the login's user right row r, pushed at login)\n"
            "  [--extended-log] (family 6: the 608-byte log, bit 0x10 of func1) [--status-short]\n"
            "  setup: [--db-version M.m] [--old-subtype N] [--old-length BYTES] [--product N]\n"
            "  [--product-version M.m] [--hello-byte I=V] (I 14 to 17 of the login answer)\n"
            "  [--db-byte OFFSET=VALUE] ... (a byte of the factory working record; 2 is the video standard)\n"
            "  [--db-init-nack 1|2|97] (DB_INIT_REQ refused with that result; else it restores the\n"
            "  factory record at the version kept)\n"
            "  [--users 6|27] [--level L] (the record's user table, the login's account at L, default 0;\n"
            "  its rights records are pushed at each login)\n"
            "  [--db-file FILE] (the kept record: read at start when it holds one of the right length,\n"
            "  written with mode 0600 after each accepted update)\n"
            "  [--ptz-tables 0|1|2] (serial PTZ protocol tables at login: none, SYS_ETC_INFO, and also\n"
            "  SYS_ETC_INFO_EX; default 2)\n"
            "  [--languages C,C,...] (SYS_ETC_INFO's language codes, 0 an empty place)\n"
            "  [--language-names N,N,...] (SYS_ETC_INFO_EX's language names, pushed with it)\n"
            "  [--recording] (every channel recording at login, as REC_STATUS says)\n"
            "  firmware: [--fw-image TYPE=NAME@TIME] ... (an image of the inventory: newer type, older "
            "kind)\n"
            "  [--fw-refuse request|data|data-nack|write=CODE] (that answer, with its code)\n"
            "  [--fw-drop-after BYTES] (the connection closes once that much image data came)\n"
            "  [--fw-write-ms MS] (how long writing an image takes before the verdict)\n"
            "  [--fw-stall BYTES@MS] (reading stops that long once that much image data came)\n"
            "  [--fw-banner TEXT] [--fw-times A,B,C,D] (the older log list's boot banner and build times)\n"
            "  families:";
        // Length of the unfinished last line, counted from its newline: "  families:" has 11
        // characters, which gives 12 here.
        std::size_t line = u.size() - u.rfind('\n');
        for (const FamilyTraits& t : AllFamilyTraits()) {
            // The comma is left off after the family whose id equals kModelFamilyCount, so this
            // relies on the last family listed having that id.
            const std::string item =
                " " + std::to_string(t.id) + " " + t.name + (t.id < kModelFamilyCount ? "," : "");
            // The break comes before an item that would carry the line past 100, so an item is not
            // split.
            if (line + item.size() > 100) {
                u += "\n           ";
                // The width of the indent just added, which puts the continued list under the end
                // of "families:".
                line = 11;
            }
            u += item;
            line += item.size();
        }
        return u + "\n";
    }();
    return kUsage.c_str();
}

// A number is tried first, then a name. A number out of range, such as "0", goes on to the name
// lookup as well. The result 0 means unknown, which works because family ids start at 1.
int ParseFamily(const std::string& text) {
    int n = 0;
    if (ParseInt(text, 1, kModelFamilyCount, &n)) return n;
    const FamilyTraits* t = FamilyByName(text);
    return t ? t->id : 0;
}

// Serves both the option and the environment value, so one limit holds for both: 16 characters
// pass, 17 fail. The message does not repeat the password.
static bool CheckPassword(const std::string& v, std::string* error) {
    if (v.size() <= 16) return true;
    *error = "password is longer than 16 characters";
    return false;
}

// False with an empty *error means help was asked for; false with a text means a bad argument. The
// error pointer must be valid, while envPassword may be null.
bool ParseSimOptions(int argc, char** argv, SimOptions* out, std::string* error, const char* envPassword) {
    SimOptions o;
    o.setup.ptzTables = 2;
    // These remember that an option was given, which its value cannot tell: level 0 and an empty
    // password are both valid input.
    bool passwordGiven = false, levelGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes effect when the loop reaches it, so a bad option further left is reported instead.
        // The error is cleared because an empty one is how the caller recognises help.
        if (arg == "--help" || arg == "-h") {
            error->clear();
            return false;
        }
        // Options without a value must be matched before the value is fetched below, or they would
        // swallow the argument after them.
        if (arg == "--print-store") {
            o.printStore = true;
            continue;
        }
        if (arg == "--audio-flag") {
            o.live.audioFlag = true;
            continue;
        }
        if (arg == "--recording") {
            o.setup.recording = true;
            continue;
        }
        // The conditional yields the field itself, so the assignment lands in one of the two
        // flags. The func1 bit that goes with the extended log is added after the loop.
        if (arg == "--extended-log" || arg == "--status-short") {
            (arg == "--extended-log" ? o.extendedLog : o.statusShort) = true;
            continue;
        }
        if (i + 1 >= argc) {
            *error = arg.rfind("--", 0) == 0 ? "missing value for " + arg : "unknown argument " + arg;
            return false;
        }
        // The next argument is taken whatever it looks like, so "--user --log" makes "--log" the
        // user id. Advancing i here keeps the loop from reading it as an option.
        const std::string v = argv[++i];
        if (arg == "--family") {
            o.config.family = ParseFamily(v);
            // The comma operator stores the message and then returns false; the branches below use
            // the same form.
            if (!o.config.family) return *error = "unknown family " + v, false;
        } else if (arg == "--generation") {
            if (v == "0" || v == "older")
                o.config.generation = 0;
            else if (v == "1" || v == "newer")
                o.config.generation = 1;
            else
                return *error = "generation must be 0 or 1", false;
        } else if (arg == "--db-version" || arg == "--product-version") {
            int ma = 0, mi = 0;
            const std::size_t dot = v.find('.');
            // The two halves are separate numbers, not a decimal fraction: "1.5" and "1.05" both
            // give minor 5. "1.2.3" fails, because the part after the first dot is not a plain
            // number.
            if (dot == std::string::npos || !ParseInt(v.substr(0, dot), 0, 255, &ma) ||
                !ParseInt(v.substr(dot + 1), 0, 255, &mi))
                return *error = arg + " must be M.m, each 0 to 255", false;
            if (arg == "--db-version") {
                o.setup.dbMajor = ma;
                o.setup.dbMinor = mi;
            } else {
                o.login.productMajor = ma;
                o.login.productMinor = mi;
            }
        } else if (arg == "--product") {
            if (!ParseInt(v, 0, 255, &o.login.productNumber))
                return *error = "product must be 0 to 255", false;
        } else if (arg == "--hello-byte") {
            int at = 0, value = 0;
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), 14, 17, &at) ||
                !ParseInt(v.substr(eq + 1), 0, 255, &value))
                return *error = "hello byte must be I=V with I 14 to 17 and V 0 to 255", false;
            // Positions 14 to 17 map to the four fields in this order, so "16=5" sets func1. The
            // option --func1 writes the same field, and the later of the two wins.
            int* const bytes[4] = {&o.login.subMajor, &o.login.subMinor, &o.login.func1, &o.login.func2};
            *bytes[at - 14] = value;
        } else if (arg == "--db-byte") {
            int at = 0, value = 0;
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), 0, int(kDvrDBSize) - 1, &at) ||
                !ParseInt(v.substr(eq + 1), 0, 255, &value))
                return *error = "db byte must be OFFSET=VALUE with OFFSET 0 to " +
                                std::to_string(kDvrDBSize - 1) + " and VALUE 0 to 255",
                       false;
            // Repeated options add up and keep their order on the command line, also when two name
            // the same offset.
            o.setup.dbBytes.emplace_back(std::size_t(at), std::uint8_t(value));
        } else if (arg == "--old-subtype") {
            if (!ParseInt(v, 0, 7, &o.setup.oldSubType))
                return *error = "older sub-type must be 0 to 7", false;
        } else if (arg == "--old-length") {
            int n = 0;
            if (!ParseInt(v, 1, 2200, &n)) return *error = "older record length must be 1 to 2200", false;
            o.setup.oldImageLength = static_cast<std::size_t>(n);
        } else if (arg == "--port") {
            if (!ParseInt(v, 0, 65535, &o.port)) return *error = "port must be 0 to 65535", false;
        } else if (arg == "--channels") {
            int ch = 0;
            // The range alone would let 5 through, so the three allowed counts are tested one by
            // one.
            if (!ParseInt(v, 1, 16, &ch) || (ch != 4 && ch != 8 && ch != 16))
                return *error = "channels must be 4, 8 or 16", false;
            o.config.channels = ch;
        } else if (arg == "--user") {
            if (v.size() > 16) return *error = "user id is longer than 16 characters", false;
            o.config.user = v;
        } else if (arg == "--password") {
            if (!CheckPassword(v, error)) return false;
            o.config.password = v;
            passwordGiven = true;
        } else if (arg == "--push-every") {
            if (!ParseInt(v, 1, 3600, &o.pushEverySec))
                return *error = "push interval must be 1 to 3600 seconds", false;
        } else if (arg == "--reboot-seconds") {
            if (!ParseInt(v, 0, 600, &o.rebootSec))
                return *error = "reboot time must be 0 to 600 seconds", false;
        } else if (arg == "--covert" || arg == "--no-video") {
            std::uint16_t m = 0;
            if (!ParseMask(v, &m)) return *error = arg + " takes a 16-bit channel mask", false;
            (arg == "--covert" ? o.live.covertMask : o.live.noVideoMask) = m;
        } else if (arg == "--size") {
            int w = 0, h = 0;
            const std::size_t x = v.find('x');
            // Both sides must divide by 16: 1920x1088 passes, while 1920x1080 is refused because
            // 1080 leaves a remainder of 8.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), 16, 1920, &w) ||
                !ParseInt(v.substr(x + 1), 16, 1088, &h) || w % 16 || h % 16)
                return *error = "size must be WxH in multiples of 16, at most 1920x1088", false;
            // Applied to the format of each channel. The frame rate is left alone, so --size and
            // --fps may come in either order.
            for (SimChannelFormat& f : o.live.format) f.width = w, f.height = h;
        } else if (arg == "--fps") {
            int fps = 0;
            if (!ParseInt(v, 1, 30, &fps)) return *error = "fps must be 1 to 30", false;
            for (SimChannelFormat& f : o.live.format) f.fps = fps;
        } else if (arg == "--fault") {
            // Just the name before the first colon is checked; with no colon, find gives npos and
            // the whole text is the name. The complete text is stored, so a channel and count such
            // as those in "stall:2:5" are not checked at this point.
            const std::string name = v.substr(0, v.find(':'));
            if (ParseSimLiveFault(name) == SimLiveFault::None) return *error = "unknown fault " + name, false;
            o.faults.push_back(v);
        } else if (arg == "--days") {
            if (!ParseInt(v, 1, 60, &o.days)) return *error = "days must be 1 to 60", false;
        } else if (arg == "--log-records") {
            if (!ParseInt(v, 0, 1000000, &o.logEntries))
                return *error = "log-records must be 0 to 1000000", false;
        } else if (arg == "--refuse") {
            // Split at the first colon, and each use adds another entry. A result of 0 is
            // accepted, a code of 0 is not.
            const std::size_t colon = v.find(':');
            int code = 0, result = 0;
            if (colon == std::string::npos || !ParseInt(v.substr(0, colon), 1, 0xFFFF, &code) ||
                !ParseInt(v.substr(colon + 1), 0, 0x7FFFFFFF, &result))
                return *error = "refuse takes CODE:RESULT", false;
            o.refusals.emplace_back(code, result);
        } else if (arg == "--seed") {
            int seed = 0;
            if (!ParseInt(v, 0, 0x7FFFFFFF, &seed)) return *error = "seed must be a number from 0", false;
            o.seed = static_cast<unsigned>(seed);
        } else if (arg == "--fragment") {
            if (!ParseInt(v, 1, 65535, &o.fragment))
                return *error = "fragment must be 1 to 65535 bytes", false;
        } else if (arg == "--log") {
            o.config.logPath = v;
        } else if (arg == "--db-init-nack") {
            int code = 0;
            if (!ParseInt(v, 1, 97, &code) || (code != 1 && code != 2 && code != 97))
                return *error = "db-init-nack must be 1, 2 or 97", false;
            o.dbInitNack = code;
        } else if (arg == "--talk-nack" || arg == "--test-mail-nack") {
            int code = 0;
            if (!ParseInt(v, 1, 255, &code)) return *error = arg + " must be 1 to 255", false;
            (arg == "--talk-nack" ? o.talk.listenNack : o.talk.testMailNack) = code;
        } else if (arg == "--play-refuse" || arg == "--play-fail" || arg == "--play-stop-refuse") {
            int code = 0;
            if (!ParseInt(v, 1, 255, &code)) return *error = arg + " must be 1 to 255", false;
            if (arg == "--play-refuse") o.playback.refuse = code;
            if (arg == "--play-stop-refuse") o.playback.offRefuse = code;
            // A failure needs both a moment and a code, so the option sets the two together; the
            // 50 frames are fixed and also named in the usage text.
            if (arg == "--play-fail") {
                o.playback.failAfterFrames = 50;
                o.playback.failCode = static_cast<std::uint32_t>(code);
            }
        } else if (arg == "--clock") {
            // Read as long long, since the upper limit 4294967295 does not fit the int that
            // ParseInt returns. Text too large even for that comes back as the largest value and
            // fails the range test.
            long long t = 0;
            char* end = nullptr;
            t = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || t < 1 || t > 0xFFFFFFFFll)
                return *error = "clock must be seconds from 1 to 4294967295", false;
            o.clock = t;
        } else if (arg == "--db-file") {
            if (v.empty()) return *error = "db-file needs a file name", false;
            o.setup.dbFile = v;
        } else if (arg == "--now") {
            int now = 0;
            if (!ParseInt(v, 0, 0x7FFFFFFF, &now)) return *error = "now must be seconds from 0", false;
            o.now = now;
        } else if (arg == "--func1") {
            std::uint16_t f = 0;
            // ParseMask is used for its hex form; its own limit is 16 bits, so the byte range is
            // tested here.
            if (!ParseMask(v, &f) || f > 0xFF) return *error = "func1 must be a byte", false;
            o.login.func1 = f;
        } else if (arg == "--rights") {
            std::uint16_t m = 0;
            // Nine rows need nine bits, so 0x1FF grants them all and 0x200 is refused.
            if (!ParseMask(v, &m) || m > 0x1FF) return *error = "rights must be a mask of rows 0-8", false;
            o.login.rightsMask = m;
        } else if (arg == "--users") {
            // ParseInt may store a number such as 10 before the second test refuses it. That does
            // no harm, because o is local and dropped on failure.
            if (!ParseInt(v, 6, 27, &o.setup.users) || (o.setup.users != 6 && o.setup.users != 27))
                return *error = "users must be 6 or 27", false;
        } else if (arg == "--level") {
            // 26 is the highest level of the larger table of 27 users. Whether the level fits the
            // table in use is tested after the loop, as --users may still follow.
            if (!ParseInt(v, 0, 26, &o.setup.level)) return *error = "level must be 0 to 26", false;
            levelGiven = true;
        } else if (arg == "--ptz-tables") {
            if (!ParseInt(v, 0, 2, &o.setup.ptzTables)) return *error = "ptz-tables must be 0, 1 or 2", false;
        } else if (arg == "--languages") {
            // Codes 0-255 as a recorder may send them; the client skips what it does not know.
            o.setup.languages.clear();
            std::size_t from = 0;
            while (true) {
                const std::size_t comma = v.find(',', from);
                int code = 0;
                // With no comma left, comma - from is still larger than the rest of the text, so
                // substr takes all of it. An empty item as in "1,,5" is refused because ParseInt
                // takes no empty text; an empty place is written as 0. The size test stops the
                // 65th code before it is stored.
                if (!ParseInt(v.substr(from, comma - from), 0, 255, &code) || o.setup.languages.size() >= 64)
                    return *error = "languages must be up to 64 codes 0-255, comma separated", false;
                o.setup.languages.push_back(code);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        } else if (arg == "--language-names") {
            // Giving the option again replaces the earlier list instead of adding to it.
            o.setup.languageNames.clear();
            std::size_t from = 0;
            while (true) {
                const std::size_t comma = v.find(',', from);
                const std::string name = v.substr(from, comma - from);
                // Unlike in the list of codes, an empty item is allowed and keeps its place:
                // "English,,French" gives three names. The limit of 16 counts bytes, not
                // characters.
                if (name.size() > 16 || o.setup.languageNames.size() >= 64)
                    return *error = "language-names must be up to 64 names of at most 16 bytes", false;
                o.setup.languageNames.push_back(name);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        } else if (arg == "--talk-file") {
            o.talk.talkFile = v;
        } else if (arg == "--fw-image") {
            // TYPE=NAME@TIME
            const std::size_t eq = v.find('='), at = v.rfind('@');
            int type = 0;
            // Stays -1 unless a @ stands behind the = and a clean number follows, so one test
            // below covers these cases.
            long long time = -1;
            if (eq != std::string::npos && at != std::string::npos && at > eq) {
                char* end = nullptr;
                time = std::strtoll(v.c_str() + at + 1, &end, 0);
                if (*end != '\0') time = -1;
            }
            // The order matters: time is 0 or more only when the @ lies behind the =, so the
            // unsigned subtraction at the end is not reached with borders that would make it wrap.
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), 0, 19, &type) || time < 0 ||
                time > 0xFFFFFFFFLL || at - eq - 1 > 31)
                return *error = "fw-image must be TYPE=NAME@TIME, type 0 to 19, a name of at most 31 bytes",
                       false;
            // The index in the list is the type. Type 3 in an empty list grows it to four entries,
            // with default ones at 0 to 2, and naming a type again replaces its image.
            if (o.firmware.size() <= static_cast<std::size_t>(type)) o.firmware.resize(type + 1);
            o.firmware[type] = {v.substr(eq + 1, at - eq - 1), static_cast<std::uint32_t>(time)};
        } else if (arg == "--fw-refuse") {
            // STAGE=CODE
            const std::size_t eq = v.find('=');
            // With no = in the text this is the whole of it, but the test below refuses that
            // before the stage is used. Each stage has a field of its own, so several refusals can
            // be set by repeating the option.
            const std::string stage = v.substr(0, eq);
            int code = 0;
            if (eq == std::string::npos || !ParseInt(v.substr(eq + 1), 1, 255, &code))
                return *error = "fw-refuse must be STAGE=CODE, code 1 to 255", false;
            if (stage == "request")
                o.fwFaults.updateNack = code;
            else if (stage == "data")
                o.fwFaults.dataRxFail = code;
            else if (stage == "data-nack")
                o.fwFaults.dataRxNack = code;
            else if (stage == "write")
                o.fwFaults.updateFail = code;
            else
                return *error = "fw-refuse stage must be request, data, data-nack or write", false;
        } else if (arg == "--fw-drop-after") {
            char* end = nullptr;
            // Parsed as 64 bits wide instead of through ParseInt, so the count is not held to the
            // range of an int.
            const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n == 0)
                return *error = "fw-drop-after must be a byte count above 0", false;
            o.fwFaults.dropAfterBytes = n;
        } else if (arg == "--fw-stall") {
            // BYTES@MS
            const std::size_t at = v.find('@');
            char* end = nullptr;
            const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            // The number must end exactly at the @: "4096@500" stops there, while "4k@500" stops
            // at the k and is refused. The missing @ is tested first, because the pointer sum
            // needs a real position.
            if (at == std::string::npos || end != v.c_str() + at || n == 0 ||
                !ParseInt(v.substr(at + 1), 1, 60000, &o.fwFaults.stallMs))
                return *error = "fw-stall must be BYTES@MS, bytes above 0, 1 to 60000 milliseconds", false;
            o.fwFaults.stallAfterBytes = n;
        } else if (arg == "--fw-write-ms") {
            if (!ParseInt(v, 1, 60000, &o.fwFaults.writeMs))
                return *error = "fw-write-ms must be 1 to 60000 milliseconds", false;
        } else if (arg == "--fw-banner") {
            if (v.size() > 48) return *error = "fw-banner must be at most 48 bytes", false;
            o.setup.banner = v;
        } else if (arg == "--fw-times") {
            // Four words: FPGA, application, ramdisk, kernel.
            std::array<std::uint32_t, 4> w{};
            std::size_t from = 0;
            for (int k = 0; k < 4; ++k) {
                const std::size_t comma = v.find(',', from);
                const std::string part =
                    v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                char* end = nullptr;
                const unsigned long long x = std::strtoull(part.c_str(), &end, 0);
                // The first three parts must be followed by a comma and the fourth must not, so
                // "1,2,3" fails at its third part and "1,2,3,4,5" at its fourth.
                if (part.empty() || *end != '\0' || x > 0xFFFFFFFFull ||
                    (k < 3 && comma == std::string::npos) || (k == 3 && comma != std::string::npos))
                    return *error = "fw-times must be four words A,B,C,D", false;
                w[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(x);
                // After the fourth part comma is npos and this wraps to 0, which is not used again
                // because the loop ends.
                from = comma + 1;
            }
            // Stored as a whole once all four words are valid.
            o.setup.versionWords = w;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    // Added after the loop so that --func1, which replaces the whole byte, cannot wipe the bit:
    // func1 0x01 with the extended log gives 0x11 in either order.
    if (o.extendedLog) o.login.func1 |= 0x10;
    // A level needs a user table, so a level without --users picks the one with 6 users. With
    // --level 7 alone the next test therefore fails.
    if (levelGiven && !o.setup.users) o.setup.users = 6;
    // Without a table the count is 0; raising it to 1 lets the default level 0 pass, which a plain
    // comparison with 0 would refuse.
    if (o.setup.level >= std::max(o.setup.users, 1))
        return *error = "level must be below the user count", false;
    // The command line wins over the environment. An explicitly empty --password counts as given
    // too, so it keeps envPassword out.
    if (!passwordGiven && envPassword) {
        if (!CheckPassword(envPassword, error)) return false;
        o.config.password = envPassword;
    }
    *out = o;
    return true;
}
