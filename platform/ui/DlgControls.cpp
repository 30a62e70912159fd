/*
 * Builds a window's controls from a table: the row at each index is matched with the control
 * object at the same index, its class is checked, and its window is created and optionally
 * skinned. Both public forms end in the span version, which stops at the first row that fails.
 */
#include "platform/ui/DlgControls.h"

#include "platform/base/DebugTrace.h"

namespace {

template <class T>
T* As(CWnd* w) {
    return dynamic_cast<T*>(w);
}

// The dynamic_cast guards against a table and a control list in different order: a Button row
// paired with a CEdit breaks out of the switch, is traced and returns FALSE, and no window is
// made.
BOOL CreateOne(CWnd* parent, const DlgControl& r, CWnd* w) {
    if (w->IsWindow()) return TRUE;  // a box shown again keeps its controls
    const DWORD style = r.style | WS_CHILD;
    switch (r.cls) {
        case CtlClass::Button:
            if (auto* c = As<CButton>(w)) return c->Create("", style, r.rect, parent, r.id);
            break;
        case CtlClass::Static:
            if (auto* c = As<CStatic>(w)) return c->Create("", style, r.rect, parent, r.id);
            break;
        case CtlClass::Edit:
            if (auto* c = As<CEdit>(w)) return c->Create(style, r.rect, parent, r.id);
            break;
        case CtlClass::ListBox:
            if (auto* c = As<CListBox>(w)) return c->Create(style, r.rect, parent, r.id);
            break;
        case CtlClass::ComboBox:
            if (auto* c = As<CComboBox>(w)) return c->Create(style, r.rect, parent, r.id);
            break;
        case CtlClass::ListCtrl:
            if (auto* c = As<CListCtrl>(w)) return c->Create(style, r.rect, parent, r.id);
            break;
        case CtlClass::TreeCtrl:
            if (auto* c = As<CTreeCtrl>(w)) return c->Create(style, r.rect, parent, r.id);
            break;
        case CtlClass::DateTime:
            if (auto* c = As<CDateTimeCtrl>(w)) return c->Create(style, r.rect, parent, r.id);
            break;
    }
    DebugTrace("CreateDlgControls... control %u is not of its row's class\n", r.id);
    return FALSE;
}

}  // namespace

BOOL CreateDlgControls(CWnd* parent, std::span<const DlgControl> table, std::initializer_list<CWnd*> controls,
                       DlgControlSkinFn skin) {
    return CreateDlgControls(parent, table, std::span<CWnd* const>(controls.begin(), controls.size()), skin);
}

BOOL CreateDlgControls(CWnd* parent, std::span<const DlgControl> table, std::span<CWnd* const> controls,
                       DlgControlSkinFn skin) {
    if (!parent || table.size() != controls.size()) {
        DebugTrace("CreateDlgControls... %zu rows for %zu controls\n", table.size(), controls.size());
        return FALSE;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        // Rows created before a failure keep their windows; a later call passes over them through
        // the IsWindow test.
        if (!controls[i] || !CreateOne(parent, table[i], controls[i])) return FALSE;
        // Runs for a kept control as well, so the skin function must bear being applied again.
        if (skin && table[i].bitmap) skin(*controls[i], table[i]);
    }
    return TRUE;
}

// With a duplicate id the first row wins.
const DlgControl* FindDlgControl(std::span<const DlgControl> table, UINT id) {
    for (const DlgControl& r : table)
        if (r.id == id) return &r;
    return nullptr;
}
