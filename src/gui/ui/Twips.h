#pragma once

#include <QRect>
#include <QWidget>
#include <QtMath>

namespace cartolin {

// Window layouts are drawn in twips: 1440 to the inch, so 15 to a pixel at 96 dpi. The screen's
// logical resolution scales them, as the system's own dialogs are scaled.
inline int twips(double value, const QWidget* widget = nullptr)
{
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return qRound(value * dpi / 1440.0);
}

inline QRect twipsRect(double left, double top, double width, double height, const QWidget* widget = nullptr)
{
    return {twips(left, widget), twips(top, widget), twips(width, widget), twips(height, widget)};
}

} // namespace cartolin
