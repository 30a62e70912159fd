// The desktop's screen saver, switched off and on the way SystemParametersInfo does it: by holding an
// inhibit of org.freedesktop.ScreenSaver on the session bus. The inhibit also keeps the monitor from
// powering down, so it stands for swallowing SC_SCREENSAVE and SC_MONITORPOWER too.
#pragma once

#include "platform/base/Types.h"

inline constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
inline constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;

// FALSE takes an inhibit and keeps it until TRUE gives it back. TRUE never switches on a screen saver
// that the user had off: it only ends this process's inhibit. Returns FALSE when there is no session
// bus or no screen-saver service answered in time (the failure is traced).
BOOL SetScreenSaveActive(BOOL bActive);
// FALSE while this process holds an inhibit.
BOOL GetScreenSaveActive();
