#include "sim/SimOptions.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

const char* SimUsage() {
    return "usage: dvrsim [--family N|NAME] [--generation 0|1] [--port N] [--channels 4|8|16]\n"
           "              [--user ID] [--password TEXT] [--log FILE] [--push-every SECONDS]\n"
           "  --port 0 picks a free port; the port in use is printed as \"port N\".\n"
           "  --push-every S: every S seconds the recording state of all channels flips and is pushed\n"
           "  to every logged-in client.\n"
           "  families: 1 K7000, 2 P7000, 3 P6000, 4 M7000, 5 S7000, 6 N2150, 7 VX3020, 8 VX3020N,\n"
           "            9 S5030, 10 TW7000\n";
}

int ParseFamily(const std::string& text) {
    static const char* const kNames[] = {"K7000", "P7000",  "P6000",   "M7000", "S7000",
                                         "N2150", "VX3020", "VX3020N", "S5030", "TW7000"};
    int n = 0;
    if (ParseInt(text, 1, 10, &n)) return n;
    for (int i = 0; i < 10; ++i)
        if (strcasecmp(text.c_str(), kNames[i]) == 0) return i + 1;
    return 0;
}

bool ParseSimOptions(int argc, char** argv, SimOptions* out, std::string* error) {
    SimOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            error->clear();
            return false;
        }
        if (i + 1 >= argc) {
            *error = arg.rfind("--", 0) == 0 ? "missing value for " + arg : "unknown argument " + arg;
            return false;
        }
        const std::string v = argv[++i];
        if (arg == "--family") {
            o.config.family = ParseFamily(v);
            if (!o.config.family) return *error = "unknown family " + v, false;
        } else if (arg == "--generation") {
            if (v == "0" || v == "older")
                o.config.generation = 0;
            else if (v == "1" || v == "newer")
                o.config.generation = 1;
            else
                return *error = "generation must be 0 or 1", false;
        } else if (arg == "--port") {
            if (!ParseInt(v, 0, 65535, &o.port)) return *error = "port must be 0 to 65535", false;
        } else if (arg == "--channels") {
            int ch = 0;
            if (!ParseInt(v, 1, 16, &ch) || (ch != 4 && ch != 8 && ch != 16))
                return *error = "channels must be 4, 8 or 16", false;
            o.config.channels = ch;
        } else if (arg == "--user") {
            if (v.size() > 16) return *error = "user id is longer than 16 characters", false;
            o.config.user = v;
        } else if (arg == "--password") {
            if (v.size() > 16) return *error = "password is longer than 16 characters", false;
            o.config.password = v;
        } else if (arg == "--push-every") {
            if (!ParseInt(v, 1, 3600, &o.pushEverySec))
                return *error = "push interval must be 1 to 3600 seconds", false;
        } else if (arg == "--log") {
            o.config.logPath = v;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    *out = o;
    return true;
}
