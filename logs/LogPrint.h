// The log pages' print job: 33 rows a page in twips, a title box, five framed cells a row and a
// footer. The page's layout is a pure function; PrintLogList runs it on the default printer.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

inline constexpr int kLogPrintRowsPerPage = 33;

// What differs between the remote log pages and the local log.
struct LogPrintFrame {
    RECT titleBox;
    int edges[6];  // the cells' left and right edges
    const char* titleFace;
    const char* rowFace;
};
extern const LogPrintFrame kRemoteLogPrintFrame;
extern const LogPrintFrame kLocalLogPrintFrame;

// One printed row: its five texts, or none where the page's print rule rejects the record (its place
// stays empty).
using LogPrintRow = std::optional<std::array<CString, 5>>;

struct LogPrintCell {
    RECT rect;  // twips, y negative downwards
    CString text;
};
struct LogPrintPageLayout {
    RECT titleBox;
    CString title;
    std::vector<LogPrintCell> cells;  // five per printed row, empty rows without cells
    RECT footerBox;
    CString footer;
};

int LogPrintPageCount(int rows);
// Page `page` (1-based) of `rows`.
LogPrintPageLayout ComputeLogPrintPage(const LogPrintFrame& frame, const CString& title,
                                       const std::vector<LogPrintRow>& rows, int page);

enum class LogPrintResult { Printed, SavedToFile, NoPrinter, Failed, Empty };
// The whole job on the default printer; without one, into "<document name>.pdf" of `pdfFolder` (made
// when missing; `file` names it), or NoPrinter when no folder is given. Nothing claims success when a
// start or page fails: the job is aborted, a half-written file removed, and Failed comes back.
LogPrintResult PrintLogList(const char* documentName, const CString& title, const LogPrintFrame& frame,
                            const std::vector<LogPrintRow>& rows, const CString& pdfFolder = CString(),
                            CString* file = nullptr);
// The box text of a job's end, empty where nothing needs saying (printed, or no rows).
CString LogPrintNotice(LogPrintResult result, const CString& file);
