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
        // The main window's own pictures at their ids and sizes (a strip is its frames side by side),
        // and the shared windows' pictures beside them.
        const struct {
            UINT id;
            int w, h;
        } pictures[] = {{1500, 86, 58},     {1504, 755, 568},   {1508, 87, 72},
                        {1518, 34 * 5, 34}, {1535, 30 * 5, 34}, {1546, 34 * 5, 34},
                        {1556, 73 * 5, 32}, {1573, 18 * 5, 17}, {1584, 427, 14},
                        {1623, 37 * 5, 32}, {2351, 37 * 5, 32}, {IDB_BOOKMARK_BAR_LEFT, 5, 54}};
        for (const auto& p : pictures) {
            EXPECT_EQ(ResLoadBitmap(p.id).size(), QSize(p.w, p.h)) << p.id;
            // Not the program's own: the client's pictures live only in the library.
            if (p.id < 2000) {
                EXPECT_TRUE(ResLoadBitmapFrom(ResProgramModule(), p.id).isNull()) << p.id;
            }
        }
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
