/*
 * Builds the page object for a page code and tells which codes have one, two answers to keep in
 * step: a new page needs a case in the switch and a code inside the tested range.
 */
#include "setup/old/OldSetupPages.h"

#include "setup/old/RemoteSetupDisplay.h"
#include "setup/old/RemoteSetupEvent.h"
#include "setup/old/RemoteSetupRecord.h"
#include "setup/old/RemoteSetupSystem.h"

std::unique_ptr<COldSetupPage> CreateOldSetupPage(int page, CWnd* pMainWnd, const OldPageArgs& a,
                                                  const DbRecord& r2200, const DbRecord& r1280) {
    switch (page) {
        case kOldPageDisplay:
            return std::make_unique<CRemoteSetupDisplay>(pMainWnd, a, r2200, r1280);
        case kOldPageRecord:
            return std::make_unique<CRemoteSetupRecord>(pMainWnd, a, r2200, r1280);
        case kOldPageSystem:
            return std::make_unique<CRemoteSetupSystem>(pMainWnd, a, r2200, r1280);
        case kOldPageEvent:
            return std::make_unique<CRemoteSetupEvent>(pMainWnd, a, r2200, r1280);
        default:
            return nullptr;
    }
}

bool OldSetupPageAvailable(int page) {
    // The range test works because the codes run from 1 to 4 without a gap: 0 and 5 both fail.
    return page >= kOldPageDisplay && page <= kOldPageEvent;
}
