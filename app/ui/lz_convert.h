#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

// The conversions the kit and the screens write most.
namespace LzConvert {

inline QColor rgba(QRgb c)
{
    return QColor::fromRgba(c);
}

inline QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace LzConvert
