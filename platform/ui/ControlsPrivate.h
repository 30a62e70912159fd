// Text conversions shared by the controls' sources; part of the layer, not of its interface.
#pragma once

#include <QPalette>
#include <QString>
#include <QWidget>

#include "platform/base/CString.h"
#include "platform/ui/Gdi.h"

inline QString Q(LPCSTR s) {
    return QString::fromLocal8Bit(s ? s : "");
}
inline CString C(const QString& s) {
    return CString(s.toLocal8Bit().toStdString());
}

// A background or text colour of a list or tree view.
inline void SetRole(QWidget* w, QPalette::ColorRole role, COLORREF c) {
    QPalette p = w->palette();
    p.setColor(role, ToQColor(c));
    w->setPalette(p);
}
