// Record > Motion > Region: camera by camera, the cells of the picture in which the recorder detects
// motion, edited over the camera's live picture. The grid and the record's form depend on the family:
// one byte a cell in 99-byte camera blocks, or family 10's two bits-packed bytes a row.
#pragma once

#include <array>

#include "setup/SetupPage.h"
#include "ui/RegionGridCanvas.h"

inline constexpr UINT IDD_MOTION_AREA = 172;
inline constexpr UINT IDC_MOTION_AREA_CANVAS = 437;
inline constexpr UINT IDC_MOTION_AREA_SELECT_ALL = 480;
inline constexpr UINT IDC_MOTION_AREA_UNSELECT_ALL = 481;
inline constexpr UINT IDC_MOTION_AREA_PREV = 482;
inline constexpr UINT IDC_MOTION_AREA_TAB_FIRST = 550;
inline constexpr UINT_PTR kMotionAreaTimer = 21083;

// Family 10's packed area: 16 cameras x 12 rows x 2 bytes; unpacked: 16 x 192 cell bytes.
inline constexpr int kMotionAreaPackedBytes = 384;
inline constexpr int kMotionAreaCellBytes = 3072;

struct MotionAreaGeometry {
    int cellW = 36, cellH = 36, cols = 10, rows = 8;
    CRect canvas{22, 72, 382, 360};
    UINT background = 0;
    bool packed = false;  // family 10
    bool row8 = false;    // Select all and Unselect all also write row 8 of the block
};
MotionAreaGeometry ComputeMotionAreaGeometry(int family, bool pal);

// Bit b of byte 2r (2r + 1) of a camera's 24 bytes is column b (8 + b) of row r.
void UnpackMotionArea(const BYTE* packed, BYTE* cells);
// All 384 bytes rebuilt from zero: a bit for each cell byte equal to 1.
void PackMotionArea(const BYTE* cells, BYTE* packed);

class CSetupMotionAreaPage : public CSetupPage {
public:
    CSetupMotionAreaPage();
    ~CSetupMotionAreaPage() override;

    void ShowCamera(int n);
    int CurrentCamera() const { return m_nCamera; }
    const MotionAreaGeometry& Geometry() const { return m_geometry; }

    CRegionGridCanvas m_canvas;
    std::array<CSkinTextButton, 16> m_tab;
    CSkinTextButton m_btnSelectAll, m_btnUnselectAll, m_btnPrev;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    // The record's area bytes (99-byte blocks, or the packed form on family 10); null when the record
    // does not carry them.
    BYTE* AreaBytes();
    void PackIntoRecord();
    void GrabPicture();
    void SetAllCells(bool on);

    MotionAreaGeometry m_geometry;
    int m_nCamera = 0;
    int m_nChannels = 16;
    std::array<BYTE, kMotionAreaCellBytes> m_unpacked{};
};
