// Setup -> Local Log in the real main window, by clicks: the chooser's second radio and OK open the local
// search window in its log form, whose Log tab shows the program's own cms.log newest first; Print
// without a printer writes "Local Log.pdf" into the save root's Log folder and the main window's box
// names it; the Info tab takes the page away and the Log tab brings a new one; the window's X closes it
// and the page with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinterInfo>
#include <QTimer>
#include <filesystem>

#include "app/ConnectedWindow.h"
#include "app/ModelSelectDlg.h"
#include "app/ProgramLog.h"
#include "backup/LocalSearchDlg.h"
#include "logs/LocalLogDlg.h"

namespace {

void LocalLogSetupClick(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    ztest::MouseClick(&w, rc.CenterPoint());
}

}  // namespace

TEST(LocalLogFromSetup, TheLogFormShowsTheProgramLogAndPrintsIt) {
    apptest::MainWindow w;
    w.Open();
    // Start wrote "Program start"; a failed local login comes after it.
    w.dlg.App().Logs().WriteProgramLog(kProgramLogRecordSize, 2, 4, 0, "guest", "Back door");
    std::vector<CString> boxes;
    w.dlg.m_showBox = [&](const CString& line) { boxes.push_back(line); };
    const bool noPrinter = QPrinterInfo::defaultPrinter().isNull();

    int stage = 0, ticks = 0;
    bool busy = false;
    std::string stuck;
    int rows = -1;
    CString top, second, firstIndex;
    CRect placed;
    LogPrintResult printed = LogPrintResult::Empty;
    bool pageGoneWithWindow = false, forgotten = false;
    int reopenedRows = -1;
    CLocalSearchDlg* search = nullptr;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (busy) return;
        busy = true;
        ++ticks;
        if (stage == 0) {
            auto* chooser = dynamic_cast<CModelSelectDlg*>(w.dlg.SiteDialog());
            if (chooser && chooser->IsWindow() && chooser->IsWindowVisible()) {
                ztest::Pump(20);  // the radios' own unchecking at the start
                LocalLogSetupClick(chooser->m_radio[1]);
                ztest::Pump(5);
                LocalLogSetupClick(chooser->m_btnOk);
                stage = 1;
            }
        } else if (stage == 1) {
            search = w.dlg.LocalSearch();
            auto* page = search ? dynamic_cast<CLocalLogDlg*>(search->Page(LocalPage::LocalLog)) : nullptr;
            if (page && page->IsWindowVisible() && search->IsWindowVisible()) {
                CSkinListCtrl& list = page->List();
                rows = list.GetItemCount();
                if (rows >= 2) {
                    top = list.GetItemText(0, 2);
                    second = list.GetItemText(1, 2);
                    firstIndex = list.GetItemText(0, 0);
                }
                page->GetWindowRect(&placed);
                search->ScreenToClient(&placed);
                const std::filesystem::path dir = ztest::BinaryDir() / "screens";
                std::filesystem::create_directories(dir);
                ztest::Pump(10);
                ztest::RenderWindow(search).save(QString::fromStdString((dir / "local_log.png").string()),
                                                 "PNG");
                if (noPrinter) {
                    LocalLogSetupClick(page->PrintButton());
                    printed = page->LastPrint();
                }
                // The Info tab takes the page away (the window forgets it), the Log tab makes a new one.
                LocalLogSetupClick(search->m_tab[2]);
                ztest::Pump(5);
                forgotten =
                    search->Page(LocalPage::LocalLog) == nullptr && search->Page(LocalPage::Info) != nullptr;
                LocalLogSetupClick(search->m_tab[1]);
                ztest::PumpUntil([&] { return search->Page(LocalPage::LocalLog) != nullptr; });
                auto* again = dynamic_cast<CLocalLogDlg*>(search->Page(LocalPage::LocalLog));
                reopenedRows = again ? again->List().GetItemCount() : -1;
                LocalLogSetupClick(search->m_btnClose);
                stage = 2;
            }
        } else if (stage == 2 && !w.dlg.LocalSearch()) {
            stage = 3;
        }
        // A window the test did not expect would hold its modal loop for good: close it and say so.
        if (stage < 2 && ticks > 3000) {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = dynamic_cast<CDialog*>(CWnd::FromWidget(modal))) {
                stuck =
                    "stage " + std::to_string(stage) + " met template " + std::to_string(d->GetTemplateId());
                d->EndDialog(IDCANCEL);
            } else {
                stuck = "stage " + std::to_string(stage) + " met no window";
            }
            stage = 3;
        }
        busy = false;
    });
    watch.start();
    w.Click(IDC_TOP_SETUP);
    ASSERT_TRUE(ztest::PumpUntil([&] { return stage == 3; }, 40000)) << stage;
    watch.stop();
    ASSERT_TRUE(stuck.empty()) << stuck;
    pageGoneWithWindow = w.dlg.LocalSearch() == nullptr;
    EXPECT_TRUE(pageGoneWithWindow);
    ASSERT_GE(rows, 2);
    EXPECT_EQ(top, " logfail");
    EXPECT_EQ(second, " Program start");
    CString n;
    n.Format("%04d", rows);
    EXPECT_EQ(firstIndex, n);
    EXPECT_EQ(placed, CRect(197, 83, 600, 500));
    EXPECT_TRUE(forgotten);
    EXPECT_EQ(reopenedRows, rows);
    if (!noPrinter) return;
    EXPECT_EQ(printed, LogPrintResult::SavedToFile);
    const std::filesystem::path pdf = w.dlg.App().Logs().LogFolder() / "Local Log.pdf";
    EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(std::string(boxes[0].c_str()).find("Local Log.pdf"), std::string::npos) << boxes[0].c_str();
}
