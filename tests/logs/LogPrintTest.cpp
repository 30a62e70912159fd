// The log print job: the page layout in twips (33 rows a page, five cells at the frame's edges, the
// title box, the footer), rows the print rule rejects left empty, and a job printed to PDF and read
// back with pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "logs/LogPrint.h"
#include "platform/ui/Gdi.h"
#include "support/TestSupport.h"

namespace {

std::vector<LogPrintRow> LogPrintTestRows(int n, int rejected = -1) {
    std::vector<LogPrintRow> rows;
    for (int i = 0; i < n; ++i) {
        if (i == rejected) {
            rows.emplace_back();
            continue;
        }
        std::array<CString, 5> t;
        t[0].Format("%05d", 1000 + i);
        t[1] = "2024-01-02 03:04:05";
        t[2] = " Motion";
        t[4] = "01 ";
        rows.emplace_back(t);
    }
    return rows;
}

}  // namespace

TEST(LogPrint, PagesOfThirtyThreeRowsAtTheirTwipsPlaces) {
    EXPECT_EQ(LogPrintPageCount(0), 0);
    EXPECT_EQ(LogPrintPageCount(33), 1);
    EXPECT_EQ(LogPrintPageCount(34), 2);
    const std::vector<LogPrintRow> rows = LogPrintTestRows(34, 1);
    const LogPrintPageLayout p1 = ComputeLogPrintPage(kRemoteLogPrintFrame, "Remote Log All", rows, 1);
    EXPECT_EQ(CRect(p1.titleBox), CRect(3200, -900, 8200, -1400));
    EXPECT_EQ(p1.footer, "- 1 / 2 -");
    EXPECT_EQ(CRect(p1.footerBox), CRect(5000, -15500, 7000, -15700));
    ASSERT_EQ(p1.cells.size(), 32u * 5);  // row 1 rejected: its place stays empty
    EXPECT_EQ(CRect(p1.cells[0].rect), CRect(400, -1800, 1150, -2200));
    EXPECT_EQ(CRect(p1.cells[4].rect), CRect(6300, -1800, 11000, -2200));
    EXPECT_EQ(p1.cells[0].text, "01000");
    EXPECT_EQ(p1.cells[5].rect.top, -1800 - 2 * 400);  // the third row, after the empty one
    EXPECT_EQ(p1.cells[5].text, "01002");
    const LogPrintPageLayout p2 = ComputeLogPrintPage(kRemoteLogPrintFrame, "Remote Log All", rows, 2);
    EXPECT_EQ(p2.footer, "- 2 / 2 -");
    ASSERT_EQ(p2.cells.size(), 5u);
    EXPECT_EQ(p2.cells[0].text, "01033");
    EXPECT_EQ(p2.cells[0].rect.top, -1800);
    const LogPrintPageLayout local = ComputeLogPrintPage(kLocalLogPrintFrame, "Local Log", rows, 1);
    EXPECT_EQ(CRect(local.titleBox), CRect(3700, -900, 7700, -1400));
    EXPECT_EQ(CRect(local.cells[3].rect), CRect(6800, -1800, 8100, -2200));
}

TEST(LogPrint, JobToPdfReadsBack) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext not installed";
    ztest::TempDir dir;
    const std::string pdf = (dir.path() / "log.pdf").string();
    CPrintDialog::SetPdfOutputForDefaultPrinter(pdf.c_str());
    EXPECT_EQ(PrintLogList("Remote Log All", "Remote Log All", kRemoteLogPrintFrame, {}),
              LogPrintResult::Empty);
    ASSERT_EQ(PrintLogList("Remote Log All", "Remote Log All", kRemoteLogPrintFrame, LogPrintTestRows(34)),
              LogPrintResult::Printed);
    CPrintDialog::SetPdfOutputForDefaultPrinter("");
    QProcess p;
    p.start(pdftotext, {QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(text.count("Remote Log All"), 2) << text.toStdString();
    const QString bare = QString(text).remove(' ');
    EXPECT_TRUE(bare.contains("-1/2-")) << text.toStdString();
    EXPECT_TRUE(bare.contains("-2/2-")) << text.toStdString();
    // The cells in row order.
    int at = 0;
    for (int i = 0; i < 34; ++i) {
        const int next = text.indexOf(QString::number(1000 + i).rightJustified(5, '0'), at);
        ASSERT_GE(next, at) << i;
        at = next;
    }
}

TEST(LogPrint, WithoutAPrinterTheJobGoesToAPdfInTheLogFolder) {
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext not installed";
    CPrintDialog::SetPdfOutputForDefaultPrinter("");
    ztest::TempDir dir;
    const std::filesystem::path folder = dir.path() / "save" / "Log";  // made by the job
    // No folder to write to: nothing printed, and said so.
    EXPECT_EQ(PrintLogList("Remote Log Event", "Remote Log Event", kRemoteLogPrintFrame, LogPrintTestRows(3)),
              LogPrintResult::NoPrinter);
    EXPECT_FALSE(LogPrintNotice(LogPrintResult::NoPrinter, "").IsEmpty());
    // No rows: no file at all.
    CString file;
    EXPECT_EQ(PrintLogList("Remote Log Event", "Remote Log Event", kRemoteLogPrintFrame, {},
                           folder.string().c_str(), &file),
              LogPrintResult::Empty);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(LogPrintNotice(LogPrintResult::Empty, "").IsEmpty());

    ASSERT_EQ(PrintLogList("Remote Log Event", "Remote Log Event", kRemoteLogPrintFrame, LogPrintTestRows(3),
                           folder.string().c_str(), &file),
              LogPrintResult::SavedToFile);
    const std::filesystem::path pdf = folder / "Remote Log Event.pdf";
    EXPECT_EQ(std::string(file.c_str()), pdf.string());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_NE(std::string(LogPrintNotice(LogPrintResult::SavedToFile, file).c_str()).find(pdf.string()),
              std::string::npos);
    QProcess p;
    p.start(pdftotext, {QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Remote Log Event")) << text.toStdString();
    EXPECT_TRUE(text.contains("01002")) << text.toStdString();
    // A document name cannot lead the file out of the folder.
    ASSERT_EQ(PrintLogList("../../escape", "x", kRemoteLogPrintFrame, LogPrintTestRows(1),
                           folder.string().c_str(), &file),
              LogPrintResult::SavedToFile);
    EXPECT_EQ(std::filesystem::path(file.c_str()).parent_path(), folder);
    // A folder that cannot be made fails without a file.
    const std::filesystem::path blocked = dir.path() / "plain";
    {
        std::FILE* f = std::fopen(blocked.string().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(PrintLogList("Remote Log Event", "x", kRemoteLogPrintFrame, LogPrintTestRows(1),
                           (blocked / "Log").string().c_str(), &file),
              LogPrintResult::Failed);
}
