// The cells of an area editor's grid over a camera picture, without a window: which cells are on, the
// byte of the owner's table each one is stored in, what a press and a band do, and the picture with
// its tinted copy that the canvas paints from.
#pragma once

#include <cstddef>
#include <list>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/ui/VideoSurface.h"
#include "ui/GridItem.h"

// Both picture buffers hold this many bytes; a larger picture is refused.
inline constexpr std::size_t kRegionPictureBytes = 6371328;

// The table byte of the cell whose top-left corner is (left, top) on camera `camera`; -1 for a family
// without a rule or a negative corner.
int RegionCellIndex(int family, bool pal, int camera, int left, int top);
// The size of one camera's block in the family's table (99 or 192; 0 without a rule).
int RegionCameraBlock(int family);
// Whether a YUV picture loses its right 32 columns on this family.
bool RegionCropsYuv(int family);
// A cell's rectangle on a client of clientW x clientH mapped onto a picture of srcW x srcH.
CRect MapPictureRect(const RECT& cell, int clientW, int clientH, int srcW, int srcH);
// Blue - 80, green and red + 80, each clamped to 0..255, over n bytes of BGR triples.
void TintPicture(BYTE* bgr, std::size_t n);
// The same tint as one lookup a channel, for sampling a picture tinted.
const RgbChannelTables& RegionTintTables();

class CRegionGridModel {
public:
    CRegionGridModel();

    void SetFamily(int family) { m_nFamily = family; }
    int Family() const { return m_nFamily; }
    // The owner's table and its size in bytes; a cell whose index falls outside writes nothing.
    void SetTable(BYTE* table, std::size_t size) {
        m_pCellTable = table;
        m_nTableSize = table ? size : 0;
    }

    void AddCell(int left, int top, int right, int bottom);
    void DeleteAllCells() { m_cells.clear(); }
    void SelectAll();
    void ClearAll();
    void SetCellOnByRect(const RECT& rc);
    void SetCellOffByRect(const RECT& rc);
    // A press at `from` released at `to`: a band toggles every cell it overlaps with a positive area,
    // a click the first cell that contains the point. Nothing on a read-only grid. True when a cell
    // changed.
    bool Press(CPoint from, CPoint to);
    bool ToggleBand(const RECT& band);
    bool ToggleAt(CPoint pt);

    // Head first: the last added cell comes first.
    const std::list<CGridItem>& Cells() const { return m_cells; }
    bool IsCellOn(const RECT& rc) const;

    // Copies a bottom-up RGB24 picture, whose tinted copy Tinted() gives; false (and no picture kept)
    // when its size is 0 or larger than the buffers.
    bool SetPicture(const BYTE* pixels, BYTE yuvSource, int width, int height);
    // The width the canvas shows of the picture (the YUV crop applied).
    int SourceWidth() const;
    int PictureWidth() const { return m_nWidth; }
    int PictureHeight() const { return m_nHeight; }
    bool HasPicture() const { return m_nWidth > 0 && m_nHeight > 0; }
    BYTE YuvSource() const { return m_bYuvSource; }
    const BYTE* Picture() const { return m_picture.data(); }
    // Made on the first call after a picture: the canvas samples the picture through
    // RegionTintTables(), so a refresh tick tints only the pixels it shows.
    const BYTE* Tinted() const;
    // Counts pictures taken, so a painter knows when to upload again.
    unsigned PictureSerial() const { return m_nSerial; }

    int m_nCamera = 0;
    BYTE m_bPal = 0;
    BYTE m_bReadOnly = 0;

private:
    void StoreCell(const CGridItem& cell);

    std::list<CGridItem> m_cells;
    BYTE* m_pCellTable = nullptr;
    std::size_t m_nTableSize = 0;
    int m_nFamily = 0;
    BYTE m_bYuvSource = 0;
    int m_nWidth = 0, m_nHeight = 0;
    unsigned m_nSerial = 0;
    std::vector<BYTE> m_picture;
    mutable std::vector<BYTE> m_tinted;
    mutable bool m_bTintStale = false;
};
