/*
 * Sends printf-style trace text to one process-wide sink, which the first call to either public
 * function builds from the environment, so later changes to ZELKOM_TRACE have no effect.
 */
#include "platform/base/DebugTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct TraceSink {
    FILE* out = nullptr;
    bool enabled = false;
    std::mutex lock;

    TraceSink() {
        const char* v = std::getenv("ZELKOM_TRACE");
        if (!v) return;
        enabled = true;
        if (!*v || std::strcmp(v, "stderr") == 0 || std::strcmp(v, "1") == 0) {
            out = stderr;
        } else {
            out = std::fopen(v, "a");
            // A path that cannot be opened falls back to standard error, so an enabled sink has a
            // stream.
            if (!out) out = stderr;
        }
    }
};

TraceSink& Sink() {
    static TraceSink sink;
    return sink;
}

}  // namespace

bool DebugTraceEnabled() { return Sink().enabled; }

int DebugTrace(const char* format, ...) {
    TraceSink& s = Sink();
    if (!s.enabled) return 0;
    std::lock_guard<std::mutex> g(s.lock);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(s.out, format, ap);
    va_end(ap);
    std::fflush(s.out);
    return 0;
}
