// The source tree keeps its layers: every `#include "folder/..."` crosses only an edge of the table below,
// and Qt headers appear only where the window layer, the programs' main files and the tools are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestSupport.h"
#include "tree/TreeFiles.h"

namespace fs = std::filesystem;

namespace {

// The edges a folder may cross. `to` is a folder, a file, or a prefix ending in '*'; a folder's own files
// and files in the same folder are always allowed. A folder not in `from` may include only itself.
struct Edge {
    // A unit as UnitOf returns it, compared whole: an edge from "setup" gives nothing to
    // "setup/events", which needs its own lines.
    const char* from;
    const char* to;
    // Read by people, not by the include check; TableNamesOnlyKnownFolders only asks that it is
    // longer than 10 characters.
    const char* why;
};

// Only direct edges count. That ui may include platform/ui, which may include platform/resources,
// does not open platform/resources to ui; that takes a line of its own. The order of the lines
// does not matter. A new line must not close a circle: protocol reaches media here, so media
// cannot be given an edge to protocol.
constexpr Edge kAllowed[] = {
    // platform/: base at the bottom, every other piece thinly over one facility.
    {"platform/sys", "platform/base", "clock, threads and paths speak DWORD, BOOL and the trace"},
    {"platform/net", "platform/base", "socket calls speak the Win32 types and error codes"},
    {"platform/net", "platform/sys", "connect with a time limit reads the drivable clock"},
    {"platform/registry", "platform/base", "values are DWORD, BYTE and CString"},
    {"platform/registry", "platform/sys", "the store's folder is a special folder"},
    {"platform/resources", "platform/base", "bitmaps and strings by numeric id, texts as CString"},
    {"platform/audio", "platform/base", "wave and DirectSound buffers speak the Win32 types"},
    {"platform/audio", "platform/sys", "streaming buffers run on threads with events"},
    {"platform/perf", "platform/base", "counters are DWORDs"},
    {"platform/perf", "platform/sys", "load is sampled against the clock"},
    {"platform/ui", "platform/base", "windows speak RECT, COLORREF and CString"},
    {"platform/ui", "platform/sys", "timers and PostMessage from any thread use the clock and locks"},
    {"platform/ui", "platform/resources", "CBitmap and LoadString read the current resource module"},

    // records/: the data that travels, over the base types alone.
    {"records", "platform/base",
     "records, items and tables read their fields through the byte-order helpers"},

    // protocol/ and media/ over the records and the platform.
    {"protocol", "records", "the connection reads and writes the records it carries"},
    {"protocol", "platform/base", "wire fields through the byte-order helpers"},
    {"protocol", "platform/sys", "receive threads, events, the clock of watchdogs and reconnects"},
    {"protocol", "platform/net", "the connection's sockets"},
    {"protocol", "platform/registry", "sites and their sealed passwords live in the settings store"},
    {"protocol", "platform/resources", "texts of the connection's traces and messages"},
    {"protocol", "platform/ui/WinDefs.h", "message numbers and WPARAM/LPARAM of what the connection posts"},
    {"protocol", "resources/ResourceIds.h",
     "the connection's messages and traces are texts of the string table"},
    {"protocol", "media", "the connection creates the decode objects and hands them frames"},
    {"media", "platform/base", "frame fields through the byte-order helpers"},
    {"media", "platform/sys", "decoder locks and run-time loaded decoders"},
    {"media", "platform/audio", "decoded sound goes to the wave and DirectSound buffers"},
    {"media", "records", "the decode loops take the reassembly's frame items and vary by family"},

    // ui/: the control kit over the window layer.
    {"ui", "platform/base", "controls speak RECT, COLORREF and CString"},
    {"ui", "platform/sys", "timers and locks of the controls"},
    {"ui", "platform/ui", "skinned controls are CWnd controls"},
    {"ui", "platform/resources", "skin pictures and texts by id"},
    {"ui", "platform/registry", "common dialogs remember their last folder"},
    {"ui", "resources/ResourceIds.h", "skin pictures and dialog texts are loaded by their numeric ids"},
    {"ui", "records/ModelFamily.h", "the area grid's cell table and picture crop differ by family"},

    // Windows of the subsystems: anything below them.
    {"app", "platform/*", "the main window is written against the whole platform"},
    {"app", "protocol", "the main window owns the connections and implements their host"},
    {"app", "media", "the main window owns the decoder modules and their locks"},
    {"app", "ui", "the main window is built of skinned controls"},
    {"app", "resources/ResourceIds.h", "the main window's pictures and texts are loaded by id"},
    {"app", "records", "the main window keeps the configuration records and the family table"},
    {"app", "setup/*", "the main window opens setup"},
    {"app", "live", "the main window creates the screens"},
    {"app", "playback", "the main window opens playback"},
    {"app", "backup", "the main window opens backup"},
    {"app", "logs", "the main window opens the log windows"},
    {"app", "devices", "the main window opens the device windows"},
    {"app", "devices/emap", "the main window opens the e-map"},
    {"live", "platform/*", "a window of the main window"},
    {"live", "records", "screens vary by family and read the frame items"},
    {"live", "protocol", "screens ask the connection for streams"},
    {"live", "media", "screens show decoded pictures and play sound"},
    {"live", "ui", "screens are built of skinned controls"},
    {"live", "resources/ResourceIds.h", "the clock strips and the screens' pictures are loaded by their ids"},
    {"playback", "platform/*", "a window of the main window"},
    {"playback", "records", "search and play requests are wire records"},
    {"playback", "protocol", "playback drives the connection's search and play"},
    {"playback", "media", "played-back frames are decoded"},
    {"playback", "ui", "built of skinned controls"},
    {"playback", "resources/ResourceIds.h", "the panel's and its pages' pictures and texts are loaded by id"},
    {"backup", "platform/*", "a window of the main window"},
    {"backup", "records", "backed-up frames are frame items of a family"},
    {"backup", "protocol", "backup drives the connection's transfer"},
    {"backup", "media", "backed-up frames are decoded for preview"},
    {"backup", "ui", "built of skinned controls"},
    {"backup", "playback",
     "the local search pages share the remote pages' calendar, lists and popups, and the local player "
     "fills the interval list's recording entries"},
    {"backup", "resources/ResourceIds.h", "the transfer bar's pictures are loaded by id"},
    {"setup/display_system", "platform/*", "a setup page"},
    {"setup/display_system", "records", "edits the configuration record"},
    {"setup/display_system", "ui", "built of skinned controls"},
    {"setup/display_system", "setup", "a page of the setup window"},
    {"setup/display_system", "resources/ResourceIds.h", "the pages' pictures and texts are loaded by id"},
    {"setup/events", "platform/*", "a setup page"},
    {"setup/events", "records", "edits the configuration record"},
    {"setup/events", "ui", "built of skinned controls"},
    {"setup/events", "setup", "a page of the setup window"},
    {"setup/events", "resources/ResourceIds.h", "the pages' pictures and texts are loaded by id"},
    {"setup/record", "platform/*", "a setup page"},
    {"setup/record", "records", "edits the configuration record"},
    {"setup/record", "ui", "built of skinned controls"},
    {"setup/record", "setup", "a page of the setup window"},
    {"setup/record", "resources/ResourceIds.h", "the record pages' pictures and texts are loaded by id"},
    {"setup/schedule", "platform/*", "a setup page"},
    {"setup/schedule", "records", "edits the configuration record"},
    {"setup/schedule", "ui", "built of skinned controls"},
    {"setup/schedule", "setup", "a page of the setup window"},
    {"setup/schedule", "resources/ResourceIds.h", "the schedule pages' pictures and texts are loaded by id"},
    {"setup/old", "platform/*", "an older setup page"},
    {"setup/old", "records", "edits the older configuration records"},
    {"setup/old", "ui", "built of skinned controls"},
    {"setup/old", "setup", "reads the recorder through the setup host"},
    {"setup/old", "resources/ResourceIds.h", "the older pages' pictures and texts are loaded by id"},
    {"setup", "platform/*", "the setup window is written against the whole platform"},
    {"setup", "records", "the setup window edits the configuration record"},
    {"setup", "ui", "the setup window is built of skinned controls"},
    {"setup", "resources/ResourceIds.h", "the setup window's pictures and texts are loaded by id"},
    {"logs", "platform/*", "a window of the main window"},
    {"logs", "records", "log answers are wire records"},
    {"logs", "protocol", "the recorder's log is asked of the connection"},
    {"logs", "ui", "built of skinned controls"},
    {"logs", "playback", "the log pages are pages of the remote panel"},
    {"logs", "resources/ResourceIds.h", "the log pages' pictures and texts are loaded by id"},
    {"devices", "platform/*", "a window of the main window"},
    {"devices", "records", "PTZ and firmware answers are wire records"},
    {"devices", "protocol", "PTZ and firmware go through the connection"},
    {"devices", "ui", "built of skinned controls"},
    {"devices", "resources/ResourceIds.h", "the PTZ panels' pictures and texts are loaded by id"},
    {"devices", "setup", "the PTZ and serial pages are pages of the setup window"},
    {"devices", "setup/display_system", "the PTZ pages share the camera pages' rows"},
    {"devices/emap", "platform/*", "a window of the main window"},
    {"devices/emap", "records", "the live popup takes the reassembly's frame items"},
    {"devices/emap", "protocol", "icons link to the connections' live streams"},
    {"devices/emap", "media", "the live popup decodes and plays the linked channel"},
    {"devices/emap", "live", "the live popup draws on the screens' tile renderer"},
    {"devices/emap", "ui", "built of skinned controls; icons are grid items"},
    {"devices/emap", "resources/ResourceIds.h", "the map's pictures and texts are loaded by id"},
    {"client", "platform/*", "the single-recorder program's windows"},
    {"client", "records", "it reads the family-3 configuration record and frame items"},
    {"client", "protocol", "it speaks to its recorder through the same connection"},
    {"client", "media", "it decodes and plays the same streams"},
    {"client", "ui", "built of skinned controls"},
    {"client", "client/h264", "it loads its own H.264 decoder"},
    {"client", "resources/ResourceIds.h", "the client's notices load their texts by id"},
    {"client", "live", "its video window is the Multi screen the connection draws on"},
    {"client", "backup", "its file player is the shared player of download sets over their record readers"},
    {"client", "app",
     "its local setup window is the local setup window with the client's pages; its remote panel and setup "
     "window hosts read the connection as the main window's do, and its posts go through the same routes"},
    {"client", "playback", "its Remote Search runs the shared remote panel over its connection"},
    {"client", "setup", "its Remote Setup runs the shared setup window on the received record"},
    {"client", "devices", "its Pan and Zoom open the shared PTZ pad and panels in the client's form"},
    {"client/h264", "platform/base", "the decoder speaks the Win32 types"},

    // Beside the layers.
    {"sim", "platform/base", "the recorder's wire fields"},
    {"sim", "records", "the recorder keeps its configuration record and writes the wire records"},
    {"sim", "platform/sys", "the recorder's threads and clock"},
    {"sim", "platform/net", "the recorder's sockets"},
    {"sim", "protocol", "the recorder speaks the protocol's records from the other side"},
    {"plugins", "platform/base", "the run-time libraries speak the Win32 types and nothing more"},
};

// Folders whose files may include anything: build-time generators, tests, benchmarks and fuzz targets.
constexpr const char* kUnchecked[] = {"tools", "tests", "bench", "fuzz"};
// Where a Qt header may stand besides the window layer (every platform/ folder) and a program's *Main.cpp:
// generators, tests, the benches that measure painting, and the fuzz programs' offscreen application.
constexpr const char* kQtAllowed[] = {"platform/*", "tools", "tests", "bench", "fuzz"};

// The layering unit of a path inside the tree: platform/, setup/ and client/ split by their subfolders.
std::string UnitOf(const std::string& path) {
    const auto first = path.find('/');
    // A file at the top of the tree belongs to no unit. The empty name matches no `from`, so such
    // a file gets no edges.
    if (first == std::string::npos) return {};
    const std::string top = path.substr(0, first);
    const auto second = path.find('/', first + 1);
    // The second slash tells a subfolder from a file: "setup/events/Page.cpp" is in
    // "setup/events", but "setup/DbRecord.cpp" has one slash and is in "setup". Without that test
    // the file name itself would be taken for a unit.
    if ((top == "platform" || top == "setup" || top == "client") && second != std::string::npos)
        return path.substr(0, second);
    // The e-map decodes live video, which the other device windows do not: a unit of its own.
    if (path.starts_with("devices/emap/")) return "devices/emap";
    // Every other folder is one unit at any depth: "plugins/p7/Decoder.cpp" is in "plugins" and
    // "tests/app/CmsDlgTest.cpp" in "tests".
    return top;
}

// `name` is a unit or file `pattern` names: itself, one below a folder, or a '*' prefix.
bool Matches(std::string_view pattern, const std::string& unit, const std::string& file) {
    if (pattern.ends_with('*')) {
        const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
        return unit.starts_with(prefix) || file.starts_with(prefix);
    }
    // Without a star the names must be equal, so "setup" covers the files directly in setup/ and
    // not those of "setup/events".
    return unit == pattern || file == pattern;
}

bool Allowed(const std::string& from, const std::string& toUnit, const std::string& toFile) {
    // Units are compared here, not top folders: setup/events and setup/record are strangers to
    // each other, and either needs an edge even to reach setup.
    if (from == toUnit) return true;
    // One matching line is enough. Nothing in the table can forbid an include that another line
    // allows.
    return std::any_of(std::begin(kAllowed), std::end(kAllowed),
                       [&](const Edge& e) { return from == e.from && Matches(e.to, toUnit, toFile); });
}

bool Unchecked(const std::string& unit) {
    // The file is passed empty, so these patterns are judged by the unit alone. A deep path such
    // as "tools/skingen/skingen.cpp" has already been cut down to "tools" by UnitOf.
    return std::any_of(std::begin(kUnchecked), std::end(kUnchecked),
                       [&](const char* u) { return Matches(u, unit, {}); });
}

bool QtAllowed(const std::string& unit, const std::string& file) {
    // The end of the path decides, whatever the folder, so a program's main file may use Qt while
    // its neighbours in the same folder may not.
    if (file.ends_with("Main.cpp")) return true;
    return std::any_of(std::begin(kQtAllowed), std::end(kQtAllowed),
                       [&](const char* u) { return Matches(u, unit, file); });
}

// "file: #include ..." for every include that crosses an edge not in the table, or brings Qt where it
// does not belong.
std::vector<std::string> FindViolations(const fs::path& root) {
    // Group 1 is the opening quote or bracket, group 2 the path. The anchor at the line start
    // keeps out includes behind "//", while blanks before and after the # are accepted. Lines are
    // read as text, with no preprocessor, so an include in an inactive #if branch counts too.
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> out;
    // The paths are relative to root, which lets UnitOf read the folder from their beginning. The
    // report keeps the order in which SourceFiles gives them.
    for (const std::string& file : treetest::SourceFiles(root)) {
        const std::string from = UnitOf(file);
        std::ifstream in(root / file);
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include)) continue;
            // Copied out as a string for the checks below. The match itself points into `line`, so
            // `line` must stay unchanged until the last use of m.
            const std::string target = m[2];
            // Stays false for a quoted name without a folder, such as "Local.h", which is taken as
            // a neighbour of the file, and for every quoted include of an unchecked folder.
            bool bad = false;
            if (m[1] == "<") {
                // Only names that begin with a capital Q are taken as Qt, so <vector> passes and
                // both <QImage> and <QtCore/QLocale> are judged. This check also runs for the
                // folders in kUnchecked; they pass because kQtAllowed names them too.
                bad = target.starts_with('Q') && !QtAllowed(from, file);
            } else if (target.find('/') != std::string::npos && !Unchecked(from)) {
                // A path with a folder names its file from the top of the tree.
                bad = !Allowed(from, UnitOf(target), target);
            }
            // Cutting at the # drops the indentation but keeps the blanks after it, which is why
            // the expected list below has "#  include". The regex has matched, so a # is there.
            if (bad) out.push_back(file + ": " + line.substr(line.find('#')));
        }
    }
    return out;
}

using treetest::Write;

}  // namespace

// Builds a small tree in a temporary folder and compares the whole report, so a missed violation
// and a false alarm both fail. Without it, a checker that found nothing would let the real tree
// pass unnoticed.
TEST(Layering, PlantedForbiddenIncludesAreCaught) {
    ztest::TempDir dir;
    const fs::path& r = dir.path();
    // Forbidden: each of these must be reported.
    Write(r / "protocol/Conn.cpp", "#include \"protocol/Conn.h\"\n#include \"app/CmsDlg.h\"\n");
    // The blanks before and after the # prove that the spelling of the directive does not hide an
    // include.
    Write(r / "ui/Skin.cpp", "  #  include \"app/Helpers.h\"\n");
    Write(r / "setup/DbRecord.cpp", "#include \"protocol/DbImage.h\"\n");
    // Two bad lines in one file: both must be reported, in the order they stand.
    Write(r / "media/Decoder.cpp", "#include \"platform/ui/Wnd.h\"\n#include \"app/SiteConnect.h\"\n");
    Write(r / "ui/Slider.h", "#include <QImage>\n");
    // A Qt header named with its module folder, in a folder where only files ending in Main.cpp
    // may use Qt.
    Write(r / "app/Helpers.cpp", "#include <QtCore/QLocale>\n");
    // The table has platform/sys over platform/base. This is the opposite direction, which must
    // fail.
    Write(r / "platform/base/Types.h", "#include \"platform/sys/Clock.h\"\n");
    // The subfolder p7 does not form a unit, so the file is held to the single edge of "plugins".
    Write(r / "plugins/p7/Decoder.cpp", "#include \"platform/sys/Thread.h\"\n");
    // Pairs with protocol/Conn.h below: WinDefs.h is opened by name, and the other headers of
    // platform/ui stay closed.
    Write(r / "protocol/Host.h", "#include \"platform/ui/Wnd.h\"\n");
    Write(r / "setup/events/Page.cpp", "#include \"protocol/DvrConnection.h\"\n");
    // Allowed: none of these may be.
    Write(r / "protocol/Conn.h",
          "#include <vector>\n#include \"platform/net/Socket.h\"\n#include \"platform/ui/WinDefs.h\"\n"
          "#include \"records/DbImageLayout.h\"\n// #include \"app/CmsDlg.h\"\n#include \"Local.h\"\n");
    // The Main.cpp ending lets Qt in here, while the same kind of include in app/Helpers.cpp above
    // is reported.
    Write(r / "app/ZelkomMain.cpp", "#include <QApplication>\n#include \"app/CmsDlg.h\"\n");
    Write(r / "app/CmsDlg.cpp", "#include \"protocol/Conn.h\"\n#include \"platform/ui/Wnd.h\"\n");
    Write(r / "platform/ui/Wnd.cpp",
          "#include <QWidget>\n#include \"platform/resources/ResourceModule.h\"\n");
    Write(r / "setup/record/Page.cpp", "#include \"records/DvrDB.h\"\n#include \"ui/SkinButton.h\"\n");
    // Passes both checks: "tools" is unchecked for quoted includes and listed for Qt.
    Write(r / "tools/skingen/skingen.cpp", "#include <QPainter>\n#include \"ui/SkinPainter.h\"\n");
    Write(r / "tests/app/CmsDlgTest.cpp", "#include <QTest>\n#include \"app/CmsDlg.h\"\n");
    // This file and the README hold includes that would be reported if they were read, so the test
    // passes only if SourceFiles leaves them out.
    Write(r / "build/release/generated/moc.cpp", "#include \"app/CmsDlg.h\"\n#include <QObject>\n");
    Write(r / "README.md", "#include \"app/CmsDlg.h\"\n");

    // Eleven lines from ten files, since media/Decoder.cpp gives two. The comparison respects
    // order: files sorted by path with capitals before small letters, so setup/DbRecord.cpp comes
    // before setup/events, and the lines of one file as they stand in it.
    const std::vector<std::string> want = {
        "app/Helpers.cpp: #include <QtCore/QLocale>",
        "media/Decoder.cpp: #include \"platform/ui/Wnd.h\"",
        "media/Decoder.cpp: #include \"app/SiteConnect.h\"",
        "platform/base/Types.h: #include \"platform/sys/Clock.h\"",
        "plugins/p7/Decoder.cpp: #include \"platform/sys/Thread.h\"",
        "protocol/Conn.cpp: #include \"app/CmsDlg.h\"",
        "protocol/Host.h: #include \"platform/ui/Wnd.h\"",
        "setup/DbRecord.cpp: #include \"protocol/DbImage.h\"",
        "setup/events/Page.cpp: #include \"protocol/DvrConnection.h\"",
        "ui/Skin.cpp: #  include \"app/Helpers.h\"",
        "ui/Slider.h: #include <QImage>",
    };
    EXPECT_EQ(FindViolations(r), want);
}

// Guards the table against typing errors. A misspelt folder in an edge would simply never match,
// and the include check alone would not say why.
TEST(Layering, TableNamesOnlyKnownFolders) {
    // Written by hand and not derived from the table, since a list built from the table would
    // accept its mistakes. A new folder has to be added here as well as there. "resources" has no
    // edges of its own; it is listed because edges lead to its ResourceIds.h.
    const std::set<std::string> units = {
        "platform/base",
        "platform/sys",
        "platform/net",
        "platform/registry",
        "platform/ui",
        "platform/audio",
        "platform/perf",
        "platform/resources",
        "records",
        "protocol",
        "media",
        "ui",
        "app",
        "live",
        "playback",
        "backup",
        "setup",
        "setup/display_system",
        "setup/events",
        "setup/record",
        "setup/schedule",
        "setup/old",
        "logs",
        "devices",
        "devices/emap",
        "client",
        "client/h264",
        "sim",
        "plugins",
        "resources",
    };
    const auto known = [&](const std::string& name) {
        if (name.ends_with('*')) {
            const std::string prefix = name.substr(0, name.size() - 1);
            return std::any_of(units.begin(), units.end(), [&](const std::string& u) {
                return u.starts_with(prefix) || prefix.starts_with(u + "/");
            });
        }
        // The second lookup serves targets that name a file: "records/ModelFamily.h" becomes
        // "records". Only the folder is verified, not that the file exists.
        return units.count(name) != 0 || units.count(UnitOf(name)) != 0;
    };
    std::set<std::pair<std::string, std::string>> seen;
    for (const Edge& e : kAllowed) {
        EXPECT_TRUE(units.count(e.from)) << e.from;
        EXPECT_TRUE(known(e.to)) << e.from << " -> " << e.to;
        EXPECT_NE(std::string(e.from), UnitOf(std::string(e.to) + "/x")) << "an edge to itself: " << e.from;
        // emplace reports false for a pair that is already there, so two lines with the same ends
        // fail even if their reasons differ.
        EXPECT_TRUE(seen.emplace(e.from, e.to).second) << "twice: " << e.from << " -> " << e.to;
        EXPECT_GT(std::string_view(e.why).size(), 10u) << e.from << " -> " << e.to;
    }
}

// The table is a floor plan: following its edges never leads back to where it started, so no folder stands
// above another that also stands above it.
TEST(Layering, TableHasNoCircle) {
    std::map<std::string, std::set<std::string>> next;
    std::set<std::string> units;
    // Only folders with an outgoing edge are collected. One without, such as platform/base, ends
    // every path and cannot lie on a circle.
    for (const Edge& e : kAllowed) units.insert(e.from);
    for (const Edge& e : kAllowed) {
        const std::string to = e.to;
        for (const std::string& u : units) {
            // Turns a pattern into the units it reaches. The "/x" form handles folders and files
            // alike: "records/ModelFamily.h/x" still gives "records". For a folder of two levels
            // UnitOf(to) adds the parent, so an edge to "setup/display_system" counts as one to
            // "setup" too, which makes the check stricter than the include rule.
            const bool hit = to.ends_with('*') ? u.starts_with(to.substr(0, to.size() - 1))
                                               : u == UnitOf(to + "/x") || u == UnitOf(to);
            // A unit is not linked to itself. The edge from "client" to "client/h264" also hits
            // "client" as the parent, and would be reported as a circle without this test.
            if (hit && u != e.from) next[e.from].insert(u);
        }
    }
    // Depth-first walk with the path on a stack; reaching a unit on the path is a circle.
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    // Returns false once a circle is found. It is a std::function because the lambda has to call
    // itself by name.
    std::function<bool(const std::string&)> walk = [&](const std::string& u) {
        state[u] = 1;
        path.push_back(u);
        // next[u] adds an empty set for a unit that has none. Adding to a std::map keeps
        // references valid, so this loop survives the insertions of the deeper calls.
        for (const std::string& v : next[u]) {
            if (state[v] == 1) {
                // The repeated unit is appended to show where the circle closes. The path is not
                // popped on the way out, because the message is built from it.
                path.push_back(v);
                return false;
            }
            // A unit in state 2 is skipped: everything below it has been walked without finding a
            // circle, so each unit is entered once.
            if (state[v] == 0 && !walk(v)) return false;
        }
        path.pop_back();
        state[u] = 2;
        return true;
    };
    for (const std::string& u : units) {
        // Not every unit can be reached from the first, so each one still unseen starts its own
        // walk.
        if (state[u] != 0) continue;
        if (!walk(u)) {
            std::string circle;
            // The path runs from the starting unit, so there may be a lead-in: in "a -> b -> c ->
            // b -> " the circle is b and c, from the first place the last name appears.
            for (const std::string& p : path) circle += p + " -> ";
            ADD_FAILURE() << "a circle: " << circle;
            // Stops at the first circle, since path and state are left in the middle of the walk
            // and cannot serve another.
            return;
        }
    }
}

// The data floor includes only the base types, so every layer above may use it.
TEST(Layering, RecordsStandOnTheBaseAlone) {
    for (const Edge& e : kAllowed)
        if (std::string_view(e.from) == "records") {
            // Every edge from records is looked at, so a second line for it with another target
            // fails here even if it makes no circle. STREQ compares the texts; EXPECT_EQ would
            // compare the two pointers.
            EXPECT_STREQ(e.to, "platform/base");
        }
}

// The real tree.
TEST(Layering, TheTreeKeepsItsLayers) {
    const std::vector<std::string> found = FindViolations(ztest::SourceDir());
    // Each violation is printed on its own line, so a failing run names every file and include
    // while the assertion gives only their number. To clear one, move the code or add an edge,
    // which then has to pass the table tests above.
    for (const std::string& v : found) std::printf("layering: %s\n", v.c_str());
    EXPECT_TRUE(found.empty()) << found.size() << " includes cross an edge that is not in the table";
}
