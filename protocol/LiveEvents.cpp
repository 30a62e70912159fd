// The recorders' event reports on the screens: the Single screen marks the pair's tiles while live
// video runs, a Multi screen the channels of the recorder it shows.
#include "protocol/LiveStream.h"

void CLiveStream::ShowEventMask(DWORD mask, int channel) {
    ILiveScreenHost* host = m_screens;
    if (!host) return;
    if (!MultiMode()) {
        ISingleScreen* s = m_bLiveOn ? host->SingleScreen() : nullptr;
        if (!s) return;
        if (channel < 0)
            s->SetTileEvents(m_slot, mask);
        else
            s->SetTileEvent(m_slot, mask, channel);
        return;
    }
    IMultiScreen* s = m_nScreenIdx > 0 ? Screen() : nullptr;
    if (!s) return;
    if (channel < 0)
        s->SetEventChannels(mask);
    else
        s->SetEventChannel(mask, channel);
}
