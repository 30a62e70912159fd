/*
 * Chooses the skin call by the control's runtime type, so classes derived from CSkinButton match
 * too.
 */
#include "ui/SkinDlgControl.h"

#include "ui/SkinButton.h"
#include "ui/SkinLabel.h"

void SkinDlgControl(CWnd& control, const DlgControl& row) {
    if (auto* b = dynamic_cast<CSkinButton*>(&control))
        b->SetBitmap(row.bitmap);
    else if (auto* l = dynamic_cast<CSkinLabel*>(&control))
        l->SetBitmap(0, row.bitmap);
}
