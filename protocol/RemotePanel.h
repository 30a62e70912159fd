// What the connection asks of the remote panel of its recorder while the panel is open: its answer
// buffer, the record arrays it hands answers over in, its waiting flag and its preset time range, which
// of its event pages are open, and the modal loop it runs in. The panel (playback/) implements it;
// tests use small fakes. The connection calls it under its panel lock, so the panel cannot go while an
// answer is being handed over.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"

// What the panel's request step does before it sends (CDvrConnection::SendPanelRequest).
enum PanelRequestFlags : unsigned { kPanelClearAnswer = 1, kPanelDropDays = 2, kPanelWait = 4 };

class IRemotePanel {
public:
    static constexpr int kAnswerSize = 16588800;
    virtual ~IRemotePanel() = default;

    // Runs the panel until it is closed (user-interface thread).
    virtual int RunModal() = 0;
    // True once the panel has been told to end but its run has not yet returned (user-interface
    // thread); a panel that only ends by returning keeps the default.
    virtual bool Ending() const { return false; }
    virtual void SetPresetTime(DWORD start, DWORD end) = 0;

    // The answer buffer (kAnswerSize bytes) and its fill.
    virtual BYTE* AnswerBuffer() = 0;
    virtual int AnswerFill() const = 0;
    virtual void SetAnswerFill(int fill) = 0;

    // Whole records handed over, still in network order; each replaces the array of its kind.
    virtual void SetMonthRecords(const BYTE* records, int count) = 0;  // 376 bytes each
    virtual void SetDayRecords24(const BYTE* records, int count) = 0;
    virtual void SetDayRecords12(const BYTE* records, int count) = 0;
    virtual void SetDayCount(int count) = 0;

    virtual void SetWaiting(bool waiting) = 0;
    virtual bool HasEventListPage() const = 0;
    virtual bool HasBackupEventPage() const = 0;
    // The size answer of a backup query, to the first open backup page (interval, event, calendar
    // time, time range); false when none is open.
    virtual bool OnTransferSize(DWORD sizeKB) = 0;
};
