// The main window's Load command: a saved picture chosen with a preview, then shown at its own size.
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"
#include "live/ImageView.h"
#include "live/PreviewFileDlg.h"

CString CCmsDlg::OpenViewImage() {
    CPreviewFileDlg files(TRUE, "Image", nullptr, OFN_HIDEREADONLY,
                          "JPEG files(*.jpg), BMP files(*.bmp), TIFF files(*.tif)|*.jpg;*.bmp;*.tif||",
                          nullptr);
    const std::string folder =
        (std::filesystem::path(App().Prefs().m_strSaveRoot.c_str()) / "Saved").string();
    files.m_ofn.lpstrInitialDir = folder.c_str();
    m_pPreviewFileDlg = &files;
    const INT_PTR r = files.DoModal();
    m_pPreviewFileDlg = nullptr;
    if (r != IDOK) return CString();
    const CString path = files.GetPathName();
    CImageViewDlg view(nullptr);
    view.m_strPath = path;
    m_pImageView = &view;
    view.DoModal();
    m_pImageView = nullptr;
    return path;
}
