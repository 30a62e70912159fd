// The two pages only the client's local setup window has: the opacity of nine kinds of window and the
// output buffering of the three audio sources. One design in two sizes: a row per value with a check
// box, a slider and the value; a checked row's move takes every checked row along.
#pragma once

#include "client/ClientSettings.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"
#include "ui/SkinButton.h"
#include "ui/SkinCheckButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinPainter.h"
#include "ui/SkinSlider.h"

inline constexpr UINT IDD_LOCAL_OPACITY = 203, IDD_LOCAL_AUDIO_BUF = 205;
inline constexpr UINT IDC_LOCAL_PAGE_ALL = 480, IDC_LOCAL_PAGE_NONE = 481;
inline constexpr UINT IDC_LOCAL_PAGE_CHECK_FIRST = 490, IDC_LOCAL_PAGE_SLIDER_FIRST = 510,
                      IDC_LOCAL_PAGE_LABEL_FIRST = 790;
inline constexpr int kLocalSliderPageMaxRows = kClientOpacitySlots;
// The page's place in the local setup window.
inline constexpr RECT kLocalSliderPageRect = {197, 83, 600, 500};

class CWnd;

// What a page's window tells the setup window that holds it.
class ILocalSetupPageOwner {
public:
    virtual ~ILocalSetupPageOwner() = default;
    // The page has gone (it deletes itself after this).
    virtual void PageGone(CWnd* page) = 0;
};

struct LocalSliderPageForm {
    UINT templateId, background;
    int rows;
    UINT names[kLocalSliderPageMaxRows];
    int nameWidth, sliderX, valueX;
    int minPos, maxPos;
    int floor;  // a move below it is set back to it
};
extern const LocalSliderPageForm kLocalOpacityForm;
extern const LocalSliderPageForm kLocalAudioBufForm;

// A slider of `row` moved to `value`: the value (raised to the floor) goes to the row and, when the row
// is checked, to every checked row; unchecked rows keep theirs. Returns the value applied.
int ApplyLocalSliderMove(BYTE* values, const bool* checked, int rows, int row, int value, int floor);

class CLocalSliderPage : public CDialog, public CSkinPainter {
public:
    // A child of `parent` at its place; it deletes itself when destroyed.
    BOOL Create(CWnd* parent);
    void CheckAll(bool on);
    bool IsRowChecked(int row) const;
    int Rows() const { return m_form.rows; }

    CSkinTextButton m_btnAll, m_btnNone;
    CSkinCheckButton m_chk[kLocalSliderPageMaxRows];
    CSkinSlider m_slider[kLocalSliderPageMaxRows];
    CSkinLabel m_lblName[kLocalSliderPageMaxRows], m_lblValue[kLocalSliderPageMaxRows];

protected:
    // values: the setup window's working copy, one byte a row.
    CLocalSliderPage(const LocalSliderPageForm& form, BYTE* values, ILocalSetupPageOwner* owner);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnClose() override { DestroyWindow(); }
    void PostNcDestroy() override;

private:
    void OnSliderMove(UINT id, int pos);
    void ShowValue(int row);

    const LocalSliderPageForm& m_form;
    BYTE* m_pValues;
    ILocalSetupPageOwner* m_pOwner;
    CWnd* m_pParent = nullptr;
    CBitmap m_bmpBack;
};

class CLocalOpacityPage : public CLocalSliderPage {
public:
    CLocalOpacityPage(ClientLocalPrefs* work, ILocalSetupPageOwner* owner)
        : CLocalSliderPage(kLocalOpacityForm, work->m_abOpacity, owner) {}
};

class CLocalAudioBufPage : public CLocalSliderPage {
public:
    CLocalAudioBufPage(ClientLocalPrefs* work, ILocalSetupPageOwner* owner)
        : CLocalSliderPage(kLocalAudioBufForm, work->m_abAudioBuf, owner) {}
};
