/*
 * Turns each shown channel of a Multi screen into a snapshot for the host, with the byte count and
 * layout code chosen by stream family.
 */
#include "live/ScreenSnapshot.h"

#include <cstdio>

#include "live/MultiScreenDlg.h"
#include "live/SaveImageThread.h"
#include "live/TileRender.h"
#include "records/ModelFamily.h"

std::size_t SnapshotCopyBytes(int family) {
    if (family == MF_VX3020 || family == MF_VX3020N) return 6371328;
    if (family == MF_TW7000) return 1686528;
    return 1299456;
}

int SnapshotLayoutCode(int family) {
    return family == MF_S5030 ? MF_P7000 : family;
}

// A text longer than 63 characters is cut to fit and still terminated.
void FormatSnapshotTime(long pictureTime, int dateFormat, char (&out)[64]) {
    const CString text = SnapshotTimeText(pictureTime < 0 ? 0 : time_t(pictureTime), dateFormat);
    std::snprintf(out, sizeof out, "%s", text.c_str());
}

int CMultiScreenDlg::SaveImage(const char* prefix) {
    if (!m_pHost || Source() == 0) return 0;
    // A channel must be both visible and present: visible 0110 and present 0011 leave 0010, so
    // channel 1 alone is saved.
    const WORD shown = GetVisibleChannelMask() & m_wPresentMask.load();
    int started = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (!((shown >> ch) & 1)) continue;
        ScreenSnapshot shot;
        shot.tile = ch;
        shot.width = m_nChannelWidth[ch];
        shot.height = m_nChannelHeight[ch];
        shot.family = m_nStreamFamily;
        shot.layout = SnapshotLayoutCode(shot.family);
        // Never more than the channel's buffer holds.
        const std::size_t bytes = std::min(SnapshotCopyBytes(shot.family), TileCapacity());
        // A channel whose picture can't be copied is skipped without ending the loop; the result
        // counts the snapshots that really started.
        if (!m_pHost->CopyLivePicture(m_nIndex, ch, bytes, &shot.picture)) continue;
        FormatSnapshotTime(long(m_nChannelTime[ch].load()), m_pHost->DateFormat(), shot.timeText);
        if (m_pHost->StartSnapshot(m_nIndex, std::move(shot), prefix)) ++started;
    }
    return started;
}
