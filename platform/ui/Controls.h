// The controls the windows use, each a thin class over one widget, with the notifications the
// parent expects (WM_COMMAND with BN_/EN_/LBN_/CBN_ codes, WM_NOTIFY with NM_/LVN_/TVN_/TTN_ codes).
// Each control has its own header beside this one; this umbrella includes them all.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RectTracker.h"
#include "platform/ui/SliderCtrl.h"
#include "platform/ui/Static.h"
#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/TreeCtrl.h"
