// The skin step of CreateDlgControls: gives a created skinned control its row's bitmap.
#pragma once

#include "platform/ui/DlgControls.h"

// A skinned button takes the bitmap as its strip, a skinned label as its background; other controls
// are left as created.
void SkinDlgControl(CWnd& control, const DlgControl& row);
