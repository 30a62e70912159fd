// The window that shows one saved picture at its own size inside the skinned frame, with OK.
#pragma once

#include "live/ImagePreview.h"
#include "ui/SkinFrame.h"

inline constexpr UINT IDD_IMAGE_VIEW = 106;

class CImageViewDlg : public CDialog, public CSkinPainter {
public:
    explicit CImageViewDlg(CWnd* pParent);
    ~CImageViewDlg() override;

    // The file to show; set before DoModal.
    CString m_strPath;

    CSkinFrame m_frame;
    CSkinTextButton m_btnOk;
    // The loader only: it has no window.
    CImagePreviewStatic m_loader;
    CBitmap m_bmpImage;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnClose() override;
};
