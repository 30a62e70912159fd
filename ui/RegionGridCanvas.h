// The area editors' and the log viewers' canvas: a camera picture under a grid of cells that the mouse
// turns on and off, each change stored into the owner's table. The cells and the picture live in
// CRegionGridModel; the canvas paints them and takes the presses.
#pragma once

#include <functional>

#include "platform/ui/Gdi.h"
#include "platform/ui/Static.h"
#include "platform/ui/VideoSurface.h"
#include "ui/RegionGridModel.h"
#include "ui/PictureHolder.h"

class CRegionGridCanvas : public CStatic, public IPictureHolder {
public:
    CRegionGridCanvas();
    ~CRegionGridCanvas() override;

    // Loads the background and on-cell pictures and takes the family (the first argument is unused).
    void LoadCellBitmaps(int, int family);
    void AddCell(int left, int top, int right, int bottom) { m_model.AddCell(left, top, right, bottom); }
    void SelectAll();
    void ClearAll();
    void SetCellOnByRect(const RECT& rc);
    void SetCellOffByRect(const RECT& rc);
    void DeleteAllCells();

    void SetPicture(void* owner, const BYTE* pixels, int yuvSource, int width, int height) override;
    void SetPictureReceived() override;

    CRegionGridModel& Model() { return m_model; }
    const CRegionGridModel& Model() const { return m_model; }

    BYTE m_bPictureValid = 0;
    // Called after a press changed a cell.
    std::function<void()> m_onChanged;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

private:
    void Repaint();

    CRegionGridModel m_model;
    CBitmap m_bmpBack, m_bmpOn;
    CVideoSurface m_surfPicture, m_surfTinted;
    bool m_bFresh = false;
    bool m_bTracking = false;
    CPoint m_ptStart;
};
