// The Audio Configuration page: the cameras each input is offered, and a pick through the list in the
// setup window reaching the record.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "records/DvrDB.h"
#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupTestPage.h"
#include "setup/schedule/AreaSchedulePages.h"
#include "setup/schedule/AudioConfigPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

TEST(AudioConfig, OfferedCameras) {
    using Cams = std::array<BYTE, kAudioConfigInputs>;
    // Input 0 is offered its own camera 0 and those no other input uses. Cameras 1 to 3 belong to
    // the other inputs, which leaves 4 to 15.
    std::vector<int> first = {0};
    for (int j = 4; j < 16; ++j) first.push_back(j);
    EXPECT_EQ(AudioConfigOffered(Cams{0, 1, 2, 3}, 0, 16), first);  // CH 1, CH 5 to CH 16
    // With four cameras all in use, each input is left with just its own.
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(AudioConfigOffered(Cams{0, 1, 2, 3}, a, 4), std::vector<int>{a}) << a;
    // Cameras out of range block nothing and are never offered.
    EXPECT_EQ(AudioConfigOffered(Cams{200, 17, 16, 3}, 0, 4), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(AudioConfigCameraText(0), "CH 1");
    EXPECT_EQ(AudioConfigCameraText(200), "CH 201");
}

TEST(AudioConfigPage, APickThroughTheListReachesTheRecord) {
    FakeHost host;
    host.facts = Connected(4);
    DvrDB db;
    db.Set(db::db_major, 3);
    // Stored cameras count from 0 and shown ones from 1, so input 2 holding camera 2 reads "CH 3".
    for (int a = 0; a < 4; ++a) db.Set(db::audio_input_camera, a, static_cast<BYTE>(a));
    db.ToNetworkOrder();
    CRemoteSetupDlg dlg(nullptr, &host, db, 0, 250);
    // The page has to be registered before ShowPage can bring it up.
    RegisterAreaSchedulePages(dlg);
    ASSERT_TRUE(dlg.Create(IDD_REMOTE_SETUP, nullptr));
    ztest::ShowAndWait(&dlg);
    dlg.ShowPage(SetupSwitch::AudioConfig);
    auto* p = dynamic_cast<CSetupAudioConfigPage*>(dlg.CurrentPage());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CameraText(2), "CH 3");
    const std::vector<BYTE> before(dlg.m_pDB->Bytes(), dlg.m_pDB->Bytes() + dlg.m_pDB->Size());
    ztest::MouseClick(&p->m_camera[0], CPoint(20, 7));
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pListPopup != nullptr; }));
    // The list leaves out the cameras of the other inputs, so its row 1 is not CH 2 but CH 5,
    // stored as 4.
    ztest::MouseClick(&dlg.m_pListPopup->m_label[1], CPoint(10, 6));  // CH 5
    ASSERT_TRUE(ztest::PumpUntil([&] { return dlg.m_pDB->Get(db::audio_input_camera, 0) == 4; }));
    EXPECT_EQ(p->CameraText(0), "CH 5");
    int changed = 0;
    // Counts differing bytes over the whole record, so a pick that also touched another field
    // would fail.
    for (std::size_t i = 0; i < before.size(); ++i) changed += dlg.m_pDB->Bytes()[i] != before[i];
    EXPECT_EQ(changed, 1);
    // Taken down here, while the host and the record it was built from are still alive.
    dlg.DestroyWindow();
}

}  // namespace
