// One cell of a grid or one e-map icon: the schedule grid, the region-grid canvases and the e-map keep
// their elements as these. Which fields mean what is the owner's business.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

struct CGridItem {
    CRect m_rect{0, 0, 50, 50};
    BOOL m_bOn = FALSE;
    int m_nDirection = 0;
    int m_nIndex = -1;
    int m_nValue = 0;
    CString m_strText;
    CString m_strText2;
};
