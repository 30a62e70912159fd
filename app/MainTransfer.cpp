// The main window's transfer buffer, held by one connection at a time. The remote panel is made here
// once its window exists; until then OpenRemotePanel finds none.
#include "app/CmsDlg.h"

BYTE* CCmsDlg::AcquireTransferBuffer(const CDvrConnection* owner) {
    return m_transferBuffer.Acquire(owner);
}

void CCmsDlg::ReleaseTransferBuffer(const CDvrConnection* owner) {
    m_transferBuffer.Release(owner);
}

bool CCmsDlg::IsTransferActive() const {
    return m_transferBuffer.IsActive();
}

ITransferWriter* CCmsDlg::CreateTransferWriterOld(int slot, int subType, DWORD start, DWORD end) {
    return m_makeTransferWriter ? m_makeTransferWriter(slot, subType, start, end) : nullptr;
}
