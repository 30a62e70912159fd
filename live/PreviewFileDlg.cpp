/*
 * Adds a picture preview and a size label to the file dialog. OnInitTemplate creates the controls
 * in the extra area, and each change of file or folder then refreshes the picture, the stored size
 * text and the label together.
 */
#include "live/PreviewFileDlg.h"

#include <cstdio>

CPreviewFileDlg::CPreviewFileDlg(BOOL bOpen, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                                 CWnd* parent)
    : CFileDialog(bOpen, defExt, fileName, flags | OFN_EXPLORER | OFN_ENABLETEMPLATE, filter, parent) {}

CString CPreviewFileDlg::GetSizeText() const {
    return m_strSize;
}

void CPreviewFileDlg::OnInitTemplate(CWnd* pArea) {
    const PreviewAreaLayout lay;
    pArea->MoveWindow(&lay.area);
    m_frame.Create("", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, lay.frame, pArea, IDC_PREVIEW_FRAME);
    m_preview.Create("", WS_CHILD | WS_VISIBLE, lay.picture, pArea, IDC_PREVIEW_PICTURE);
    m_lblSize.Create("", WS_CHILD | WS_VISIBLE, lay.sizeLabel, pArea, IDC_PREVIEW_SIZE);
}

void CPreviewFileDlg::OnFileNameChange() {
    const CString path = GetPathName();
    // Emptied first, so a file that cannot be shown leaves no size from the one before.
    m_strSize.Empty();
    if (m_preview.ShowFile(path.c_str())) {
        char text[64];
        std::snprintf(text, sizeof text, "(%d x %d)", m_preview.m_nWidth, m_preview.m_nHeight);
        m_strSize = text;
    }
    // The label has no window until OnInitTemplate has run.
    if (m_lblSize.IsWindow()) m_lblSize.SetWindowText(m_strSize.c_str());
}

void CPreviewFileDlg::OnFolderChange() {
    m_preview.Forget();
    m_strSize.Empty();
    if (m_lblSize.IsWindow()) m_lblSize.SetWindowText("");
}
