// The small chooser before a local window: in its search form, which kind of recorder made the
// recordings to search (the older generation, or a model family of the newer one); in its local form,
// the local preferences or the local log. It only returns the choice.
#pragma once

#include "ui/SkinCheckButton.h"
#include "ui/SkinFrame.h"
#include "ui/SkinLabel.h"

inline constexpr UINT IDD_MODEL_SELECT = 21723;
inline constexpr UINT IDC_MODEL_RADIO_FIRST = 20380;  // 20380-20389
inline constexpr UINT IDC_MODEL_TITLE = 790;
inline constexpr UINT IDC_MODEL_CAPTION_FIRST = 791;  // 791-800, the radios' captions in order
inline constexpr int kModelRadioCount = 10;

enum ModelSelectForm { kModelFormSearch = 0, kModelFormLocal = 1 };

// The search form's result for a checked radio (index 0-9): generation and family (0 for generation 0).
struct ModelChoice {
    int generation = 0;
    int family = 0;
};
ModelChoice ModelChoiceForRadio(int nRadio);

// What differs between the forms; the radios and captions keep their places in both.
struct ModelSelectLayout {
    CSize client;   // 516 wide; the frame's OK and Cancel sit at its bottom
    int shown = 0;  // radios and captions shown, from the first
    CRect back;     // the form's background bitmap
    UINT backBitmap = 0;
};
ModelSelectLayout ComputeModelSelectLayout(int nForm);

class CModelSelectDlg : public CDialog, public CSkinPainter {
public:
    CModelSelectDlg(int nForm, CWnd* pParent);

    // Checks one radio (index 0-9) and unchecks the others.
    void CheckRadio(int nRadio);
    int CheckedRadio() const;

    int m_nForm;
    int m_nGeneration = -1;  // search form: 0 older generation, 1 newer
    int m_nChoice = -1;      // local form: 0 local setup, 1 local log
    int m_nFamily = 0;       // search form, generation 1: ModelFamily 1-7, 9 or 10

    CSkinFrame m_frame;
    CSkinCheckButton m_radio[kModelRadioCount];
    CSkinTextButton m_btnOk, m_btnCancel;
    CSkinLabel m_lbl[11];  // IDC_MODEL_TITLE, then the captions

protected:
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    ModelSelectLayout m_layout;
    CBitmap m_bmpBack;
};
