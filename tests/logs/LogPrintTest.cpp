// The log print job: the page layout in twips (33 rows a page, five cells at the frame's edges, the
// title box, the footer), rows the print rule rejects left empty, and a job printed to PDF and read
// back with pdftotext.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <QImage>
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

// The printed page as pdftoppm draws it at 144 dpi (a twip is a tenth of a pixel): the title box and
// the cells' edges stand where their twips say, relative to the first cell's left edge and the title
// box's top (the printer's margins move the whole page).
TEST(LogPrint, TheRenderedPageHasItsBoxAndEdgesAtTheirTwipsPlaces) {
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm not installed";
    ztest::TempDir dir;
    const std::string pdf = (dir.path() / "edges.pdf").string();
    CPrintDialog::SetPdfOutputForDefaultPrinter(pdf.c_str());
    ASSERT_EQ(PrintLogList("Remote Log All", "Remote Log All", kRemoteLogPrintFrame, LogPrintTestRows(3)),
              LogPrintResult::Printed);
    CPrintDialog::SetPdfOutputForDefaultPrinter("");
    const std::string stem = (dir.path() / "page").string();
    QProcess p;
    p.start(pdftoppm, {"-r", "144", "-f", "1", "-l", "1", "-png", "-singlefile", QString::fromStdString(pdf),
                       QString::fromStdString(stem)});
    ASSERT_TRUE(p.waitForFinished(60000));
    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(stem + ".png")));
    const auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 160;
    };
    // The page's first ink from the top is the title box's top line; from the left, the cells' left edge.
    int top = -1, left = -1;
    for (int y = 0; y < img.height() && top < 0; ++y)
        for (int x = 0; x < img.width() && top < 0; ++x)
            if (dark(x, y)) top = y;
    for (int x = 0; x < img.width() && left < 0; ++x)
        for (int y = 0; y < img.height() && left < 0; ++y)
            if (dark(x, y)) left = x;
    ASSERT_GE(top, 0);
    ASSERT_GE(left, 0);
    // Twips from the cells' left edge (400) and the title's top (-900) to pixels.
    const auto px = [&](int twipsX) { return left + (twipsX - 400) / 10; };
    const auto py = [&](int twipsY) { return top + (-900 - twipsY) / 10; };
    // A vertical line within 2 pixels of x on row y.
    const auto lineNear = [&](int x, int y) {
        for (int d = -2; d <= 2; ++d)
            if (dark(x + d, y)) return true;
        return false;
    };
    // Just under the title box's top: its left and right sides, nothing between them and the cells' left.
    const int titleY = py(-900) + 4;
    EXPECT_TRUE(lineNear(px(3200), titleY));
    EXPECT_TRUE(lineNear(px(8200), titleY));
    EXPECT_FALSE(lineNear(px(2000), titleY));
    // The bottom of the title box, and the top of the first row.
    EXPECT_TRUE(dark(px(5000), py(-1400)) || dark(px(5000), py(-1400) - 1) || dark(px(5000), py(-1400) + 1));
    EXPECT_TRUE(dark(px(700), py(-1800)) || dark(px(700), py(-1800) - 1) || dark(px(700), py(-1800) + 1));
    // Near the first row's top, above its texts: the six edges and no other ink.
    const int rowY = py(-1800) + 4;
    for (const int edge : kRemoteLogPrintFrame.edges) EXPECT_TRUE(lineNear(px(edge), rowY)) << edge;
    int inks = 0;
    for (int x = px(400) - 3; x <= px(11000) + 3; ++x) inks += dark(x, rowY) && !dark(x - 1, rowY);
    EXPECT_EQ(inks, 6);
    // The third row's bottom, and nothing below it down to the footer.
    EXPECT_TRUE(lineNear(px(400), py(-1800 - 3 * 400) - 4));
    EXPECT_FALSE(lineNear(px(400), py(-1800 - 3 * 400) + 6));
}
