/*
 * Supplies the Duration pages by giving each family's record frame the Duration spec, with added
 * rules for video groups and row checks.
 */
#include "setup/record/RecordDurationPages.h"

#include "records/DvrDBFields.h"
#include "setup/RemoteSetupDlg.h"

RecordPageSpec RecordDurationSpec() {
    RecordPageSpec s;
    s.kind = RecordPageKind::Duration;
    return s;
}

CSetupRecordDurationPage_K7000::CSetupRecordDurationPage_K7000()
    : CSetupRecordPageK7000(1145, RecordDurationSpec()) {}

CSetupRecordDurationPage_VX3020N::CSetupRecordDurationPage_VX3020N()
    : CSetupRecordPageVX3020N(10098, RecordDurationSpec()) {}

CSetupRecordDurationPage_P6000::CSetupRecordDurationPage_P6000()
    : CSetupRecordPageP6000(1146, RecordDurationSpec()) {}

void CSetupRecordDurationPage_P6000::AfterResolution(int code) {
    const SetupFacts& f = m_pSetup->m_facts;
    if (!f.connected || f.hello15 != 0 || code != kResCif) return;
    DbRecord& db = Record();
    // Cameras go in fours: with six rows the second group still covers indexes 4 to 7, and one of
    // them at 1 sets all four to 1. A group with no camera at 1 is left as it is.
    for (int g = 0; g < m_nRowCount; g += 4) {
        bool any = false;
        for (int c = g; c < g + 4 && c < 16; ++c) any = any || db.Get(db::duration_video, c) == 1;
        if (any)
            for (int c = g; c < g + 4 && c < 16; ++c) db.Set(db::duration_video, c, std::uint8_t{1});
    }
}

CSetupRecordDurationPage_P7000::CSetupRecordDurationPage_P7000()
    : CSetupRecordPageP7000(1146, RecordDurationSpec()) {}

void CSetupRecordDurationPage_P7000::OnRowCheck(int r) {
    if (m_nCurTab == kTabResolution) CSetupRecordPageP7000::OnRowCheck(r);
}
