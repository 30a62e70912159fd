// The client's texts and pictures come from its resource library beside the program while the main
// window exists; without the library they are empty and the window still runs.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "client/ClientDlg.h"
#include "platform/resources/ResourceModule.h"
#include "platform/resources/ResourceStrings.h"
#include "resources/ResourceIds.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

struct ClientResWindow {
    ztest::TempDir dir;
    ztest::ScopedEnv home{"HOME", dir.path().c_str()};
    ztest::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").c_str()};
    CClientProgramLog log;
    std::unique_ptr<CClientDlg> dlg;
    std::vector<ClientNoticeBox> boxes;
    explicit ClientResWindow(const char* libName) {
        const char* saved = CClientDlg::s_pResLibName;
        CClientDlg::s_pResLibName = libName;
        log.Configure(dir.path() / "H264", false);
        dlg = std::make_unique<CClientDlg>(ClientSettings{}, ClientLocalPrefs{}, &log, false);
        CClientDlg::s_pResLibName = saved;
        dlg->m_runNoticeBox = [this](const ClientNoticeBox& b) {
            boxes.push_back(b);
            return IDOK;
        };
    }
    ~ClientResWindow() {
        if (dlg->IsWindow()) dlg->DestroyWindow();
        dlg.reset();
    }
};

}  // namespace

TEST(ClientResources, TextsAndPicturesComeFromTheLibrary) {
    const CString programText = LoadResString(IDS_LOCAL_SETUP);
    ASSERT_EQ(programText, "Local Setup");
    {
        ClientResWindow w("PdvrRes.dll");
        ASSERT_NE(w.dlg->ResLibrary(), nullptr);
        EXPECT_EQ(ResModuleName(w.dlg->ResLibrary()), "libPdvrRes.so");
        EXPECT_EQ(ResGetCurrentModule(), w.dlg->ResLibrary());
        EXPECT_EQ(LoadResString(IDS_LOCAL_SETUP), "Local Setup");
        EXPECT_EQ(LoadResString(IDS_SELECT_ALL), "Select all");
        const QImage bar = ResLoadBitmap(IDB_BOOKMARK_BAR_LEFT);
        EXPECT_EQ(bar.size(), QSize(5, 54));
        ASSERT_TRUE(w.dlg->Create(IDD_CLIENT, nullptr));
        ztest::ShowAndWait(w.dlg.get());
        ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_VERSION), CPoint(5, 5));
        ASSERT_TRUE(ztest::PumpUntil([&] { return !w.boxes.empty(); }));
        EXPECT_EQ(w.boxes[0].line[0], LoadResString(IDS_PROGRAM_VERSION));
        EXPECT_FALSE(w.boxes[0].line[0].IsEmpty());
    }
    // The window gone, the program's own tables are current again.
    EXPECT_EQ(ResGetCurrentModule(), ResProgramModule());
    EXPECT_EQ(LoadResString(IDS_LOCAL_SETUP), programText);
}

TEST(ClientResources, WithoutTheLibraryTextsAreEmptyAndTheProgramRuns) {
    {
        ClientResWindow w("NoSuchClientRes.dll");
        EXPECT_EQ(w.dlg->ResLibrary(), nullptr);
        EXPECT_TRUE(LoadResString(IDS_LOCAL_SETUP).IsEmpty());
        EXPECT_TRUE(ResLoadBitmap(IDB_BOOKMARK_BAR_LEFT).isNull());
        ASSERT_TRUE(w.dlg->Create(IDD_CLIENT, nullptr));
        ztest::ShowAndWait(w.dlg.get());
        // A notice opens with its texts empty; the window paints and keeps working.
        ztest::MouseClick(w.dlg->GetDlgItem(IDC_CLIENT_VERSION), CPoint(5, 5));
        ASSERT_TRUE(ztest::PumpUntil([&] { return !w.boxes.empty(); }));
        EXPECT_TRUE(w.boxes[0].line[0].IsEmpty());
        const QImage shot = ztest::RenderWindow(w.dlg.get());
        EXPECT_FALSE(shot.isNull());
        w.dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLIENT_OSD, BN_CLICKED), 0);
        EXPECT_TRUE(w.dlg->IsWindow());
    }
    EXPECT_EQ(LoadResString(IDS_LOCAL_SETUP), "Local Setup");
}
