// The older pages by page code, for the runner.
#pragma once

#include <memory>

#include "setup/old/OldSetupPage.h"

// The page of code 1 Display, 2 Record, 3 System or 4 Event; null for any other code and for a page this
// build does not have.
std::unique_ptr<COldSetupPage> CreateOldSetupPage(int page, CWnd* pMainWnd, const OldPageArgs& a,
                                                  const DbRecord& r2200, const DbRecord& r1280);
// Whether CreateOldSetupPage builds the page of that code; the page buttons of the others stay disabled.
bool OldSetupPageAvailable(int page);
