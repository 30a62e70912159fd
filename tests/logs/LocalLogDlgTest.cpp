// The Local Log page over its owner: it reads cms.log through the owner's loader (the program's own
// writer made the file, read back under the log's lock), lists it newest first, and prints it with
// the ring indices; a wrapped file at next index 10 lists ring index 9 first; no printer sends the
// job to the Log folder's PDF with a notice.
#include <gtest/gtest.h>

#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

#include "app/Helpers.h"
#include "app/ProgramLog.h"
#include "logs/LocalLogDlg.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

namespace {

void LocalLogDlgTestPut(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = BYTE(v >> (8 * k));
}

// `records` program-start records in ring slots 0.., wrapped or not.
std::vector<BYTE> LocalLogDlgTestFile(std::uint32_t wrapped, std::uint32_t next, int records) {
    std::vector<BYTE> f(8 + static_cast<std::size_t>(records) * 184, 0);
    LocalLogDlgTestPut(f, 0, wrapped);
    LocalLogDlgTestPut(f, 4, next);
    for (int i = 0; i < records; ++i) {
        const std::size_t at = 8 + static_cast<std::size_t>(i) * 184;
        LocalLogDlgTestPut(f, at, static_cast<std::uint32_t>(i));
        LocalLogDlgTestPut(f, at + 4, 184);
        LocalLogDlgTestPut(f, at + 8, 1);
        LocalLogDlgTestPut(f, at + 12, 1);
        LocalLogDlgTestPut(f, at + 16, static_cast<std::uint32_t>(1000 + i));
    }
    return f;
}

struct LocalLogDlgTestOwner {
    CDialog owner{IDD_LOCAL_LOG + 1000, nullptr};
    CLocalLogDlg* page = nullptr;
    std::vector<CString> notices;
    bool ok = false;
    explicit LocalLogDlgTestOwner(LocalLogSource s) {
        owner.SetDialogStyle(WS_POPUP | WS_VISIBLE);
        if (!owner.Create(IDD_LOCAL_LOG + 1000, nullptr)) return;
        owner.MoveWindow(0, 0, 620, 520);
        s.notify = [this](const CString& t) { notices.push_back(t); };
        page = new CLocalLogDlg(&owner, std::move(s));
        page->m_onGone = [this](CLocalLogDlg*) { page = nullptr; };
        ok = page->Create();
        if (ok) ztest::ShowAndWait(&owner);
    }
    ~LocalLogDlgTestOwner() {
        if (owner.IsWindow()) owner.DestroyWindow();
    }
};

}  // namespace

TEST(LocalLogDlg, ListsWhatTheProgramWroteNewestFirst) {
    ztest::TempDir dir;
    const CString root(dir.path().string().c_str());
    CLocalClock clock;
    CProgramLogs logs(root, clock);
    logs.WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramStart, 0, nullptr, nullptr);
    logs.WriteProgramLog(kProgramLogRecordSize, 2, 4, 0, "guest", "Back door");
    logs.WriteProgramLog(kProgramLogRecordSize, kLogKindProgram, kLogProgramEnd, 0, nullptr, nullptr);
    LocalLogSource s;
    s.load = [&] { return logs.LoadProgramLog(kLocalLogFileLimit); };
    LocalLogDlgTestOwner w(s);
    ASSERT_TRUE(w.ok);
    CSkinListCtrl& list = w.page->List();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "0003");
    EXPECT_EQ(list.GetItemText(0, 2), " Program end");
    EXPECT_EQ(list.GetItemText(1, 2), " logfail");
    EXPECT_EQ(list.GetItemText(1, 3), "guest");
    EXPECT_EQ(list.GetItemText(1, 4), "Back door");
    EXPECT_EQ(list.GetItemText(2, 0), "0001");
    EXPECT_EQ(list.GetItemText(2, 3), "");
    CRect rc;
    w.page->GetWindowRect(&rc);
    w.owner.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(197, 83, 600, 500));
    // No file: an empty list.
    LocalLogSource none;
    none.load = [] { return std::vector<BYTE>(); };
    LocalLogDlgTestOwner empty(none);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.page->List().GetItemCount(), 0);
}

TEST(LocalLogDlg, WrappedRingAndItsPrintout) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const std::vector<BYTE> file = LocalLogDlgTestFile(1, 10, 2500);
    LocalLogSource s;
    s.load = [&] { return file; };
    LocalLogDlgTestOwner w(s);
    ASSERT_TRUE(w.ok);
    CSkinListCtrl& list = w.page->List();
    ASSERT_EQ(list.GetItemCount(), 2500);
    // The newest is ring index 9, the oldest ring index 10.
    EXPECT_EQ(w.page->Table().back().Get(LocalLogRecord::index), 9u);
    EXPECT_EQ(w.page->Table().front().Get(LocalLogRecord::index), 10u);
    EXPECT_EQ(list.GetItemText(0, 0), "2500");
    // The printout numbers by ring index, newest first.
    const std::vector<LogPrintRow> rows = LocalLogPrintRows(w.page->Table(), 0);
    ASSERT_EQ(rows.size(), 2500u);
    EXPECT_EQ((*rows[0])[0], "0009");
    EXPECT_EQ((*rows[9])[0], "0000");
    EXPECT_EQ((*rows[10])[0], "2499");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext not installed";

    // 40 records to the default printer (a PDF here): two pages.
    ztest::TempDir dir;
    const std::string pdf = (dir.path() / "local.pdf").string();
    // (A ring of 40 records is not one the file holds whole, so it reads unwrapped: 39 is the newest.)
    const std::vector<BYTE> small = LocalLogDlgTestFile(0, 40, 40);
    LocalLogSource s40;
    s40.load = [&] { return small; };
    LocalLogDlgTestOwner w40(s40);
    ASSERT_TRUE(w40.ok);
    CPrintDialog::SetPdfOutputForDefaultPrinter(pdf.c_str());
    CRect rc;
    w40.page->PrintButton().GetClientRect(&rc);
    ztest::MouseClick(&w40.page->PrintButton(), rc.CenterPoint());
    ASSERT_TRUE(ztest::PumpUntil([&] { return w40.page->LastPrint() != LogPrintResult::Empty; }));
    CPrintDialog::SetPdfOutputForDefaultPrinter("");
    EXPECT_EQ(w40.page->LastPrint(), LogPrintResult::Printed);
    EXPECT_TRUE(w40.notices.empty());
    QProcess p;
    p.start(pdftotext, {QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(text.count("Local Log"), 2) << text.toStdString();
    EXPECT_TRUE(QString(text).remove(' ').contains("-2/2-")) << text.toStdString();
    // Newest first: ring index 39 before 0.
    ASSERT_GE(text.indexOf("0000"), 0) << text.toStdString();
    EXPECT_LT(text.indexOf("0039"), text.indexOf("0000")) << text.toStdString();

    // No printer: the job goes to the Log folder with a notice naming the file.
    if (!QPrinterInfo::defaultPrinter().isNull()) return;
    LocalLogSource sf;
    sf.load = [&] { return small; };
    sf.pdfFolder = CString((dir.path() / "Log").string().c_str());
    LocalLogDlgTestOwner wf(sf);
    ASSERT_TRUE(wf.ok);
    wf.page->OnPrint();
    EXPECT_EQ(wf.page->LastPrint(), LogPrintResult::SavedToFile);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Log" / "Local Log.pdf"));
    ASSERT_EQ(wf.notices.size(), 1u);
    EXPECT_NE(std::string(wf.notices[0].c_str()).find("Local Log.pdf"), std::string::npos);
}
