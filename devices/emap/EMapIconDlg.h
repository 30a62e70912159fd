// The small modal dialog of one e-map icon: the recorder's address and port and the camera.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"

inline constexpr UINT IDD_EMAP_ICON = 21544;
inline constexpr UINT IDC_EMAPICON_ADDRESS = 21540;
inline constexpr UINT IDC_EMAPICON_CAMERA = 21542;
inline constexpr UINT IDC_EMAPICON_PORT = 21543;
inline constexpr UINT IDC_EMAPICON_LABEL_IP = 790;
inline constexpr UINT IDC_EMAPICON_LABEL_PORT = 791;
inline constexpr UINT IDC_EMAPICON_LABEL_CAMERA = 792;
// The address field of an e-map record holds 259 characters and its NUL.
inline constexpr int kEMapIconAddressMax = 259;

// What OK accepts: an address and a non-zero port; the values the dialog then hands back.
struct EMapIconValues {
    CString address;
    int port = 0;
    int channel = 0;
};
// FALSE for an empty address, a port that is not a number or is 0; otherwise the values (the address
// cut to kEMapIconAddressMax, the channel the camera entry's index).
BOOL ParseEMapIconValues(const CString& address, const CString& port, int cameraIndex, EMapIconValues& out);

class CEMapIconDlg : public CDialog, public CSkinPainter {
public:
    explicit CEMapIconDlg(CWnd* pParent = nullptr);

    CString m_strAddress;
    int m_nPort = 0;
    int m_nChannel = 0;

    CEdit m_edAddress, m_edPort;
    CComboBox m_cbCamera;
    CSkinTextButton m_btnOk, m_btnCancel;
    CSkinLabel m_lblIp, m_lblPort, m_lblCamera;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;

private:
    CBitmap m_bmpBack;
};
