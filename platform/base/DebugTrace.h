// The one trace facility. Silent unless ZELKOM_TRACE is set in the environment
// (any value; "stderr" or empty prints to standard error, otherwise it names a file).
#pragma once

int DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when tracing is on; lets callers skip building expensive trace arguments.
bool DebugTraceEnabled();
