// The privacy editor's canvas: the camera picture with the mask's cells painted black over it, or its
// two bitmaps while no picture came. The cells live in CPrivacyMaskModel.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/Static.h"
#include "platform/ui/VideoSurface.h"
#include "setup/schedule/PrivacyMaskModel.h"
#include "ui/PictureHolder.h"

class CPrivacyMaskCanvas : public CStatic, public IPictureHolder {
public:
    CPrivacyMaskCanvas();
    ~CPrivacyMaskCanvas() override;

    void LoadCellBitmaps();
    void SetPicture(void* owner, const BYTE* pixels, int yuvSource, int width, int height) override;
    void SetPictureReceived() override;
    bool HasPicture() const { return m_nWidth > 0 && m_nHeight > 0; }

    CPrivacyMaskModel& Model() { return m_model; }
    BYTE m_bPictureValid = 0;
    // Called after a press with the camera's new bounds.
    std::function<void(const PrivacyBounds&)> m_onPressed;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    CPrivacyMaskModel m_model;
    CBitmap m_bmpBack, m_bmpOn;
    CVideoSurface m_surface;
    std::vector<BYTE> m_picture;
    int m_nWidth = 0, m_nHeight = 0;
    bool m_bFresh = false;
    bool m_bTracking = false;
    CPoint m_ptStart;
};
