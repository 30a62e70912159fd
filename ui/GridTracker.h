// The rectangle tracker of the e-map and the region grids: fixed minimum and handle sizes, no style
// until the owner sets one.
#pragma once

#include "platform/ui/RectTracker.h"

class CGridTracker : public CRectTracker {
public:
    CGridTracker() {
        m_sizeMin = CSize(10, 10);
        m_nHandleSize = 8;
        m_nStyle = 0;
    }
    void SetStyle(UINT nStyle) { m_nStyle = nStyle; }
};
