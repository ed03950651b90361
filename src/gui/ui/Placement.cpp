/*
 * Centers a window on its screen's available area.
 */
#include "gui/ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace cartolin {

void centerOnScreen(QWidget& window)
{
    // Sizing first makes size() the layout's size, which alignedRect then centers.
    window.adjustSize();
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(), screen->availableGeometry()));
}

} // namespace cartolin
