/*
 * Shows the camera of each audio input and lets the user pick another from a popup. The record
 * holds the state: Cameras reads it, ShowCameras turns it into text, and a choice is written back
 * at once and shown again. A click runs from OnCommand to OpenInputList, which remembers the input
 * and the cameras offered. OnListPopupResult needs both to turn the chosen row into a camera.
 */
#include "setup/schedule/AudioConfigPage.h"

#include <cstdio>

#include "platform/resources/ResourceStrings.h"
#include "records/DvrDBFields.h"
#include "resources/ResourceIds.h"
#include "setup/RemoteSetupDlg.h"

// With cameras {0, 1, 2, 3}, input 1 and 6 channels the result is {1, 4, 5}: 0, 2 and 3 are held
// by other inputs, while the input's own camera 1 stays on offer because k == input is skipped.
std::vector<int> AudioConfigOffered(const std::array<BYTE, kAudioConfigInputs>& cameras, int input,
                                    int channels) {
    std::vector<int> out;
    for (int j = 0; j < channels && j < 16; ++j) {
        bool used = false;
        for (int k = 0; k < kAudioConfigInputs; ++k)
            if (k != input && cameras[static_cast<std::size_t>(k)] == j) used = true;
        if (!used) out.push_back(j);
    }
    return out;
}

CString AudioConfigCameraText(int camera) {
    char buf[32];
    // Camera indexes count from 0 in the record and from 1 on screen, so index 4 reads as 5.
    std::snprintf(buf, sizeof buf, "%s %d", LoadResString(IDS_CH).c_str(), camera + 1);
    return buf;
}

CSetupAudioConfigPage::CSetupAudioConfigPage() : CSetupPage(IDD_AUDIO_CONFIG, {}, IDB_LOCALSETUP_GLOBAL_BG) {}

std::array<BYTE, kAudioConfigInputs> CSetupAudioConfigPage::Cameras() const {
    std::array<BYTE, kAudioConfigInputs> c{};
    for (int a = 0; a < kAudioConfigInputs; ++a)
        c[static_cast<std::size_t>(a)] = Record().Get(db::audio_input_camera, a);
    return c;
}

BOOL CSetupAudioConfigPage::OnInitDialog() {
    CSetupPage::OnInitDialog();
    m_nChannels = SetupRowCount(m_pSetup->m_facts);
    const CString audio = LoadResString(IDS_AUDIO);
    for (int a = 0; a < kAudioConfigInputs; ++a) {
        const auto i = static_cast<std::size_t>(a);
        const CRect cap(20, 9 + 23 * a, 130, 23 + 23 * a);
        m_caption[i].Create("", WS_CHILD | WS_VISIBLE, cap, this,
                            IDC_AUDIO_CONFIG_FIRST + 2 * static_cast<UINT>(a));
        m_caption[i].SetStyle(RGB(90, 90, 120), RGB(90, 90, 120), RGB(90, 90, 120), FALSE, TRUE, 9,
                              "Arial Bold");
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s %d", audio.c_str(), a + 1);
        m_caption[i].SetText(buf);
        m_caption[i].MoveWindow(&cap);
        const CRect cell(200, 8 + 23 * a, 390, 22 + 23 * a);
        // SS_NOTIFY makes the static control send its clicks to this page, where OnCommand picks
        // them up.
        m_camera[i].Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, cell, this,
                           IDC_AUDIO_CONFIG_FIRST + 2 * static_cast<UINT>(a) + 1);
        m_camera[i].SetBitmap(0, IDB_VALUE_LABEL);
        m_camera[i].SetStyle(RGB(0, 210, 230), RGB(60, 60, 120), RGB(60, 60, 120), FALSE, TRUE, 9,
                             "Arial Bold");
        m_camera[i].MoveWindow(&cell);
    }
    CreateSetupPrevButton(m_btnPrev, this, IDC_AUDIO_CONFIG_PREV);
    ShowCameras();
    return TRUE;
}

void CSetupAudioConfigPage::ShowCameras() {
    const std::array<BYTE, kAudioConfigInputs> c = Cameras();
    for (int a = 0; a < kAudioConfigInputs; ++a) {
        const auto i = static_cast<std::size_t>(a);
        m_text[i] = AudioConfigCameraText(c[i]);
        m_camera[i].SetText(m_text[i].c_str());
    }
}

BOOL CSetupAudioConfigPage::OnEraseBkgnd(CDC* pDC) {
    CSetupPage::OnEraseBkgnd(pDC);
    if (m_pSetup)
        for (const int y : {5, 28, 51, 74}) {
            // The bar tops follow 5 + 23a, three pixels above the cells' 8 + 23a, so a change of
            // row pitch in OnInitDialog has to be made here too.
            m_pSetup->DrawItemBar(pDC, 2, y, 148);
            m_pSetup->DrawItemBar(pDC, 154, y, 248);
        }
    return TRUE;
}

void CSetupAudioConfigPage::OpenInputList(int a) {
    if (a < 0 || a >= kAudioConfigInputs || !m_pSetup) return;
    // The list is kept because the popup reports only a row number, which means nothing without
    // the cameras offered at that moment.
    m_offered = AudioConfigOffered(Cameras(), a, m_nChannels);
    m_nOpenInput = a;
    ListPopupRequest req;
    for (const int j : m_offered) req.texts.push_back(AudioConfigCameraText(j));
    // With no camera to offer no popup opens, and the empty m_offered makes OnListPopupResult
    // refuse any row.
    if (req.texts.empty()) return;
    RECT rc;
    m_camera[static_cast<std::size_t>(a)].GetWindowRect(&rc);
    req.rcAnchor = rc;
    const CPoint pt = m_camera[static_cast<std::size_t>(a)].PressPoint();
    req.nAnchorX = pt.x;
    req.nAnchorY = pt.y;
    req.nWidth = 120;
    // The input index travels as the item type and comes back as nItemType, to be matched against
    // m_nOpenInput.
    m_pSetup->OpenListPopup(this, a, req, FALSE);
}

void CSetupAudioConfigPage::OnListPopupResult(int nItemType, int nIndex) {
    // Only the list this page opened last, and a row it offered.
    if (nItemType != m_nOpenInput || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_offered.size())
        return;
    // The row indexes m_offered and is not itself a camera: with {1, 4, 5} on offer, row 1 stores
    // camera 4.
    Record().Set(db::audio_input_camera, nItemType,
                 static_cast<BYTE>(m_offered[static_cast<std::size_t>(nIndex)]));
    ShowCameras();
}

BOOL CSetupAudioConfigPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (Leaving()) return CSetupPage::OnCommand(wParam, lParam);
    // A static control's click has notification code 0. The cells have the odd ids 791 to 797 and
    // the captions the even ones, so id 795 gives (795 - 790) / 2 = input 2.
    if (HIWORD(wParam) == 0 && id > IDC_AUDIO_CONFIG_FIRST && id < IDC_AUDIO_CONFIG_FIRST + 8 &&
        (id - IDC_AUDIO_CONFIG_FIRST) % 2 == 1) {
        OpenInputList(static_cast<int>(id - IDC_AUDIO_CONFIG_FIRST) / 2);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == IDC_AUDIO_CONFIG_PREV) {
        SwitchTo(SetupSwitch::RecordGlobal);
        return TRUE;
    }
    return CSetupPage::OnCommand(wParam, lParam);
}
