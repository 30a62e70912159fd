/*
 * Puts a Qt date-time editor behind the picker control. Creation connects the editor's change
 * signal to a WM_NOTIFY for the parent, while the setters block that signal, so a value set from
 * code is not reported back. Times cross the interface as seconds since 1970 and become UTC
 * date-times on the way in.
 */
#include "platform/ui/DateTimeCtrl.h"

#include <QDateTimeEdit>

#include "platform/ui/ControlsPrivate.h"
#include "platform/ui/WndPrivate.h"

namespace {

QDateTimeEdit* DT(const CWnd* w) {
    return qobject_cast<QDateTimeEdit*>(w->GetWidget());
}

QDateTime WallClock(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

}  // namespace

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
    if (!CWnd::Create("SysDateTimePick32", "", style | WS_CHILD, rect, parent, nID)) return FALSE;
    // The lambda keeps the handle and looks the control up again on each change, so a signal that
    // finds no control behind the handle is dropped.
    const HWND self = m_hWnd;
    if (QDateTimeEdit* e = DT(this))
        QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [self] {
            auto* c = dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandle(self));
            if (!c) return;
            NMHDR hdr{};
            hdr.hwndFrom = self;
            hdr.idFrom = c->GetDlgCtrlID();
            hdr.code = DTN_DATETIMECHANGE;
            c->NotifyParent(&hdr);
        });
    return TRUE;
}

QWidget* CDateTimeCtrl::CreateWidget(QWidget* parent) {
    auto* e = new QDateTimeEdit(parent);
    // Must agree with WallClock; a local time spec would shift the shown hour by the zone offset.
    e->setTimeSpec(Qt::UTC);
    e->setDateTime(WallClock(0));
    if (IsTimePicker()) {
        e->setDisplayFormat("HH:mm:ss");
        e->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    } else {
        e->setDisplayFormat("yyyy-MM-dd");
        // A date field has either the drop-down calendar or, with DTS_UPDOWN, spin buttons.
        e->setCalendarPopup(!(m_dwStyle & DTS_UPDOWN));
    }
    return e;
}

std::int64_t CDateTimeCtrl::GetTime() const {
    const QDateTimeEdit* e = DT(this);
    return e ? e->dateTime().toSecsSinceEpoch() : 0;
}

void CDateTimeCtrl::SetTime(std::int64_t seconds) {
    if (QDateTimeEdit* e = DT(this)) {
        const QSignalBlocker quiet(e);
        e->setDateTime(WallClock(seconds));
    }
}

void CDateTimeCtrl::SetRange(std::int64_t first, std::int64_t last) {
    if (QDateTimeEdit* e = DT(this)) {
        const QSignalBlocker quiet(e);
        e->setDateTimeRange(WallClock(first), WallClock(last));
    }
}
