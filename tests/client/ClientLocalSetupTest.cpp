// The client's local setup window: its five entries, the shared pages over the client's preferences,
// the Audio buffer entry held while video is shown, and OK from the main window storing and applying
// the copy while Cancel keeps what is in force.
#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientDlg.h"
#include "client/ClientLocalSetupDlg.h"
#include "platform/registry/Registry.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

// Copies the control's text out as a std::string, so the checks below compare characters and a
// failing one prints both sides.
std::string Text(const CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return t.c_str();
}

// Reads through stream buffer iterators, which skip no whitespace and stop at end of file. A file
// that cannot be opened gives an empty vector, not an error, so a caller has to check the
// contents.
std::vector<BYTE> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends the modal window a failed step left open, so the test fails instead of waiting in it.
struct ModalGuard {
    // Stays false until the script reaches the click that closes the window. A failed ASSERT
    // returns from the lambda before that, and the destructor then ends the dialog.
    bool done = false;
    ~ModalGuard() {
        if (done) return;
        // The cast gives null for anything that is not a CDialog, and then nothing is ended.
        // IDABORT differs from the IDOK that the DoModal check wants, so an aborted script cannot
        // pass for a finished one.
        if (auto* d = dynamic_cast<CDialog*>(CWnd::FromWidget(QApplication::activeModalWidget())))
            d->EndDialog(IDABORT);
    }
};

}  // namespace

TEST(ClientLocalSetup, TheRecordStandsForThePreferences) {
    ClientLocalPrefs p;
    p.m_nDrawMode = 1;
    p.m_nDateFormat = 2;
    p.m_nSaveFormat = 1;
    p.m_nHourSystem = 0;
    p.m_bWatermark = 1;
    p.m_nMaxAlarm = 1;
    p.m_strSaveRoot = "/data/dvr";
    p.m_abDeinterlace[0] = 1;
    p.m_abDeinterlace[5] = 0;
    p.m_astrCameraName[15] = "Yard";
    const LocalSetupRecord rec = ClientRecordFromPrefs(p);
    EXPECT_EQ(rec.drawMode, 1);
    EXPECT_EQ(rec.dateFormat, 2);
    EXPECT_EQ(rec.saveFormat, 1);
    EXPECT_EQ(rec.hourSystem, 0);
    EXPECT_EQ(rec.watermark, 1);
    EXPECT_EQ(rec.maxAlarm, 1);
    EXPECT_STREQ(rec.location, "/data/dvr");
    EXPECT_STREQ(rec.cameraName[15], "Yard");

    // Back: every field; an emptied location keeps the root in force.
    for (const char* location : {"/srv/new", ""}) {
        LocalSetupRecord edited = rec;
        // The whole array is cleared first, so in the empty case no bytes of the old path remain
        // behind the terminator.
        std::memset(edited.location, 0, sizeof edited.location);
        std::strcpy(edited.location, location);
        edited.hourSystem = 1;
        edited.drawMode = 0;
        std::strcpy(edited.cameraName[0], "Gate");
        // The target starts as a full copy of the preferences, because the conversion writes into
        // an existing object. What the record does not bring back, such as the root when the
        // location is empty, has to be there already.
        ClientLocalPrefs back = p;
        ClientPrefsFromRecord(edited, &back);
        EXPECT_EQ(std::string(back.m_strSaveRoot.c_str()), *location ? location : "/data/dvr") << location;
        EXPECT_EQ(back.m_nHourSystem, 1);
        EXPECT_EQ(back.m_nDrawMode, 0);
        // The date format and camera 15 were not edited in the record, so they must survive the
        // round trip unchanged, next to the edited name of camera 0.
        EXPECT_EQ(back.m_nDateFormat, 2);
        EXPECT_EQ(back.m_astrCameraName[0], "Gate");
        EXPECT_EQ(back.m_astrCameraName[15], "Yard");
        // The channels' flags are the Deinterlace page's own.
        EXPECT_EQ(back.m_abDeinterlace[0], 1);
        EXPECT_EQ(back.m_abDeinterlace[5], 0);
    }
}

// If the channel chosen is itself checked, the value goes to every checked channel. If it is
// unchecked, only that channel changes, whatever else is checked. In the first case channel 0 is
// unchecked, so {0,0,1,0} becomes {1,0,1,0} although 1 and 2 are checked.
TEST(ClientLocalSetup, ACheckedChannelsChoiceGoesToEveryCheckedChannel) {
    const struct {
        const char* name;
        std::vector<bool> checked;
        int ch;
        BYTE value;
        std::vector<int> want;
    } cases[] = {
        {"unchecked alone", {false, true, true, false}, 0, 1, {1, 0, 1, 0}},
        {"checked together", {true, false, true, true}, 2, 0, {0, 0, 0, 0}},
        {"checked, others not", {false, true, false, false}, 1, 1, {0, 1, 1, 0}},
        {"past the recorder's channels", {true, true, true, true}, 4, 1, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        // Fresh flags for each case, since the call changes them in place. Channel 2 starts at 1,
        // so clearing a flag can be seen as well as setting one. An index equal to the channel
        // count, 4 here, must leave all of them alone.
        BYTE flags[4] = {0, 0, 1, 0};
        // std::vector<bool> packs its elements and offers no pointer to bool, so the marks are
        // copied into a plain array for the call.
        bool checked[4] = {c.checked[0], c.checked[1], c.checked[2], c.checked[3]};
        ApplyDeinterlaceChoice(flags, checked, 4, c.ch, c.value);
        EXPECT_EQ((std::vector<int>{flags[0], flags[1], flags[2], flags[3]}), c.want) << c.name;
    }
}

// Five entries; Opacity and Audio buffer show the copy's values (defaults 255 and 2); the Camera Name
// page edits the one recorder's names without a site to choose; Audio buffer stays shut while video is
// shown.
TEST(ClientLocalSetup, FiveEntriesAndTheirPages) {
    for (const bool audioAllowed : {true, false}) {
        ClientLocalPrefs work;
        work.m_astrCameraName[2] = "Till";
        // The dialog works on this copy through the pointer, so work must outlive it. The last
        // argument is the number of channels, which sets how many rows the DeInterlace page gets.
        CClientLocalSetupDlg dlg(nullptr, &work, 255, audioAllowed, {}, 4);
        bool ran = false;
        // DoModal blocks, so the script is queued beforehand and runs once the modal loop turns.
        // An ASSERT inside leaves only the lambda, not the test, which is why ran is checked again
        // after DoModal.
        QTimer::singleShot(0, [&] {
            ModalGuard guard;
            ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pMenu && dlg.m_pGlobal; }));
            const char* want[5] = {"Global", "Opacity", "Audio buffer", "Camera Name", "DeInterlace"};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(dlg.m_pMenu->m_btn[i].GetCaption(), want[i]) << i;
            EXPECT_EQ(dlg.ShownEntry(), kClientSetupGlobal);

            ztest::MouseClick(&dlg.m_pMenu->m_btn[kClientSetupOpacity], CPoint(20, 10));
            ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.SliderPage() != nullptr; }));
            // One page exists at a time: choosing another entry takes the old page away and its
            // pointer goes back to null. Page pointers must therefore be fetched again after each
            // change of entry.
            EXPECT_EQ(dlg.m_pGlobal, nullptr);
            ASSERT_EQ(dlg.SliderPage()->Rows(), 9);
            for (int r = 0; r < 9; ++r) EXPECT_EQ(Text(dlg.SliderPage()->m_lblValue[r]), "255") << r;
            ztest::MouseClick(&dlg.SliderPage()->m_btnAll, CPoint(5, 5));
            // With All pressed, moving the first slider moves every row. The message is posted, so
            // the test waits for the last of the nine values, index 8, to reach 130 in the copy,
            // which happens before OK is pressed.
            dlg.SliderPage()->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST, 130);
            ASSERT_TRUE(ztest::PumpUntil([&] { return work.m_abOpacity[8] == 130; }));

            ztest::MouseClick(&dlg.m_pMenu->m_btn[kClientSetupAudioBuf], CPoint(20, 10));
            // The Opacity page is a slider page too, so a non-null SliderPage() would be true at
            // once. The row count, 3 against 9, tells when the page has really changed.
            if (audioAllowed) {
                ASSERT_TRUE(
                    ztest::PumpUntil([&] { return dlg.SliderPage() && dlg.SliderPage()->Rows() == 3; }));
                for (int r = 0; r < 3; ++r) EXPECT_EQ(Text(dlg.SliderPage()->m_lblValue[r]), "2") << r;
                EXPECT_EQ(dlg.ShownEntry(), kClientSetupAudioBuf);
            } else {
                // A refused click gives no change to wait for, so pending events are handled once.
                // Then the old page must still be there with its nine rows, and the menu must
                // still mark Opacity.
                ztest::Pump();
                ASSERT_NE(dlg.SliderPage(), nullptr);
                EXPECT_EQ(dlg.SliderPage()->Rows(), 9);
                EXPECT_EQ(dlg.ShownEntry(), kClientSetupOpacity);
                EXPECT_EQ(dlg.m_pMenu->m_btn[kClientSetupAudioBuf].m_nState, 0);
                EXPECT_EQ(dlg.m_pMenu->m_btn[kClientSetupOpacity].m_nState, 1);
            }

            ztest::MouseClick(&dlg.m_pMenu->m_btn[kClientSetupCameraName], CPoint(20, 10));
            ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pCameraName != nullptr; }));
            EXPECT_EQ(dlg.SliderPage(), nullptr);
            EXPECT_FALSE(dlg.m_pCameraName->m_cbSite.IsWindowVisible());
            EXPECT_EQ(Text(dlg.m_pCameraName->m_edName[2]), "Till");
            // The name is typed into the edit box only. The page is destroyed when the next entry
            // opens, so the check of the copy at the end also shows that the text outlives its
            // page.
            dlg.m_pCameraName->m_edName[2].SetWindowText("Back door");

            // Four channels: four rows; Off of a checked channel turns every checked one off.
            ztest::MouseClick(&dlg.m_pMenu->m_btn[kClientSetupDeinterlace], CPoint(20, 10));
            ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.DeinterlacePage() != nullptr; }));
            CClientDeinterlacePage* d = dlg.DeinterlacePage();
            EXPECT_EQ(dlg.m_pCameraName, nullptr);
            EXPECT_TRUE(d->m_btnOn[3].IsWindow());
            // Rows past the channel count have members in the page but no window, so code that
            // walks the rows has to stop at the count.
            EXPECT_FALSE(d->m_btnOn[4].IsWindow());
            EXPECT_EQ(Text(d->m_lbl[3]), "CH04");
            EXPECT_EQ(d->m_btnOn[1].m_nState, 1);
            ztest::MouseClick(&d->m_chk[1], CPoint(5, 5));
            ztest::MouseClick(&d->m_chk[3], CPoint(5, 5));
            // Channels 1 and 3 are checked, so Off on channel 1 also reaches 3, while channel 2 is
            // unchecked and stays On.
            ztest::MouseClick(&d->m_btnOff[1], CPoint(10, 8));
            EXPECT_EQ(d->m_btnOff[3].m_nState, 1);
            EXPECT_EQ(d->m_btnOn[2].m_nState, 1);
            // Both flags are set before the click, since that click ends the dialog and the guard
            // must not end another window after it.
            ran = guard.done = true;
            ztest::MouseClick(&dlg.m_btnOk, CPoint(20, 10));
        });
        ASSERT_EQ(dlg.DoModal(), IDOK) << audioAllowed;
        ASSERT_TRUE(ran);
        // The copy is compared only after TakeRecord, which the caller has to call once DoModal
        // has returned.
        dlg.TakeRecord();
        EXPECT_EQ(work.m_abOpacity[0], 130);
        EXPECT_EQ(work.m_astrCameraName[2], "Back door");
        // Off is stored as 1 and On as 0: channels 1 and 3 were switched off and read 1, while 0,
        // 2 and 4 keep 0.
        EXPECT_EQ((std::vector<int>{work.m_abDeinterlace[0], work.m_abDeinterlace[1], work.m_abDeinterlace[2],
                                    work.m_abDeinterlace[3], work.m_abDeinterlace[4]}),
                  (std::vector<int>{0, 1, 0, 1, 0}));
    }
}

// From the main window's own button: OK makes the copy the preferences (the next windows take the new
// opacity), stores it in the registry and logs 8/1; Cancel leaves both as they were. A player keeps the
// changes until it ends and writes nothing.
TEST(ClientLocalSetup, TheMainWindowsButtonOpensSavesAndCancels) {
    for (const bool playerOnly : {true, false}) {  // the player first: the store is empty then
        ztest::TempDir dir;
        CClientProgramLog log;
        log.Configure(dir.path() / "H264", false);
        ClientLocalPrefs prefs;
        prefs.m_strSaveRoot = (dir.path() / "H264").string();
        // The window gets a pointer to the log, so log and dir are declared before it and are
        // destroyed after it.
        auto main = std::make_unique<CClientDlg>(ClientSettings{}, prefs, &log, playerOnly);
        // Notices are answered with OK at once. A real box would wait for a user and could be the
        // active modal window that the script looks for.
        main->m_runNoticeBox = [](const ClientNoticeBox&) { return IDOK; };
        ASSERT_TRUE(main->Create(IDD_CLIENT, nullptr));
        ztest::ShowAndWait(main.get());

        std::string location;
        // Opens the setup window from the main window's button, moves one audio buffer slider and
        // one opacity slider, and closes it with OK or Cancel. It returns after no modal window is
        // left, so the preferences can be read straight away.
        const auto open = [&](int audioValue, bool ok) {
            bool ran = false, started = false;
            // The script starts once the window is up: a click may pump events before its handler runs.
            QTimer poll;
            // The timer keeps firing until the dialog has its menu and its Global page. The waits
            // inside the script pump events too, so started and poll.stop() keep a later tick from
            // running it twice.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* dlg =
                    dynamic_cast<CClientLocalSetupDlg*>(CWnd::FromWidget(QApplication::activeModalWidget()));
                if (started || !dlg || !dlg->m_pMenu || !dlg->m_pGlobal) return;
                started = true;
                poll.stop();
                ModalGuard guard;
                // Read now, because the Global page is gone after the next click.
                location = Text(dlg->m_pGlobal->Value(6));
                ztest::MouseClick(&dlg->m_pMenu->m_btn[kClientSetupAudioBuf], CPoint(20, 10));
                ASSERT_TRUE(ztest::PumpUntil([&] { return dlg->SliderPage() != nullptr; }));
                dlg->SliderPage()->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST + 2, audioValue);
                // The label is awaited before the entry changes, since the posted message would
                // otherwise still be on its way to a page about to be destroyed.
                ASSERT_TRUE(ztest::PumpUntil(
                    [&] { return Text(dlg->SliderPage()->m_lblValue[2]) == std::to_string(audioValue); }));
                ztest::MouseClick(&dlg->m_pMenu->m_btn[kClientSetupOpacity], CPoint(20, 10));
                ASSERT_TRUE(
                    ztest::PumpUntil([&] { return dlg->SliderPage() && dlg->SliderPage()->Rows() == 9; }));
                dlg->SliderPage()->PostMessage(WM_SLIDER_MOVE, IDC_LOCAL_PAGE_SLIDER_FIRST + kOpacityNotice,
                                               140);
                ASSERT_TRUE(
                    ztest::PumpUntil([&] { return Text(dlg->SliderPage()->m_lblValue[8]) == "140"; }));
                ran = guard.done = true;
                // The cast gives both arms of the conditional the type CWnd*.
                ztest::MouseClick(ok ? static_cast<CWnd*>(&dlg->m_btnOk) : &dlg->m_btnCancel, CPoint(20, 10));
            });
            poll.start(20);
            CWnd* button = main->GetDlgItem(IDC_CLIENT_LOCAL_SETUP);
            ASSERT_NE(button, nullptr);
            ztest::MouseClick(button, CPoint(5, 5));
            ASSERT_TRUE(ztest::PumpUntil([&] { return !QApplication::activeModalWidget(); }));
            ASSERT_TRUE(ran);
        };

        // Cancel comes first with the same values that OK uses next. The defaults 2 and 255 must
        // survive it and no log file may appear, so the later change can come only from OK.
        open(40, false);
        EXPECT_EQ(main->Prefs().m_abAudioBuf[kAudioBufLocalPlay], 2);
        EXPECT_EQ(main->Prefs().m_abOpacity[kOpacityNotice], 255);
        EXPECT_FALSE(std::filesystem::exists(log.FilePath()));

        open(40, true);
        EXPECT_EQ(main->Prefs().m_abAudioBuf[kAudioBufLocalPlay], 40) << playerOnly;
        EXPECT_EQ(main->Prefs().m_abOpacity[kOpacityNotice], 140) << playerOnly;
        EXPECT_EQ(main->AudioBufferSetting(-1), 40) << playerOnly;
        // The player's window shows an empty location, and an empty location keeps the root in
        // force, so OK must not wipe it there either.
        EXPECT_EQ(std::string(main->Prefs().m_strSaveRoot.c_str()), (dir.path() / "H264").string());
        CRegKey k;
        if (playerOnly) {
            // The save root stays out of the window; nothing is stored, created or logged.
            EXPECT_EQ(location, "");
            // The key must not exist yet. The pass that stores the settings would create it, so
            // the two passes cannot change places.
            EXPECT_NE(k.Open(HKEY_CURRENT_USER, kClientLocalSetupKey), ERROR_SUCCESS);
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "H264" / "Upgrade"));
            EXPECT_FALSE(std::filesystem::exists(log.FilePath()));
        } else {
            EXPECT_EQ(location, (dir.path() / "H264").string());
            // Loaded anew from the registry with default settings, so the 40 and 140 come from
            // what OK stored and not from the window's memory. The connect opacity was never moved
            // and stays 255.
            const ClientLocalPrefs stored = LoadClientLocalPrefs(HKEY_CURRENT_USER, ClientSettings{}, false);
            EXPECT_EQ(stored.m_abAudioBuf[kAudioBufLocalPlay], 40);
            EXPECT_EQ(stored.m_abOpacity[kOpacityNotice], 140);
            EXPECT_EQ(stored.m_abOpacity[kOpacityConnect], 255);
            EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "H264" / "Upgrade"));
            std::vector<BYTE> file = FileBytes(log.FilePath());
            ClientLogRecord r;
            // Index 0 reads and index 1 does not, so the log holds exactly one record: OK wrote
            // one and the earlier Cancel none.
            ASSERT_TRUE(ReadClientLogRecord(file.data(), file.size(), 0, &r));
            EXPECT_EQ(r.kind, kClientLogLocal);
            EXPECT_EQ(r.subKind, kClientLogLocalSetup);
            EXPECT_FALSE(ReadClientLogRecord(file.data(), file.size(), 1, &r));
        }
        main->DestroyWindow();
    }
}
