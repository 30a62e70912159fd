// The main window's transfer buffer, held by one connection at a time. (The remote panel is made in
// app/MainRemotePanel.cpp.)
#include "app/CmsDlg.h"
#include "app/ZelkomApp.h"

BYTE* CCmsDlg::AcquireTransferBuffer(const CDvrConnection* owner) {
    return App().TransferBuffer().Acquire(owner);
}

void CCmsDlg::ReleaseTransferBuffer(const CDvrConnection* owner) {
    App().TransferBuffer().Release(owner);
}

bool CCmsDlg::IsTransferActive() const {
    return App().TransferBuffer().IsActive();
}

ITransferWriter* CCmsDlg::CreateTransferWriterOld(int slot, int subType, DWORD start, DWORD end) {
    return App().m_makeTransferWriter ? App().m_makeTransferWriter(slot, subType, start, end) : nullptr;
}
