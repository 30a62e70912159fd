// The client's two stores of start-up defaults and preferences: the optional settings file
// "ClientP6.bin" beside the program (never written), and the local preferences in the current user's
// registry under "Software\Pellorn\PDVR6000\LocalSetup\", one subkey per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/base/CString.h"
#include "platform/base/Types.h"
#include "platform/registry/Registry.h"

inline constexpr char kClientSettingsFileName[] = "ClientP6.bin";
inline constexpr char kClientLocalSetupKey[] = "Software\\Pellorn\\PDVR6000\\LocalSetup";
// Each line of the settings file and each registry text is held in a buffer of this size.
inline constexpr int kClientTextBufferSize = 260;
inline constexpr int kClientOpacitySlots = 9;
inline constexpr int kClientAudioBufSlots = 3;
inline constexpr int kClientChannels = 16;

// Opacity slots (1-based in the registry, 0-based here).
enum ClientOpacitySlot : int {
    kOpacityConnect = 0,  // connect dialog, input boxes, the remote panel's log and backup pop-ups
    kOpacityRemoteSearch = 1,
    kOpacityRemoteSetup = 2,
    kOpacityLocalSearch = 3,
    kOpacityLocalSetup = 4,
    kOpacityBookmarkBar = 5,  // and the PTZ windows
    kOpacityFirmware = 6,
    kOpacityUnused = 7,
    kOpacityNotice = 8,  // notice boxes and the connection book's boxes
};
// Audio-buffer slots: live, remote playback, local playback.
enum ClientAudioBufSlot : int { kAudioBufLive = 0, kAudioBufRemotePlay = 1, kAudioBufLocalPlay = 2 };

// What the settings file gives (the five lines in order).
struct ClientSettings {
    CString WindowTitle = "H264";
    CString ProductFolder = "H264";
    CString DefaultDateFormat = "YYYY-MM-DD";
    CString DefaultDrawMode = "YUV";
    bool PassSave = true;
};

// The five lines of a settings file's bytes: a line ends at CR or the end, LF bytes are dropped where
// they stand, at most 259 bytes a line are kept. Line 2 names a folder below the user's home, so only a
// plain name (no separator, not "." or "..") replaces the default.
ClientSettings ParseClientSettings(const void* data, std::size_t size);
// The file from the program's folder, else the current one; the defaults when neither opens.
ClientSettings LoadClientSettingsFile(const std::filesystem::path& programFolder,
                                      const std::filesystem::path& currentFolder);

// 0 YUV, 1 RGB: the drawing mode a text names after upper-casing ("RGB" only).
int DrawModeFromText(const CString& text);
// 0 "YYYY-MM-DD", 1 "MM-DD-YYYY", 2 "DD-MM-YYYY"; other texts 0.
int DateFormatFromText(const CString& text);

// The local preferences as the main window holds them.
struct ClientLocalPrefs {
    int m_nDrawMode = 0;
    int m_nDateFormat = 0;
    int m_nSaveFormat = 0;  // 0 JPEG, 1 BMP, 2 TIFF
    CString m_strSaveRoot;
    BYTE m_abOpacity[kClientOpacitySlots] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    BYTE m_abAudioBuf[kClientAudioBufSlots] = {2, 2, 2};
    BYTE m_abDeinterlace[kClientChannels] = {};
    int m_nHourSystem = 1;
    int m_bWatermark = 0;
    int m_nMaxAlarm = 0;
    CString m_astrCameraName[kClientChannels];
    // The key the watermark check compares with; a setting of its own so each site can choose one.
    DWORD m_dwWatermarkKey = 0;
};

// The default save root: the settings' product folder below the user's home.
std::filesystem::path DefaultClientSaveRoot(const ClientSettings& settings);
// Reads every value below `root` (HKEY_CURRENT_USER, or a test store's root), creating the missing
// subkeys as it goes (unless createMissing is false: player-only mode writes nothing); a value of
// another type or size than the one written takes its default.
ClientLocalPrefs LoadClientLocalPrefs(HKEY root, const ClientSettings& settings, bool createMissing = true);
// Writes every value in the same order; a value that cannot be written is skipped.
void SaveClientLocalPrefs(HKEY root, const ClientLocalPrefs& prefs);
