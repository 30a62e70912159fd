// A window's controls as one constexpr table, created in OnInitDialog by one call:
//
//   constexpr DlgControl kControls[] = {
//       {IDC_EDIT, CtlClass::Edit, {130, 21, 340, 38}, 0, WS_VISIBLE | ES_AUTOHSCROLL},
//       {IDOK, CtlClass::Button, {0, 0, 100, 27}, IDB_MSGBOX_BUTTON, WS_VISIBLE | BS_PUSHBUTTON},
//   };
//   CreateDlgControls(this, kControls, {&m_edText, &m_btnOk}, SkinDlgControl);
//
// The rows say what the window is made of; layout that depends on run-time values stays a pure function
// of its own, and moves the controls afterwards.
#pragma once

#include <initializer_list>
#include <span>

#include "platform/ui/Controls.h"

// Which Create form a row takes; the control object must be of that class (or derived from it).
enum class CtlClass : BYTE { Button, Static, Edit, ListBox, ComboBox, ListCtrl, TreeCtrl, DateTime };

struct DlgControl {
    UINT id;       // IDC_ of the window (or IDOK / IDCANCEL)
    CtlClass cls;  // control class
    RECT rect;     // in the parent's client coordinates
    UINT bitmap;   // skin bitmap (IDB_), 0 for none; applied by the skin callback
    DWORD style;   // WS_CHILD is implied
};

// Applies a row's bitmap to its created control (the skinned layer above provides one).
using DlgControlSkinFn = void (*)(CWnd& control, const DlgControl& row);

// Creates table[i] into controls[i] as children of parent (a control that has its window already is kept),
// then calls skin for rows with a bitmap. FALSE,
// creating nothing more, when the counts differ, a control is not of its row's class or a Create fails.
BOOL CreateDlgControls(CWnd* parent, std::span<const DlgControl> table, std::initializer_list<CWnd*> controls,
                       DlgControlSkinFn skin = nullptr);
BOOL CreateDlgControls(CWnd* parent, std::span<const DlgControl> table, std::span<CWnd* const> controls,
                       DlgControlSkinFn skin = nullptr);

// The row of an id, or null.
const DlgControl* FindDlgControl(std::span<const DlgControl> table, UINT id);
