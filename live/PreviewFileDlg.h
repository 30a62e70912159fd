// The open dialog of saved pictures: the layer's file dialog with an area below the list that previews
// the file selected and shows its size.
#pragma once

#include "live/ImagePreview.h"
#include "platform/ui/Button.h"
#include "platform/ui/CommonDialogs.h"

inline constexpr UINT IDD_PREVIEW_FILE = 102;
inline constexpr UINT IDC_PREVIEW_SIZE = 21607, IDC_PREVIEW_FRAME = 21608, IDC_PREVIEW_PICTURE = 21609;

// Where the area's controls go, for an area of 656 x 340: the picture and its frame centred.
struct PreviewAreaLayout {
    CRect area{0, 0, 656, 340};
    CRect picture{148, 50, 508, 290};
    CRect frame{128, 30, 528, 310};
    CRect sizeLabel{248, 10, 408, 29};
};

class CPreviewFileDlg : public CFileDialog {
public:
    // As the layer's dialog; the flags gain OFN_EXPLORER and OFN_ENABLETEMPLATE.
    CPreviewFileDlg(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                    LPCSTR lpszFilter, CWnd* pParentWnd);

    CImagePreviewStatic m_preview;
    CStatic m_lblSize;
    CButton m_frame;
    // The size label's text: "(w x h)" of the picture shown, else empty.
    CString GetSizeText() const;

protected:
    void OnInitTemplate(CWnd* pArea) override;
    void OnFileNameChange() override;
    void OnFolderChange() override;

private:
    CString m_strSize;
};
