// The program's ring log (cms.log) as the Local Log page reads it, with the texts of every row of the
// list and the printout.
#include "fuzz/FuzzTarget.h"
#include "logs/LocalLogTable.h"

Z_FUZZ_TARGET(local_log) {
    const std::vector<LocalLogRecord> table = LoadLogTable(data, static_cast<long long>(size));
    int position = 0;
    for (const LocalLogRecord& r : table) {
        LocalLogKindText(r);
        LocalLogColumnTexts(r, position, position % 3, false);
        LocalLogColumnTexts(r, position++, 0, true);
    }
    return 0;
}
