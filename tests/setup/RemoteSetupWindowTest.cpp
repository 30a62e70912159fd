// The setup window driven by real clicks on the offscreen platform: categories, page switches that keep
// or destroy pages, the three pickers and their routing, OK, Cancel, Close, WM_CLOSE and the keys.
#include <gtest/gtest.h>

#include <QTimer>
#include <cstring>
#include <filesystem>

#include "records/DvrDB.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopup.h"
#include "setup/SetupMenu.h"
#include "setup/SetupNumberPopup.h"
#include "setup/SetupPlaceholderPage.h"
#include "setup/SetupSliderPopup.h"
#include "setup/SetupTestPage.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace setuptest;

namespace {

// A record as the connection leaves it: network order, version 3.2.
DvrDB Record(BYTE major = 3, BYTE minor = 2) {
    DvrDB db;
    db.Set(db::db_major, major);
    db.Set(db::db_minor, minor);
    db.Set(db::post_alarm_duration, 30);
    db.Set(db::cam_brightness, 1, 50);
    db.SetText(db::cam_title, 2, "Gate");
    db.ToNetworkOrder();
    return db;
}

void SaveShot(const QImage& img, const char* name) {
    const std::filesystem::path dir = ztest::BinaryDir() / "screens";
    std::filesystem::create_directories(dir);
    img.save(QString::fromStdString((dir / name).string()));
}

struct Window {
    FakeHost host;
    DvrDB db = Record();
    CTestPage* page = nullptr;  // the last test page made; valid while it is in its slot
    PageLog log;
    std::unique_ptr<CRemoteSetupDlg> dlg;
    explicit Window(int product = 0, bool testPage = true) {
        host.facts = Connected(product);
        dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &host, db, 0, 250);
        if (testPage) UseTestPage(*dlg, &page, &log);
    }
    bool Create() {
        if (!dlg->Create(IDD_REMOTE_SETUP, nullptr)) return false;
        ztest::ShowAndWait(dlg.get());
        return true;
    }
    ~Window() {
        if (dlg && dlg->IsWindow()) dlg->DestroyWindow();
    }
    void ClickCell(int row) {
        CSetupPage* p = dlg->CurrentPage();
        ASSERT_TRUE(p && p->Cell(row));
        ztest::MouseClick(p->Cell(row), CPoint(20, 8));
    }
    void ClickCategory(CSkinButton& b) { ztest::MouseClick(&b, CPoint(35, 30)); }
    void PressMenu(int category, UINT id) {
        CSetupMenu* m = dlg->Menu(category);
        ASSERT_TRUE(m && m->Button(id));
        ztest::MouseClick(m->Button(id), CPoint(60, 17));
    }
};

CString TextOf(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s;
}

TEST(RemoteSetupWindow, CategoriesAndSwitchesKeepOrDestroyPages) {
    Window w;
    ASSERT_TRUE(w.Create());
    // The Display menu opened on Camera Setting: the test page in slot 0.
    ASSERT_TRUE(w.dlg->Menu(kCategoryDisplay));
    ASSERT_TRUE(w.page);
    EXPECT_EQ(w.dlg->Page(0), w.page);
    CRect rc;
    w.page->GetWindowRect(&rc);
    w.dlg->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(kSetupPageRect));
    SaveShot(ztest::RenderWindow(w.dlg.get()), "setup_pattern_page.png");

    // Record: the Display menu and its page go, Global's placeholder comes.
    w.ClickCategory(w.dlg->m_btnRecord);
    EXPECT_FALSE(w.dlg->Menu(kCategoryDisplay));
    ASSERT_TRUE(w.dlg->Menu(kCategoryRecord));
    EXPECT_FALSE(w.dlg->Page(0));
    auto* global = dynamic_cast<CSetupPlaceholderPage*>(w.dlg->Page(11));
    ASSERT_TRUE(global);
    EXPECT_STREQ(TextOf(&global->m_text).c_str(), "Global is not available yet.");
    SaveShot(ztest::RenderWindow(w.dlg.get()), "setup_family1_record.png");
    // The same category again keeps its menu and page.
    CSetupMenu* record = w.dlg->Menu(kCategoryRecord);
    w.ClickCategory(w.dlg->m_btnRecord);
    EXPECT_EQ(w.dlg->Menu(kCategoryRecord), record);
    EXPECT_EQ(w.dlg->Page(11), global);
    // Another entry: the page goes, the entry's page comes.
    w.PressMenu(kCategoryRecord, IDC_SETUP_MENU_FIRST + 3);  // Motion
    EXPECT_FALSE(w.dlg->Page(11));
    EXPECT_TRUE(w.dlg->Page(22));
    w.ClickCategory(w.dlg->m_btnSystem);
    EXPECT_TRUE(w.dlg->Page(49));
    SaveShot(ztest::RenderWindow(w.dlg.get()), "setup_family1_system.png");
    w.ClickCategory(w.dlg->m_btnEvent);
    EXPECT_TRUE(w.dlg->Page(72));
    SaveShot(ztest::RenderWindow(w.dlg.get()), "setup_family1_event.png");

    // Back on Display: a new test page; a switch to the page that exists keeps it.
    w.ClickCategory(w.dlg->m_btnDisplay);
    CTestPage* second = w.page;
    ASSERT_EQ(w.dlg->Page(0), second);
    w.dlg->ShowPage(SetupSwitch::CameraSetting);
    EXPECT_EQ(w.dlg->Page(0), second);
    const int leaves = w.log.leaves;
    w.PressMenu(kCategoryDisplay, IDC_SETUP_MENU_FIRST + 1);
    EXPECT_FALSE(w.dlg->Page(0));
    EXPECT_TRUE(w.dlg->Page(1));
    EXPECT_EQ(w.log.leaves, leaves + 1);  // the page left before it went
}

TEST(RemoteSetupWindow, PickersEditTheRecordThroughTheRowTable) {
    Window w;
    ASSERT_TRUE(w.Create());
    CTestPage* p = w.page;
    ASSERT_TRUE(p);
    // Choice: the list shows the three texts, a click stores the index.
    w.ClickCell(kRowChoice);
    ASSERT_TRUE(w.dlg->m_pListPopup);
    CSetupListPopup* list = w.dlg->m_pListPopup;
    EXPECT_EQ(list->Layout().count, 3);
    SaveShot(ztest::RenderWindow(list), "setup_picker_list.png");
    ztest::MouseClick(&list->m_label[2], CPoint(5, 5));
    EXPECT_FALSE(w.dlg->m_pListPopup);
    EXPECT_EQ(w.db.Get(db::spot_mode), 2);
    EXPECT_STREQ(TextOf(p->Cell(kRowChoice)).c_str(), "Smart");
    // On/Off: index 1 is On.
    w.ClickCell(kRowOnOff);
    ASSERT_TRUE(w.dlg->m_pListPopup);
    ztest::MouseClick(&w.dlg->m_pListPopup->m_label[1], CPoint(5, 5));
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 1);
    EXPECT_STREQ(TextOf(p->Cell(kRowOnOff)).c_str(), "On");

    // Slider: two "+" then a click into the page reports the value.
    w.ClickCell(kRowSlider);
    ASSERT_TRUE(w.dlg->m_pSliderPopup);
    CSetupSliderPopup* slider = w.dlg->m_pSliderPopup;
    SaveShot(ztest::RenderWindow(slider), "setup_picker_slider.png");
    ztest::MouseClick(&slider->m_plus, CPoint(5, 5));
    ztest::MouseClick(&slider->m_plus, CPoint(5, 5));
    EXPECT_EQ(slider->A(), 52);
    EXPECT_EQ(w.db.Get(db::cam_brightness, 1), 50);  // nothing until it closes
    ztest::MouseClick(p, CPoint(380, 400));
    EXPECT_FALSE(w.dlg->m_pSliderPopup);
    EXPECT_EQ(w.db.Get(db::cam_brightness, 1), 52);
    // At the bounds "-" and "+" stay.
    w.db.Set(db::cam_brightness, 1, 0);
    w.ClickCell(kRowSlider);
    ztest::MouseClick(&w.dlg->m_pSliderPopup->m_minus, CPoint(5, 5));
    EXPECT_EQ(w.dlg->m_pSliderPopup->A(), 0);
    // Opening the list while the slider is open reports the slider first.
    w.dlg->m_pSliderPopup->Step(5);
    w.ClickCell(kRowChoice);
    EXPECT_EQ(w.db.Get(db::cam_brightness, 1), 5);
    ASSERT_TRUE(w.dlg->m_pListPopup);
    // The pointer over the bare skin closes the open picker.
    ztest::MouseMove(w.dlg.get(), CPoint(400, 40));
    EXPECT_FALSE(w.dlg->m_pListPopup);

    // Number: out-of-range text gives way to the last valid value; the shown value is reported.
    w.ClickCell(kRowNumber);
    ASSERT_TRUE(w.dlg->m_pNumberPopup);
    CSetupNumberPopup* number = w.dlg->m_pNumberPopup;
    EXPECT_EQ(number->Value(), 30);
    number->m_edit.SetWindowText("125");
    EXPECT_EQ(number->Value(), 125);
    number->m_edit.SetWindowText("1000");
    EXPECT_EQ(number->Value(), 125);
    EXPECT_STREQ(TextOf(&number->m_edit).c_str(), "125");
    number->m_edit.SetWindowText("");
    EXPECT_STREQ(TextOf(&number->m_edit).c_str(), "125");
    SaveShot(ztest::RenderWindow(number), "setup_picker_number.png");
    w.dlg->ClosePopups();
    EXPECT_EQ(w.db.Get(db::post_alarm_duration), 125);

    // Check box and text.
    ztest::MouseClick(p->CheckBox(kRowCheck), CPoint(7, 7));
    EXPECT_EQ(w.db.Get(db::cam_covert, 3), 1);
    p->TextEdit(kRowText)->SetWindowText("Yard");
    EXPECT_STREQ(w.db.GetText(db::cam_title, 2).c_str(), "Gate");  // held by the edit until the page leaves
    // The families-8-and-10 row is not there on family 1.
    EXPECT_FALSE(p->Cell(kRowV810));

    // A slider closed by a switch away reports to nobody.
    w.db.Set(db::cam_brightness, 1, 40);
    w.ClickCell(kRowSlider);
    w.dlg->m_pSliderPopup->Step(9);
    w.PressMenu(kCategoryDisplay, IDC_SETUP_MENU_FIRST + 1);
    EXPECT_FALSE(w.dlg->m_pSliderPopup);
    EXPECT_EQ(w.db.Get(db::cam_brightness, 1), 40);
    // The switch took the text along first.
    EXPECT_STREQ(w.db.GetText(db::cam_title, 2).c_str(), "Yard");
    // A report for an opener that is gone is dropped.
    w.dlg->OnListPopupResult(p, kRowChoice, 0);
    w.dlg->OnNumberPopupResult(p, kRowNumber, 7);
    EXPECT_EQ(w.db.Get(db::spot_mode), 2);
    EXPECT_EQ(w.db.Get(db::post_alarm_duration), 125);
}

TEST(RemoteSetupWindow, ValuesOutsideTheirListsStayUntilPicked) {
    Window w;
    w.db.ToHostOrder();
    w.db.Set(db::spot_mode, 7);
    w.db.Set(db::cam_covert, 0, 9);
    w.db.Set(db::cam_brightness, 1, 200);
    w.db.ToNetworkOrder();
    ASSERT_TRUE(w.Create());
    CTestPage* p = w.page;
    EXPECT_STREQ(TextOf(p->Cell(kRowChoice)).c_str(), "");
    EXPECT_STREQ(TextOf(p->Cell(kRowOnOff)).c_str(), "");
    // The empty cell still opens; a slider closed untouched keeps the value.
    w.ClickCell(kRowChoice);
    EXPECT_TRUE(w.dlg->m_pListPopup);
    w.ClickCell(kRowSlider);
    EXPECT_EQ(w.dlg->m_pSliderPopup->A(), 100);
    w.dlg->ClosePopups();
    EXPECT_EQ(w.db.Get(db::cam_brightness, 1), 200);
    EXPECT_EQ(w.db.Get(db::spot_mode), 7);
    EXPECT_EQ(w.db.Get(db::cam_covert, 0), 9);
}

// OK: the page leaves, then every picker goes, then the record is in network order with the edits;
// untouched bytes (a text's tail past its terminator) go back as they came.
TEST(RemoteSetupWindow, OkConvertsAndCancelCloseAndWmCloseSendNothing) {
    Window w;
    w.db.Bytes()[88 + 2 * 32 + 10] = 0x5A;  // past "Gate"'s terminator
    const std::vector<BYTE> before(w.db.Bytes(), w.db.Bytes() + w.db.Size());
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(w.page);
        ztest::KeyClick(w.dlg.get(), Qt::Key_Escape);
        ztest::KeyClick(w.dlg.get(), Qt::Key_Return);
        ztest::Pump(50);
        EXPECT_TRUE(w.dlg->IsWindowVisible());
        w.ClickCell(kRowSlider);
        w.dlg->m_pSliderPopup->Step(3);
        // On its way to OK the pointer crosses the bare skin, which closes the picker: it reports.
        ztest::MouseMove(w.dlg.get(), CPoint(400, 40));
        // A picker still open on OK goes after the pages and reports to nobody.
        w.ClickCell(kRowNumber);
        w.dlg->m_pNumberPopup->m_edit.SetWindowText("44");
        ztest::MouseClick(&w.dlg->m_btnOK, CPoint(10, 10));
    });
    ASSERT_EQ(w.dlg->DoModal(), IDOK);
    EXPECT_FALSE(w.db.InHostOrder());
    EXPECT_EQ(w.db.Get(db::cam_brightness, 1), 53);
    std::vector<int> changed;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != w.db.Bytes()[i]) changed.push_back(static_cast<int>(i));
    EXPECT_EQ(changed, std::vector<int>{56 + 1});
    EXPECT_EQ(w.log.leaves, 1);
    EXPECT_TRUE(w.host.registered.empty());

    for (int how = 0; how < 3; ++how) {
        Window c;
        const std::vector<BYTE> was(c.db.Bytes(), c.db.Bytes() + c.db.Size());
        QTimer::singleShot(0, [&] {
            c.ClickCell(kRowSlider);
            c.dlg->m_pSliderPopup->Step(3);
            c.dlg->ClosePopups();
            if (how == 0) ztest::MouseClick(&c.dlg->m_btnCancel, CPoint(10, 10));
            if (how == 1) ztest::MouseClick(&c.dlg->m_btnClose, CPoint(13, 13));
            if (how == 2) c.dlg->PostMessage(WM_SETUP_CLOSE, 0, 0);
        });
        ASSERT_EQ(c.dlg->DoModal(), IDCANCEL) << how;
        EXPECT_EQ(c.log.leaves, 0) << how;
        // The edit stays in the record, which nobody sends; no BeforeLeave ran.
        EXPECT_TRUE(c.db.InHostOrder());
    }
}

// A family without the page: the switch does nothing, the current page stays.
TEST(RemoteSetupWindow, SwitchOfAFamilyWithoutThePageKeepsTheCurrentOne) {
    Window w(10);
    ASSERT_TRUE(w.Create());
    ASSERT_EQ(w.dlg->m_nFamily, MF_VX3020N);
    w.ClickCategory(w.dlg->m_btnRecord);
    CSetupPage* global = w.dlg->Page(14);
    ASSERT_TRUE(global);
    w.PressMenu(kCategoryRecord, IDC_SETUP_MENU_FIRST + 2);  // Alarm: none for families 8 and 10
    EXPECT_EQ(w.dlg->Page(14), global);
    EXPECT_EQ(w.dlg->CurrentPage(), global);
    // With profiles, Schedule opens the weekly table.
    w.PressMenu(kCategoryRecord, IDC_SETUP_MENU_FIRST + 4);
    EXPECT_TRUE(w.dlg->Page(41));
}

TEST(RemoteSetupWindow, RecorderTimeGoesToTheDstPageOnly) {
    Window w;
    CTestPage* dst = nullptr;
    PageLog dstLog;
    w.dlg->SetPageFactory(
        SetupSwitch::DstSetup,
        [&](CRemoteSetupDlg&, int, int) {
            dst = new CTestPage(&dstLog);
            return dst;
        },
        kResultList);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.host.registered, std::vector<HWND>{w.dlg->m_hWnd});
    w.dlg->SendMessage(WM_SETUP_DVR_TIME, 1234, 0);  // no DST page: dropped
    EXPECT_TRUE(w.log.times.empty());
    w.ClickCategory(w.dlg->m_btnSystem);
    w.PressMenu(kCategorySystem, IDC_SETUP_MENU_FIRST + 6);
    ASSERT_TRUE(dst);
    w.dlg->SendMessage(WM_SETUP_DVR_TIME, 0, 0);
    w.dlg->SendMessage(WM_SETUP_DVR_TIME, 1234, 0);
    EXPECT_EQ(dstLog.times, std::vector<DWORD>{1234});
}

// The window per family: the menus it shows, and a screenshot of each.
TEST(RemoteSetupWindow, MenusPerFamily) {
    struct Case {
        int product;
        BYTE major, minor;
        const char* name;
        int family;
        UINT firstDisplayPage;
    } cases[] = {{0, 3, 14, "1", MF_K7000, 0},   {2, 4, 8, "2", MF_P7000, 0},
                 {4, 4, 7, "3", MF_P6000, 0},    {5, 3, 8, "4", MF_M7000, 0},
                 {10, 1, 0, "8", MF_VX3020N, 1}, {30, 1, 0, "10", MF_TW7000, 0}};
    for (const Case& c : cases) {
        Window w(c.product, false);
        w.db = Record(c.major, c.minor);
        w.dlg = std::make_unique<CRemoteSetupDlg>(nullptr, &w.host, w.db, 0, 250);
        ASSERT_TRUE(w.Create());
        EXPECT_EQ(w.dlg->m_nFamily, c.family) << c.name;
        EXPECT_TRUE(w.dlg->Page(static_cast<int>(c.firstDisplayPage))) << c.name;
        for (int cat = 0; cat < 4; ++cat) {
            CSkinButton* b[4] = {&w.dlg->m_btnDisplay, &w.dlg->m_btnRecord, &w.dlg->m_btnSystem,
                                 &w.dlg->m_btnEvent};
            w.ClickCategory(*b[cat]);
            CSetupMenu* m = w.dlg->Menu(cat);
            ASSERT_TRUE(m);
            for (const SetupMenuRow& r : m->Rows())
                EXPECT_EQ(m->Button(r.id)->IsWindowVisible() != FALSE, r.shown);
            static const char* names[4] = {"display", "record", "system", "event"};
            SaveShot(ztest::RenderWindow(w.dlg.get()),
                     (std::string("setup_family") + c.name + "_" + names[cat] + ".png").c_str());
        }
    }
}

}  // namespace
