// The client's settings file from hand-written files, and the registry layout of its preferences.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "client/ClientSettings.h"
#include "client/h264/WatermarkState.h"
#include "platform/registry/Registry.h"
#include "support/TestSupport.h"

namespace {

// Checks two stores of client settings: a text file of lines and a registry tree of preferences.
// Text goes through ParseClientSettings directly or from a folder through LoadClientSettingsFile,
// and the resulting ClientSettings supplies defaults when LoadClientLocalPrefs finds no usable
// registry value. The registry tests write through SaveClientLocalPrefs or raw through
// ClientPrefsPut, then compare raw bytes or the loaded object. All of them share
// HKEY_CURRENT_USER, and the fresh-profile and player-only tests need it to hold no client key
// when they begin.
ClientSettings ClientSettingsOf(const std::string& bytes) {
    return ParseClientSettings(bytes.data(), bytes.size());
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line loads it. Binary mode keeps each \r as written.
void ClientSettingsWriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The file text is a std::string because one case holds a zero byte, which a plain C string could
// not carry past that point.
struct ClientSettingsCase {
    const char* name;
    std::string file;
    const char *title, *folder, *date, *draw;
    bool passSave;
};

}  // namespace

// The lines are, in order, title, folder, date format, draw mode and pass_save. The table pins
// down that \r ends a line and \n is dropped, that an empty line or a refused folder keeps its
// default, and that PassSave turns false for pass_save=no in lower case on line five.
TEST(ClientSettingsFile, LinesAsTheFileGivesThem) {
    const std::string longLine(300, 'x');
    // The zero-byte case passes its length of 7 (Ti, the zero, tle and \r); without it the string
    // would already stop at "Ti" and the parser would never meet the zero.
    const ClientSettingsCase cases[] = {
        {"empty", "", "H264", "H264", "YYYY-MM-DD", "YUV", true},
        {"cr", "Cam\rPlant\rMM-DD-YYYY\rRGB\rpass_save=no", "Cam", "Plant", "MM-DD-YYYY", "RGB", false},
        {"crlf", "Cam\r\nPlant\r\nMM-DD-YYYY\r\nRGB\r\npass_save=no\r\n", "Cam", "Plant", "MM-DD-YYYY", "RGB",
         false},
        {"lf only runs into line 1", "Cam\nPlant\n", "CamPlant", "H264", "YYYY-MM-DD", "YUV", true},
        {"empty lines keep defaults", "\r\r\rrgb\r", "H264", "H264", "YYYY-MM-DD", "rgb", true},
        {"pass_save in other case", "a\rb\rc\rd\rPASS_SAVE=no", "a", "b", "c", "d", true},
        {"pass_save with more", "a\rb\rc\rd\rpass_save=no!", "a", "b", "c", "d", true},
        {"lines after the fifth", "a\rb\rc\rd\rx\rpass_save=no", "a", "b", "c", "d", true},
        {"folder with a separator", "T\rsub/dir\r", "T", "H264", "YYYY-MM-DD", "YUV", true},
        {"folder with a backslash", "T\r..\\up\r", "T", "H264", "YYYY-MM-DD", "YUV", true},
        {"folder dot dot", "T\r..\r", "T", "H264", "YYYY-MM-DD", "YUV", true},
        {"absolute folder", "T\r/etc\r", "T", "H264", "YYYY-MM-DD", "YUV", true},
        {"plain folder", "T\rMy DVR\r", "T", "My DVR", "YYYY-MM-DD", "YUV", true},
        {"zero byte ends the text", std::string("Ti\0tle\r", 7), "Ti", "H264", "YYYY-MM-DD", "YUV", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientSettings s = ClientSettingsOf(c.file);
        EXPECT_EQ(s.WindowTitle, c.title);
        EXPECT_EQ(s.ProductFolder, c.folder);
        EXPECT_EQ(s.DefaultDateFormat, c.date);
        EXPECT_EQ(s.DefaultDrawMode, c.draw);
        EXPECT_EQ(s.PassSave, c.passSave);
    }
    // A line is held in 260 bytes: 259 characters of it are kept.
    EXPECT_EQ(ClientSettingsOf(longLine + "\rb").WindowTitle.GetLength(), 259);
    // The 41 characters past the limit are dropped, not carried into the next line, so "b" is
    // still line two.
    EXPECT_EQ(ClientSettingsOf(longLine + "\rb").ProductFolder, "b");
    // Any bytes at all read to some settings and no crash.
    std::string noise;
    // Since 131 is odd, the low byte runs through all 256 values every 256 steps, here 16 times
    // over. It starts 7, 138 and is the same on every run.
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 131 + 7) & 0xFF);
    const ClientSettings n = ClientSettingsOf(noise);
    // Noise has no expected text, so just the limits that hold for any input are checked: the line
    // length and a folder without a slash.
    EXPECT_LE(n.WindowTitle.GetLength(), 259);
    EXPECT_EQ(n.ProductFolder.Find('/'), -1);
}

// The whole text has to match once upper-cased: "RGB24" begins like "RGB" yet gives 0. Text that
// is not recognised also gives 0, as "YYYY/MM/DD" shows.
TEST(ClientSettingsFile, TextsChooseDrawModeAndDateFormatAfterUpperCasing) {
    EXPECT_EQ(DrawModeFromText("rgb"), 1);
    EXPECT_EQ(DrawModeFromText("RGB"), 1);
    EXPECT_EQ(DrawModeFromText("RGB24"), 0);
    EXPECT_EQ(DrawModeFromText("YUV"), 0);
    EXPECT_EQ(DateFormatFromText("mm-dd-yyyy"), 1);
    EXPECT_EQ(DateFormatFromText("DD-MM-YYYY"), 2);
    EXPECT_EQ(DateFormatFromText("YYYY/MM/DD"), 0);
}

// Goes through three states in order: no file gives the defaults, a file in the current folder
// alone is used, and a file in the program folder then wins over it.
TEST(ClientSettingsFile, ProgramFolderFirstThenTheCurrentOne) {
    ztest::TempDir program, current;
    EXPECT_EQ(LoadClientSettingsFile(program.path(), current.path()).WindowTitle, "H264");
    EXPECT_TRUE(LoadClientSettingsFile(program.path(), current.path()).PassSave);
    // Four \r put pass_save on line five and leave lines two to four empty.
    ClientSettingsWriteFile(current.path() / kClientSettingsFileName, "Current\r\r\r\rpass_save=no");
    EXPECT_EQ(LoadClientSettingsFile(program.path(), current.path()).WindowTitle, "Current");
    EXPECT_FALSE(LoadClientSettingsFile(program.path(), current.path()).PassSave);
    ClientSettingsWriteFile(program.path() / kClientSettingsFileName, "Program");
    EXPECT_EQ(LoadClientSettingsFile(program.path(), current.path()).WindowTitle, "Program");
}

namespace {

// One expected registry value: its path below the client's key, its name, type and stored size.
// Texts are stored without a terminating zero, so "/data/dvr" takes 9 bytes, "Gate" 4 and an empty
// name 0.
struct ClientPrefsLayoutRow {
    const char* subKey;
    const char* value;
    DWORD type;
    DWORD size;
};

// Reads one raw value of the store as the program wrote it.
// The subkey's path, built in place: GCC 12 warns on a temporary's + in some unity batches.
std::string ClientPrefsPath(const char* subKey) {
    std::string path(kClientLocalSetupKey);
    path.append("\\").append(subKey);
    return path;
}

// Returns false if the key or the value is missing, which lets a caller tell a missing value from
// one stored with zero bytes.
bool ClientPrefsRaw(const char* subKey, const char* value, DWORD* type, std::vector<BYTE>* data) {
    CRegKey k;
    if (k.Open(HKEY_CURRENT_USER, ClientPrefsPath(subKey).c_str()) != ERROR_SUCCESS) return false;
    DWORD cb = 0;
    // With no buffer the call only reports the size; the second call then fills a vector of
    // exactly that many bytes.
    if (RegQueryValueEx(k, value, nullptr, type, nullptr, &cb) != ERROR_SUCCESS) return false;
    data->resize(cb);
    return RegQueryValueEx(k, value, nullptr, type, data->data(), &cb) == ERROR_SUCCESS;
}

// Creates the subkey if needed and stores type and size just as given, so a test can plant values
// the program would not write. A failed ASSERT here leaves this helper only, and the calling test
// runs on.
void ClientPrefsPut(const char* subKey, const char* value, DWORD type, const void* data, DWORD size) {
    CRegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, ClientPrefsPath(subKey).c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, value, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

}  // namespace

// Saves one object, checks the raw layout, then loads it back. Most values set here differ from
// the defaults, so a value that was not stored would show up in the second half.
TEST(ClientLocalPrefs, EveryValueInItsOwnSubkeyWithItsTypeAndSize) {
    ClientLocalPrefs p;
    p.m_nDrawMode = 1;
    p.m_nDateFormat = 2;
    p.m_nSaveFormat = 1;
    p.m_strSaveRoot = "/data/dvr";
    // Slots count from 0 but subkeys from 01 with two digits: slot 2 gets 102 and is found under
    // Opacity\03.
    for (int i = 0; i < kClientOpacitySlots; ++i) p.m_abOpacity[i] = static_cast<BYTE>(100 + i);
    p.m_abAudioBuf[0] = 0;
    p.m_abAudioBuf[2] = 5;
    p.m_abDeinterlace[15] = 1;
    p.m_nHourSystem = 0;
    p.m_bWatermark = 1;
    p.m_nMaxAlarm = 1;
    p.m_astrCameraName[0] = "Gate";
    p.m_dwWatermarkKey = 0x11223344;
    SaveClientLocalPrefs(HKEY_CURRENT_USER, p);

    const ClientPrefsLayoutRow rows[] = {
        {"DrawMode", "DrawMode", REG_DWORD, 4},     {"DateFormat", "DateFormat", REG_DWORD, 4},
        {"SaveFormat", "SaveFormat", REG_DWORD, 4}, {"Location", "Location", REG_SZ, 9},
        {"Opacity\\01", "01", REG_BINARY, 1},       {"Opacity\\09", "09", REG_BINARY, 1},
        {"AudioBuf\\03", "03", REG_BINARY, 1},      {"Deinterlace\\16", "16", REG_BINARY, 1},
        {"HourSystem", "HourSystem", REG_DWORD, 4}, {"Watermark", "Watermark", REG_DWORD, 4},
        {"MaxAlarm", "MaxAlarm", REG_DWORD, 4},     {"CameraName\\01", "01", REG_SZ, 4},
        {"CameraName\\16", "16", REG_SZ, 0},        {"WatermarkKey", "WatermarkKey", REG_DWORD, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.subKey);
        DWORD type = 0;
        std::vector<BYTE> data;
        ASSERT_TRUE(ClientPrefsRaw(r.subKey, r.value, &type, &data));
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(data.size(), r.size);
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(ClientPrefsRaw("Opacity\\03", "03", &type, &data));
    EXPECT_EQ(data, std::vector<BYTE>{102});
    ASSERT_TRUE(ClientPrefsRaw("DateFormat", "DateFormat", &type, &data));
    // A DWORD lies in the store with its low byte first, so 2 reads as 2, 0, 0, 0.
    EXPECT_EQ(data, (std::vector<BYTE>{2, 0, 0, 0}));

    // Default settings are passed in, so draw mode 1 and date format 2 can come only from the
    // registry.
    const ClientLocalPrefs back = LoadClientLocalPrefs(HKEY_CURRENT_USER, ClientSettings{});
    EXPECT_EQ(back.m_nDrawMode, 1);
    EXPECT_EQ(back.m_nDateFormat, 2);
    EXPECT_EQ(back.m_nSaveFormat, 1);
    EXPECT_EQ(back.m_strSaveRoot, "/data/dvr");
    EXPECT_EQ(back.m_abOpacity[8], 108);
    EXPECT_EQ(back.m_abAudioBuf[0], 0);
    EXPECT_EQ(back.m_abAudioBuf[2], 5);
    EXPECT_EQ(back.m_abDeinterlace[15], 1);
    EXPECT_EQ(back.m_nHourSystem, 0);
    EXPECT_EQ(back.m_bWatermark, 1);
    EXPECT_EQ(back.m_nMaxAlarm, 1);
    EXPECT_EQ(back.m_astrCameraName[0], "Gate");
    EXPECT_EQ(back.m_astrCameraName[1], "");
    EXPECT_EQ(back.m_dwWatermarkKey, 0x11223344u);
}

// With nothing stored, draw mode, date format and save folder come from the settings text, and the
// rest from fixed defaults.
TEST(ClientLocalPrefs, AFreshProfileTakesTheDefaultsAndGetsEmptySubkeys) {
    ClientSettings s = ClientSettingsOf("T\rPlant\rdd-mm-yyyy\rrgb");
    const ClientLocalPrefs p = LoadClientLocalPrefs(HKEY_CURRENT_USER, s);
    EXPECT_EQ(p.m_nDrawMode, 1);
    EXPECT_EQ(p.m_nDateFormat, 2);
    EXPECT_EQ(p.m_nSaveFormat, 0);
    EXPECT_EQ(std::string(p.m_strSaveRoot.c_str()), (ztest::TestHome() / "Plant").string());
    for (BYTE o : p.m_abOpacity) EXPECT_EQ(o, 255);
    for (BYTE a : p.m_abAudioBuf) EXPECT_EQ(a, 2);
    for (BYTE d : p.m_abDeinterlace) EXPECT_EQ(d, 0);
    EXPECT_EQ(p.m_nHourSystem, 1);
    EXPECT_EQ(p.m_bWatermark, 0);
    EXPECT_EQ(p.m_dwWatermarkKey, kDefaultWatermarkKey);
    CRegKey k;
    ASSERT_EQ(k.Open(HKEY_CURRENT_USER, (std::string(kClientLocalSetupKey) + "\\Opacity\\05").c_str()),
              ERROR_SUCCESS);
    // Starts at 9 so that a query which writes nothing cannot pass for an empty key.
    DWORD values = 9;
    RegQueryInfoKey(k, nullptr, &values);
    EXPECT_EQ(values, 0u);
}

// The third argument turns creation off. The fresh-profile test leaves it out and finds its
// subkeys created.
TEST(ClientLocalPrefs, PlayerOnlyReadsWithoutCreatingAnything) {
    LoadClientLocalPrefs(HKEY_CURRENT_USER, ClientSettings{}, false);
    CRegKey k;
    EXPECT_NE(k.Open(HKEY_CURRENT_USER, kClientLocalSetupKey), ERROR_SUCCESS);
}

// A stored value of the wrong type or size counts as missing. Each planted value differs from its
// default, so a wrongly accepted one is seen: Opacity 01 must be 255, not 7.
TEST(ClientLocalPrefs, ValuesOfOtherTypesOrSizesTakeTheirDefaults) {
    const DWORD four = 1;
    const BYTE fiveBytes[5] = {7, 7, 7, 7, 7};
    const BYTE fourBytes[4] = {9, 1, 1, 1};
    ClientPrefsPut("Deinterlace\\01", "01", REG_DWORD, &four, 4);  // does not fit the 1-byte read
    ClientPrefsPut("Opacity\\01", "01", REG_BINARY, fiveBytes, 5);
    ClientPrefsPut("Opacity\\02", "02", REG_BINARY, fourBytes, 4);  // read through 4 bytes: first one used
    ClientPrefsPut("DrawMode", "DrawMode", REG_SZ, "1", 1);
    // Two bytes are too few for the four of a DWORD, and the type is wrong as well.
    ClientPrefsPut("DateFormat", "DateFormat", REG_BINARY, fourBytes, 2);
    ClientPrefsPut("AudioBuf\\01", "01", REG_DWORD, &four, 4);
    const std::string longText(400, 'n');
    // A name of 400 characters is not cut to fit; it loads as empty.
    ClientPrefsPut("CameraName\\02", "02", REG_SZ, longText.data(), static_cast<DWORD>(longText.size()));
    ClientPrefsPut("Location", "Location", REG_DWORD, &four, 4);
    const ClientLocalPrefs p = LoadClientLocalPrefs(HKEY_CURRENT_USER, ClientSettings{});
    EXPECT_EQ(p.m_abDeinterlace[0], 0);
    EXPECT_EQ(p.m_abOpacity[0], 255);
    EXPECT_EQ(p.m_abOpacity[1], 9);
    EXPECT_EQ(p.m_nDrawMode, 0);
    EXPECT_EQ(p.m_nDateFormat, 0);
    // The same four bytes that pass for Opacity 02 as REG_BINARY are refused here as REG_DWORD.
    EXPECT_EQ(p.m_abAudioBuf[0], 2);
    EXPECT_EQ(p.m_astrCameraName[1], "");
    EXPECT_EQ(std::string(p.m_strSaveRoot.c_str()), (ztest::TestHome() / "H264").string());
}
