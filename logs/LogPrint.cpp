/*
 * Turns finished text rows into a paged print job. ComputeLogPrintPage works out a page's boxes
 * and texts without touching a device, and PrintLogList draws that layout in twips on the default
 * printer or, without one, into a PDF. A job's state lives in PrintLogList's locals; the page
 * count, layout and drawing share the 33-row page size. LogPrintNotice turns the job's result into
 * message text afterwards.
 */
#include "logs/LogPrint.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/resources/ResourceStrings.h"
#include "platform/ui/Gdi.h"
#include "resources/ResourceIds.h"

const LogPrintFrame kRemoteLogPrintFrame = {
    {3200, -900, 8200, -1400}, {400, 1150, 3300, 5150, 6300, 11000}, "Arial Bold", "Arial Bold"};
const LogPrintFrame kLocalLogPrintFrame = {
    {3700, -900, 7700, -1400}, {400, 1100, 3700, 6800, 8100, 10800}, "Arial", "Arial"};

namespace {

// Thirty-three rows of 400 run from -1800 down to -15000, which leaves them clear of the footer
// box at -15500. More rows a page or taller ones would run into it.
constexpr int kLogPrintFirstTop = -1800, kLogPrintRowHeight = 400;
constexpr RECT kLogPrintFooterBox = {5000, -15500, 7000, -15700};

}  // namespace

// Rounds up, so 33 rows give one page and 34 give two. PrintLogList takes 0 as nothing to print.
int LogPrintPageCount(int rows) {
    return rows <= 0 ? 0 : (rows + kLogPrintRowsPerPage - 1) / kLogPrintRowsPerPage;
}

LogPrintPageLayout ComputeLogPrintPage(const LogPrintFrame& frame, const CString& title,
                                       const std::vector<LogPrintRow>& rows, int page) {
    LogPrintPageLayout l;
    l.titleBox = frame.titleBox;
    l.title = title;
    l.footerBox = kLogPrintFooterBox;
    const int pages = LogPrintPageCount(static_cast<int>(rows.size()));
    l.footer.Format("- %d / %d -", page, pages);
    const int first = (page - 1) * kLogPrintRowsPerPage;
    for (int k = 0; k < kLogPrintRowsPerPage; ++k) {
        const int i = first + k;
        // Ends a short last page; the negative test covers a page number below 1.
        if (i < 0 || i >= static_cast<int>(rows.size())) break;
        // Skips the cells but still uses up k, so the rows below keep their places.
        if (!rows[static_cast<std::size_t>(i)]) continue;
        // Depends on the place in the page, not in the list: on page 2, row 33 has k = 0 and its
        // top is again -1800.
        const int top = kLogPrintFirstTop - k * kLogPrintRowHeight;
        for (int c = 0; c < 5; ++c)
            l.cells.push_back({{frame.edges[c], top, frame.edges[c + 1], top - kLogPrintRowHeight},
                               (*rows[static_cast<std::size_t>(i)])[c]});
    }
    return l;
}

namespace {

// The PDF file a job goes to without a printer; empty when the folder cannot be made.
std::filesystem::path LogPrintFile(const CString& folder, const char* documentName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir(folder.c_str());
    // The error code is not looked at, because the directory test below decides; a folder that
    // already exists passes.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return {};
    // The name is the page's own; only its last part is taken, so it stays in the folder.
    const fs::path name = fs::path(documentName ? documentName : "Log").filename();
    // The extension is appended, not substituted, so a dot inside the name survives.
    return dir / (name.empty() ? fs::path("Log.pdf") : fs::path(name.string() + ".pdf"));
}

}  // namespace

CString LogPrintNotice(LogPrintResult result, const CString& file) {
    CString s;
    switch (result) {
        case LogPrintResult::SavedToFile:
            s.Format(LoadResString(IDS_LOG_PRINT_SAVED).c_str(), file.c_str());
            break;
        case LogPrintResult::NoPrinter:
            s = LoadResString(IDS_LOG_PRINT_NO_PRINTER);
            break;
        case LogPrintResult::Failed:
            s = LoadResString(IDS_LOG_PRINT_FAILED);
            break;
        default:
            break;
    }
    return s;
}

LogPrintResult PrintLogList(const char* documentName, const CString& title, const LogPrintFrame& frame,
                            const std::vector<LogPrintRow>& rows, const CString& pdfFolder, CString* file) {
    const int pages = LogPrintPageCount(static_cast<int>(rows.size()));
    if (pages == 0) return LogPrintResult::Empty;  // a job without pages prints nothing
    CPrintDialog pd(FALSE, PD_RETURNDEFAULT | PD_RETURNDC);
    std::unique_ptr<CDC> dc;
    std::filesystem::path pdf;
    if (pd.GetDefaults()) {
        dc.reset(pd.CreatePrinterDC());
    } else if (!pdfFolder.IsEmpty()) {
        pdf = LogPrintFile(pdfFolder, documentName);
        if (pdf.empty()) return LogPrintResult::Failed;
        dc.reset(CPrintDialog::CreatePdfFileDC(pdf.string().c_str()));
    }
    if (!dc) return LogPrintResult::NoPrinter;
    // Shared exit for failures after the DC exists. Removing the PDF reports into ec instead of
    // throwing, and a printer job has no file to remove.
    auto failed = [&] {
        std::error_code ec;
        if (!pdf.empty()) std::filesystem::remove(pdf, ec);
        return LogPrintResult::Failed;
    };
    if (dc->StartDoc(documentName) <= 0) {
        dc->AbortDoc();
        return failed();
    }
    CPen pen(PS_SOLID, 5, RGB(0, 0, 0));
    CFont titleFont, rowFont;
    // A negative height asks for character height: 400 twips are 20 points, the rows' 200 are 10.
    titleFont.CreateFont(-400, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, frame.titleFace);
    rowFont.CreateFont(-200, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, frame.rowFace);
    // In this mode y grows upwards from the top of the page, hence the negative tops and bottoms
    // in the layout.
    dc->SetMapMode(MM_TWIPS);
    dc->SetBkMode(TRANSPARENT);
    CPen* oldPen = dc->SelectObject(&pen);
    CFont* oldFont = dc->SelectObject(&titleFont);
    bool ok = true;
    for (int page = 1; page <= pages && ok; ++page) {
        if (dc->StartPage() <= 0) {
            ok = false;
            break;
        }
        const LogPrintPageLayout l = ComputeLogPrintPage(frame, title, rows, page);
        // The previous page left the row font selected.
        dc->SelectObject(&titleFont);
        RECT box = l.titleBox;
        dc->Rectangle(&box);
        dc->DrawText(l.title, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SelectObject(&rowFont);
        for (const LogPrintCell& c : l.cells) {
            RECT rc = c.rect;
            dc->Rectangle(&rc);
            // The frame above is drawn even for an empty text, so the row's grid stays whole.
            if (!c.text.IsEmpty()) dc->DrawText(c.text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        RECT foot = l.footerBox;
        dc->DrawText(l.footer, -1, &foot, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ok = dc->EndPage() > 0;
    }
    // The pen and fonts are destroyed before the DC, which is declared earlier, so they must be
    // deselected first.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
    if (!ok) {
        dc->AbortDoc();
        return failed();
    }
    if (dc->EndDoc() <= 0) return failed();
    // An empty path means the job went to a real printer.
    if (pdf.empty()) return LogPrintResult::Printed;
    if (file) *file = CString(pdf.string().c_str());
    return LogPrintResult::SavedToFile;
}
