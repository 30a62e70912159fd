// The client program's settings file beside the program.
#include "client/ClientSettings.h"
#include "fuzz/FuzzTarget.h"

Z_FUZZ_TARGET(client_settings) {
    const ClientSettings s = ParseClientSettings(data, size);
    DrawModeFromText(s.DefaultDrawMode);
    DateFormatFromText(s.DefaultDateFormat);
    return 0;
}
